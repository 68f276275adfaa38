// The platform's controls, registered in every program: "Button", "msctls_trackbar32",
// "ToolbarWindow32", "SysListView32", "SysAnimate32". Images and layout come with
// WM_SETCTRLIMAGES (lParam: the class's record, all 32-bit words; the control copies it).
// Controls report to their parent: WM_COMMAND posted (code << 16 | id, the control) or
// WM_NOTIFY sent (wParam id, lParam an NMHDR).
#pragma once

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
