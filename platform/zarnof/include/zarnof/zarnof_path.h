// Virtual drive paths: "C:\" is /nand1/, "D:\" is /nand2/, "E:\" is /mnt/SD/, "F:\" is
// /mnt/OTG/, any case. Conversions are bounded by the caller's size and fail rather than cut
// a path (a cut path names another file); ".." is resolved and may not leave the drive.
#pragma once

#include "zarnof/zarnof_types.h"

// Wide virtual path to an 8-bit actual path (UTF-8). TRUE on success; out is "" on failure.
BOOL PathVirtualToActual(LPCWSTR virt, char* out, int size);
BOOL PathVirtualToActual2(LPCWSTR virt, char* out, int size);
BOOL PathVirtualToActualA(LPCSTR virt, char* out, int size);
// 8-bit actual path to its virtual form ("/nand2/a.mp3" -> "D:\a.mp3").
BOOL PathActualToVirtualA(LPCSTR actual, char* out, int size);
