// "PlayList": the current play list as a list; a tap plays a row, the list's other gestures add
// the row to the favourites after a question.
#include "ctl_state.h"
#include "dlg_dialogs.h"
#include "msc_playlist.h"
#include "msc_procmd_calls.h"
#include "zarnof/zarnof_controls.h"

namespace {

// The dialog copies the player's list into a list view in the same order, so a row number also
// serves as the entry's number. A click ends the dialog with that number, which travels through
// the message loop to the caller of OpenPlayList. The favourites are opened when the window is
// created and closed when it is destroyed, so they are available to its handlers in between.
enum : UINT { CMD_CLOSE = 3, CMD_MARK = 4, CMD_NOTHING = 5 };
constexpr UINT conBackground = 1966, conTrackIcon = 1977;
constexpr UINT conAskFavourite = 36;

struct PlayListState {
  HWND list;
  HWND toolbar;
};

void fill(const PlayListState* s) {
  const MSC_Playlist_Info* info = MSC_Playlist_Get_Info();
  int row = 0;
  // Missing player information leaves the list empty. Rows must be numbered in list order, because
  // the click result and add_favourite pass on nothing but the number.
  for (DListElmt* e = info ? info->list.head : nullptr; e; e = e->next) {
    auto* entry = static_cast<MSC_Playlist_Entry*>(e->data);
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = row++;
    it.pszText = entry->name;
    it.iImage = (int)conTrackIcon;
    SendMessageW(s->list, LVM_INSERTITEMW, 0, (LPARAM)&it);
  }
}

bool ask(HWND h) {
  WCHAR text[50] = {};
  LoadStringW(GetInstanceHandle(), conAskFavourite, text, 49);
  // This 36 is the box type, MB_YESNO with MB_ICONQUESTION, and is unrelated to the equal string
  // id above.
  return MessageBoxW(h, text, nullptr, 36) != IDNO;
}

// Adds a listed entry to the favourites after the question; rows outside the list do nothing.
void add_favourite(HWND h, const PlayListState* s, int row) {
  if (row < 0 || row >= (int)SendMessageW(s->list, LVM_GETITEMCOUNT, 0, 0)) return;
  if (ask(h)) MSC_ProCmd_Set_Favor(row);
}

LRESULT playlist_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlayListState* s = ctl_state_for<PlayListState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: MSC_ProCmd_Init_Favor(); return 0;
    case WM_DESTROY:
      MSC_ProCmd_Deinit_Favor();
      ctl_state_free<PlayListState>(h);
      return 0;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      // Notifications from the tool bar, or from a click that hit no row, carry nothing to act on.
      if (n->hdr.hwndFrom != s->list || n->iItem < 0) return 0;
      if (n->hdr.code == NM_CLICK) ctrl_end_dialog(h, n->iItem);
      else if (n->hdr.code == NM_LIST_DELETE) add_favourite(h, s, n->iItem);
      return 0;
    }
    case WM_LIST_DELETE_ASK:
      // A nonzero lParam is passed on for an answer; with zero the message acts on the hot row
      // itself.
      if (lParam) return ctl_list_answer(lParam);
      // Nothing hot (-1) adds nothing.
      add_favourite(h, s, (int)SendMessageW(s->list, LVM_GETHOTITEM, 0, 0));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == CMD_CLOSE) {
        ctrl_end_dialog(h, -1);
      } else if (LOWORD(wParam) == CMD_MARK) {
        LRESULT on = SendMessageW(s->list, LVM_GETMARKMODE, (WPARAM)-1, 0);
        SendMessageW(s->list, LVM_SETMARKMODE, (WPARAM)-1, on ? 0 : 2);
      }
      return 0;
    case WM_PAINT: ctrl_paint_background(h, GetInstanceHandle(), conBackground, true); return 0;
    case WM_TIMER: return 0;
    default: return ctl_default(h, msg, wParam, lParam, true);
  }
}

}  // namespace

int OpenPlayList() {
  HINSTANCE inst = GetInstanceHandle();
  HWND h = ctrl_create_dialog(u"PlayList", playlist_WndProc, 0, 0, GWL_USERDATA);
  // WM_CREATE has already run when this returns, so the state exists and can take the child
  // handles.
  if (!h) return -1;
  PlayListState* s = ctrl_state<PlayListState>(h);
  s->list = ctrl_create_child(h, u"SysListView32", u"file list", 0x50000003, {180, 46, 770, 418}, 1, inst);
  s->toolbar = ctrl_create_child(h, u"ToolbarWindow32", u"file tool", 0x50000000, {0, 0, 140, 480}, 2, inst);
  // The two arrays pair up by position: the first picture sends CMD_CLOSE. CMD_NOTHING has no
  // branch in WM_COMMAND, so its button does nothing.
  const int images[3] = {1993, 1955, 1992}, commands[3] = {CMD_CLOSE, CMD_MARK, CMD_NOTHING};
  ctrl_toolbar_buttons(s->toolbar, images, commands, 3);
  uint32_t layout[22] = {inst, 180, 109, 0, 0, 0, 0, 0, 0, 3, 50, 0, 123, 165, 35, 230, 157, 342, 15, 337, 140, 462};
  SendMessageW(s->toolbar, WM_SETCTRLIMAGES, 0, (LPARAM)layout);
  // Filled before the window is shown, so the rows are there for the first paint.
  fill(s);
  ShowWindow(h, SW_SHOW);
  SetFocus(h);
  UpdateWindow(h);
  InvalidateRect(h, nullptr, FALSE);
  return sysDialogMessageCircle(h);
}
