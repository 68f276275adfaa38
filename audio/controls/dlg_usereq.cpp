// "OpenUserEQ": five band sliders with OK and CANCEL; the sound follows a slider as it moves.
#include <cstring>

#include "ctl_controls.h"
#include "ctl_state.h"
#include "dlg_dialogs.h"
#include "msc_gui_state.h"
#include "msc_procmd_calls.h"

namespace {

// The dialog edits a working copy of the five values and leaves the caller's array untouched until
// OK. Each slider change is read back into the copy and the whole set is sent to the player. OK
// sends the copy and writes it to the caller, while the other ways out send the caller's unchanged
// values, which undoes what was heard. The caller's array has to live until the dialog's loop
// returns.
constexpr int conBands = 5;
constexpr int conBandMax = 23;
constexpr int conBandX[conBands] = {300, 376, 453, 533, 606};
enum : UINT { ID_OK = 6, ID_CANCEL = 7, CMD_BACK = 10, CMD_CLOSE = 12 };
constexpr UINT conBackground = 1958;
constexpr int32_t conUserEqMode = 5;

struct UserEqState {
  int32_t* bands;  // the caller's
  HWND track[conBands];
  HWND toolbar;
  int32_t work[conBands];
};

void make_button(HWND parent, LPCWSTR title, int x, int id, HINSTANCE inst) {
  // Buttons are 86 wide and 35 high, so OK at 486 ends at 572, before CANCEL at 611.
  HWND b = ctrl_create_child(parent, u"Ubutton", title, 0x50000000, {x, 371, x + 86, 406}, id, inst);
  UbuttonImages img{inst, 1957, 1957, 1956, 0};
  SendMessageW(b, WM_SETCTRLIMAGES, 0, (LPARAM)&img);
}

void build(HWND h, UserEqState* s, int32_t* bands) {
  HINSTANCE inst = GetInstanceHandle();
  s->bands = bands;
  s->toolbar = ctrl_create_child(h, u"ToolbarWindow32", u"file tool", 0x50000000, {0, 0, 150, 480}, 2, inst);
  const int images[2] = {1993, 1972}, commands[2] = {CMD_BACK, CMD_CLOSE};
  ctrl_toolbar_buttons(s->toolbar, images, commands, 2);
  ctrl_toolbar_layout(s->toolbar, inst, 200, 160, {40, 0, 113, 165}, {0, 365, 175, 470});
  memcpy(s->work, bands, sizeof s->work);
  for (int i = 0; i < conBands; ++i) {
    // The control ids run from 1 to 5, one above the array index; WM_NOTIFY relies on this to find
    // the band.
    s->track[i] = ctrl_create_child(h, u"Utrack", u"Normal", 0x50000082,
                                    {conBandX[i], 97, conBandX[i] + 36, 97 + 251}, i + 1, inst);
    // The high word is the maximum and the low word the minimum, giving 0 to 23. It has to come
    // before TBM_SETPOS, which clamps to the range.
    SendMessageW(s->track[i], TBM_SETRANGE, 0, conBandMax << 16);
    // The slider runs opposite to the band: band 20 is position 3, and WM_NOTIFY turns 3 back into
    // 20.
    SendMessageW(s->track[i], TBM_SETPOS, 1, conBandMax - s->work[i]);
    UtrackImages img{inst, 2062, 0, 2063, 0, 0, {0, 0, 0, 0}};
    SendMessageW(s->track[i], WM_SETCTRLIMAGES, 1, (LPARAM)&img);
  }
  make_button(h, u"OK", 486, ID_OK, inst);
  make_button(h, u"CANCEL", 611, ID_CANCEL, inst);
}

LRESULT usereq_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  UserEqState* s = ctl_state_for<UserEqState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return 0;
    case WM_DESTROY: ctl_state_free<UserEqState>(h); return 0;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lParam);
      int id = (int)n->idFrom;
      // The tool bar also has id 2, so the id alone does not prove that a slider sent this; the
      // code is checked too.
      if (id < 1 || id > conBands || (n->code != NM_TRACKBAR_CHANGING && n->code != NM_RELEASEDCAPTURE)) return 0;
      s->work[id - 1] = conBandMax - (int32_t)SendMessageW(s->track[id - 1], TBM_GETPOS, 0, 0);
      MSC_ProCmd_Set_UserEq(s->work);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_OK:
          MSC_ProCmd_Set_UserEq(s->work);
          // Copied before the dialog ends, since the state is freed with the window.
          memcpy(s->bands, s->work, sizeof s->work);
          g_MusicInfo.eq_mode = conUserEqMode;
          ctrl_end_dialog(h, 1);
          break;
        case ID_CANCEL:
        case CMD_BACK:
        case CMD_CLOSE:
          MSC_ProCmd_Set_UserEq(s->bands);
          ctrl_end_dialog(h, 0);
          break;
        default: break;
      }
      return 0;
    case WM_PAINT: ctrl_paint_background(h, GetInstanceHandle(), conBackground, true); return 0;
    case WM_TIMER:
    case WM_SETCTRLIMAGES: return 0;
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}

}  // namespace

int OpenUserEQ(int32_t* bands) {
  if (!bands) return 0;
  HWND h = ctrl_create_dialog(u"OpenUserEQ", usereq_WndProc, 8, 0, GWL_USERDATA);
  if (!h) return 0;
  SetWindowLayer(h, 1);
  build(h, ctrl_state<UserEqState>(h), bands);
  ShowWindow(h, SW_SHOW);
  SetFocus(h);
  UpdateWindow(h);
  return sysDialogMessageCircle(h);
}
