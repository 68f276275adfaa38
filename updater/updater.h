// The firmware updater: it checks the software pack, refills the system partition /nand1 with
// the pack's application files, writes the ROM images to NAND, shows its progress in the frame
// buffer and powers the device off. It opens no user session.
#pragma once

#include <atomic>
#include <cstdio>

#include "pack_check.h"
#include "zarnof/zarnof.h"

// The bytes of an actual path, as the platform converts them.
inline constexpr int UPDATER_PATH_MAX = 780;

extern int g_iLanguage;
extern std::atomic<bool> g_bThreadAnimateReady;  // set by the animation once its screens are drawn
extern std::atomic<bool> g_bUpdated;             // set by the main thread once the pack is done
extern std::atomic<bool> g_bUpdateFailed;        // with g_bUpdated: end on the failure screen

// Checks, unpacks and writes the pack; 1 when every step succeeded, else 0 (a pack refused at
// the check leaves /nand1 and the NAND untouched).
int DecodePack(const char* virtual_path);
// Copies the entry's data, read from the file's position, into a new file; 1 or 0.
int CopyFileFromPack(FILE* file, const PackEntry* entry, const char* actual_path);
// Creates the missing folders of an actual device path ("/nand1/..."); 1 or 0.
int InsureFileDirectory(const char* actual_path);
// Loads the entry's data, read from the file's position, into the memory file of its image
// (wide name "C:\rom\..."); 1 or 0.
int CopyRomFromPack(FILE* file, const PackEntry* entry, LPCWSTR name);

// The animation: five screens drawn once, then panned every 600 ms until g_bUpdated.
DWORD Thread_Animate(LPVOID);
// Renders animation screen index (0-2 progress, 3 finished, 4 failed) into screen.
void FillBuffer(HINSTANCE instance, uint16_t* screen, int width, int height, int index, LPCWSTR text, int text_size);
