// Drawing, Win32 style, straight into the display layers: device contexts clipped to their
// window (its parents, minus its visible children and the windows above it on its layer, of
// any process), stock brushes and fonts, text by FreeType, and pictures and strings from the
// program's resource file by number.
//
// Colours are COLORREF (red in byte 0). Layers hold RGB 5:6:5; 0 is the transparent key, so
// "transparent" shows the layer below (layer 0 shows the video). An opaque black is written as
// the nearest black that is not the key, except on layer 0 in video mode, where black is the
// key (the video player fills its overlay black to show the picture).
#pragma once

#include "zarnof/zarnof_types.h"

typedef uint32_t HDC;
typedef uint32_t HBRUSH;
typedef uint32_t HFONT;
typedef uint32_t HBITMAP;
typedef DWORD COLORREF;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return (COLORREF)r | ((COLORREF)g << 8) | ((COLORREF)b << 16); }

// Stock objects: brushes 0 (white) to 5 (null), fonts 101 to 108 (8, 12, ... 36 pixels; one
// line of a font is exactly its pixel size high).
enum : int {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  ZAR_FONT_FIRST = 101,
  ZAR_FONT_LAST = 108,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2, ZAR_BK_TRANSPARENT = 4 };

// DrawTextW formats.
enum : UINT {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// A DC of a window: client coordinates, clipped as said above. Another process's window
// takes only a live handle; an unknown one gives a DC that draws nothing.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Clipped to the update rectangle too; erases nothing (the window paints its background).
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HWND WindowFromDC(HDC dc);
// Narrows a DC's clip to a client rectangle (IntersectClipRect) or restores the window's clip.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, uintptr_t region_none);

HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
// 1 and 4 draw text without a background, 2 fills it with the background colour.
int SetBkMode(HDC dc, int mode);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Alpha 0 makes the rectangle transparent; otherwise it is filled with the selected brush
// blended at alpha (255 opaque) over what the layer holds.
int FillRectAlpha(HDC dc, const RECT* rect, int alpha);
BOOL SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// Text: count -1 means NUL-terminated; otherwise exactly count units are read.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPointW(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// Height of a font (a stock font handle, or 0 for the DC-less default 104).
int GetFontHeight(HFONT font);
int GetSingleCharWidth(HFONT font, WCHAR ch);
// The size of text wrapped into width pixels as DrawTextW wraps it.
BOOL GetMultiLinesTextSize(HFONT font, LPCWSTR text, int count, int width, SIZE* size);

// Resources of a program (its instance), from its resource file next to it
// ("/nand1/programs/video" reads "/nand1/programs/video.res"). A missing id draws a
// placeholder and logs the id.
int LoadStringW(HINSTANCE inst, UINT id, LPWSTR buffer, int max);
int LoadStringEx(HINSTANCE inst, UINT id, LPWSTR buffer, int max, int language);
BOOL DrawBmpResource(HDC dc, int x, int y, HINSTANCE inst, UINT id);
BOOL DrawPngResource(HDC dc, int x, int y, HINSTANCE inst, UINT id);
// Either kind; flags are accepted and not read.
BOOL DrawImageResource(HDC dc, int x, int y, HINSTANCE inst, UINT id, DWORD flags);
// The string id drawn with DrawTextW in rect.
int DrawTextResource(HDC dc, HINSTANCE inst, UINT id, LPRECT rect, UINT format);
// Size of an image resource; FALSE when it is missing.
BOOL GetImageResourceSize(HINSTANCE inst, UINT id, SIZE* size);
// Loads ahead (the drawing calls load on demand too).
BOOL LoadBitmapToResourceCache(HINSTANCE inst, UINT id);
BOOL LoadTTCharBmpToResourceCache(HFONT font, WCHAR ch);
