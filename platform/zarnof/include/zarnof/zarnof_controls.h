// The platform's controls, registered in every program: "Button", "msctls_trackbar32",
// "ToolbarWindow32", "SysListView32", "SysAnimate32". Images and layout come with
// WM_SETCTRLIMAGES (lParam: the class's record, all 32-bit words; the control copies it).
// Controls report to their parent: WM_COMMAND posted (code << 16 | id, the control) or
// WM_NOTIFY sent (wParam id, lParam an NMHDR).
#pragma once

#include <cstddef>

#include "zarnof/zarnof_gdi.h"
#include "zarnof/zarnof_window.h"

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

enum : UINT {
  NM_CLICK = (UINT)-2,
  NM_RETURN = (UINT)-4,
  NM_RELEASEDCAPTURE = (UINT)-16,
  NM_TRACKBAR_CHANGING = (UINT)-1502,
};

// "Button": {instance, image, 0, 0}; a tap posts WM_COMMAND (0 << 16 | id).
struct ZarButtonImages {
  uint32_t instance, image, reserved[2];
};
static_assert(sizeof(ZarButtonImages) == 16);

// "msctls_trackbar32": {instance, track bitmap, thumb PNG, done-part bitmap, thumb width,
// thumb height, margins left, top, right, bottom}. Styles: 2 vertical, 0x400 minimum at the
// bottom, 0x80 no thumb. A drag sends -1502 while moving and -16 when it ends on a new position.
struct ZarTrackbarImages {
  uint32_t instance, track, thumb, done, thumb_w, thumb_h;
  int32_t margin[4];
};
static_assert(sizeof(ZarTrackbarImages) == 40);
enum : UINT {
  TBM_GETPOS = 0x400,
  TBM_GETRANGEMIN = 0x401,
  TBM_GETRANGEMAX = 0x402,
  TBM_SETPOS = 0x405,
  TBM_SETRANGE = 0x406,
  TBM_SETRANGEMIN = 0x407,
  TBM_SETRANGEMAX = 0x408,
};
enum : DWORD { TBS_VERT = 0x2, TBS_NOTHUMB = 0x80, TBS_REVERSED = 0x400 };

// "ToolbarWindow32": buttons added with TB_ADDBUTTONS (wParam count, lParam TBBUTTON array),
// then the layout {instance, 4 words, an unused rectangle, count, count hit rectangles}
// (18 words for two buttons, 22 for three). Each button's picture is drawn at its hit
// rectangle's top-left; a tap released inside the rectangle it began in posts
// WM_COMMAND (command) to the parent.
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  uintptr_t dwData;
  intptr_t iString;
};
enum : UINT { TB_BUTTONCOUNT = 0x418, TB_ADDBUTTONS = 0x444 };
inline constexpr int ZAR_TOOLBAR_MAX = 8;
struct ZarToolbarImages {
  uint32_t instance;
  uint32_t words[4];
  RECT unused;
  uint32_t count;
  RECT hit[ZAR_TOOLBAR_MAX];  // count of them are read
};
static_assert(offsetof(ZarToolbarImages, hit) == 40 && sizeof(RECT) == 16);

// "SysListView32": rows of text, icon, parameter and state; the layout {instance, row width,
// row height, text left, icon box width, 2 unused, an unused rectangle, row picture, picture
// of the hot row} (13 words). A tap on a row makes it hot and sends NM_CLICK (an
// NMITEMACTIVATE with the row); keys 38/179/181 and 40/180/182 move the hot row and 13 or 18
// send NM_RETURN. State 32 draws the row's mark, 0x10000 its sub-level arrow. In mark mode
// (0x1055 with wParam -1 sets it to lParam, 0x1056 reads it) a tap sends code -25 instead.
struct ZarListImages {
  uint32_t instance, row_width, row_height, text_left, icon_width, unused[2];
  RECT unused_rect;
  uint32_t row_image, hot_image;
};
static_assert(sizeof(ZarListImages) == 52);
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
enum : UINT { LVIF_TEXT = 1, LVIF_IMAGE = 2, LVIF_PARAM = 4, LVIF_STATE = 8 };
enum : UINT { LVIS_MARKED = 32, LVIS_SUBLEVEL = 0x10000 };
enum : UINT {
  LVM_GETITEMCOUNT = 0x1004,
  LVM_DELETEITEM = 0x1008,
  LVM_DELETEALLITEMS = 0x1009,
  LVM_GETNEXTITEM = 0x100C,
  LVM_ENSUREVISIBLE = 0x1013,
  LVM_SETITEMSTATE = 0x102B,
  LVM_GETITEMSTATE = 0x102C,
  LVM_SETHOTITEM = 0x103C,
  LVM_GETHOTITEM = 0x103D,
  LVM_GETITEMW = 0x104B,
  LVM_SETITEMW = 0x104C,
  LVM_INSERTITEMW = 0x104D,
  LVM_SETMARKMODE = 0x1055,
  LVM_GETMARKMODE = 0x1056,
};
inline constexpr UINT NM_LIST_DELETE = (UINT)-25;
// Row i with the program's string text_id (or text) and picture image_id; the row's index or -1.
int ctrllv_InsertTextIDImage(HWND list, int row, UINT text_id, UINT image_id);
int ctrllv_InsertStringImage(HWND list, int row, LPCWSTR text, UINT image_id);

// "SysAnimate32": {instance, interval ms, 4 words}; ACM_PLAY (0x465) wParam repeats (-1 for
// ever), lParam first picture id in the low 16 bits and last in the high 16 bits.
struct ZarAnimateImages {
  uint32_t instance, interval, words[4];
};
static_assert(sizeof(ZarAnimateImages) == 24);
enum : UINT { ACM_STOP = 0x466, ACM_PLAY = 0x465 };

// Message boxes: modal, on layer 1 above everything; styles 0 (OK), 4 (yes, no), 16, 32, 48
// (OK with an icon), 36 (yes, no); 0x200000 (no owner) is accepted. Returns 1 (OK), 6 (yes) or
// 7 (no). The text is logged (stdout and board/zarnof.msgbox.log); the knob msgbox_answer
// answers at once without showing the box. Keys: 13 the first button, 27 the last.
enum : UINT { MB_OK = 0, MB_YESNO = 4, MB_ICONHAND = 16, MB_ICONQUESTION = 32, MB_ICONEXCLAMATION = 48 };
enum : int { IDOK = 1, IDYES = 6, IDNO = 7 };
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The busy box: a box with the text and a turning mark, shown at once; DoBusyBox runs it modally
// until WM_CLOSE is posted to it (from any thread).
HWND CreateBusyBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int DoBusyBox(HWND box);
