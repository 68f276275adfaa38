// Drawing without a user session, for the updater: a resource file opened by its path, text
// and bitmaps written straight into an RGB 5:6:5 buffer of the caller (its frame buffer).
#pragma once

#include "zarnof/zarnof_gdi.h"

// Opens a resource file by its path (virtual or actual) as an instance; FALSE when it cannot be
// read. The instance works with the resource calls (LoadStringEx ...).
BOOL sysInitInstance(HINSTANCE* inst, const char* path);
void sysCloseInstance(HINSTANCE inst);
// The font engine needs no start; these only answer TRUE.
BOOL sysGDIFontFileInit();
BOOL sysGDIFontInit();
void sysGDIFontClose();
void sysGDIFontFileClose();

// Bitmap id's RGB 5:6:5 pixels into buffer (bytes long); its size in size. Non-zero when loaded.
int LoatBitmapResourceData(HINSTANCE inst, UINT id, SIZE* size, uint16_t* buffer, int bytes);
// Copies w x h pixels from (sx, sy) of src (src_w a row) to (x, y) of dst (dst_w a row); only
// the copy raster operation (0xCC0020) is known. The destination's height is not known here, so
// the caller's rectangle must lie inside it.
BOOL BmpBitBlt_16(uint16_t* dst, int dst_w, int x, int y, int w, int h, const uint16_t* src, int src_w, int sx,
                  int sy, DWORD rop, int r1, int r2, int r3);
// One line of text of px pixels: its size, and drawn in an RGB 5:6:5 colour, clipped to the buffer.
BOOL Updater_GetSingleLineTextSize_16(LPCWSTR text, int count, int px, SIZE* size);
BOOL Updater_DrawSingleLineText_16(uint16_t* screen, int width, int height, int x, int y, LPCWSTR text, int count,
                                   int px, uint16_t colour);
