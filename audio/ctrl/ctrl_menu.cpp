// The menu window "Umenu": levels listed from the table, rows entered or carried out by the
// caller's callbacks while the menu stays open, back buttons and keys to leave.
#include "ctrl_menu.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "ctrl_framework.h"

namespace {

// The menus alive on this thread: the window's destruction frees the state before the
// caller's ctrlDestroyMenu, which must then not read it.
thread_local std::set<const CtrlMenuState*> g_liveMenus;

// The current level's item: walk the row path from the head; a missing step gives the head.
const CtrlMenuItem* menu_level(const CtrlMenuState* m) {
  // The level is not stored but walked anew from path and depth, so those two are the whole
  // position in the menu.
  const CtrlMenuItem* it = m->head;
  for (int d = 0; d < m->depth && d < CTRLMENU_DEPTH; ++d) {
    int row = m->path[d];
    if (!it->items || row < 0 || row >= it->count) return m->head;
    it = &it->items[row];
  }
  return it;
}

void menu_list_level(HWND hwnd, CtrlMenuState* m) {
  const CtrlMenuItem* level = menu_level(m);
  SendMessageW(m->list, LVM_DELETEALLITEMS, 0, 0);
  for (int i = 0; level->items && i < level->count; ++i) {
    const CtrlMenuItem& sub = level->items[i];
    ctrllv_InsertTextIDImage(m->list, i, sub.text, sub.image);
    if (sub.count) {
      LVITEMW st{};
      st.state = LVIS_SUBLEVEL;
      st.stateMask = LVIS_SUBLEVEL;
      SendMessageW(m->list, LVM_SETITEMSTATE, i, (LPARAM)&st);
    }
  }
  // Called after the table's rows are in, so rows the callback appends get indices from
  // level->count up, which menu_choose relies on. Calling it before the loop would mix the two
  // kinds.
  if (m->params.popup) m->params.popup(hwnd, level->id, level);
  InvalidateRect(m->list, nullptr, FALSE);
}

void menu_choose(HWND hwnd, CtrlMenuState* m, int row) {
  if (row < 0) return;
  const CtrlMenuItem* level = menu_level(m);
  // The table's rows are 0 to count - 1. With 3 rows and a first id of 100, appended row 3 reports
  // 103, so the table should not use that id for something else.
  if (row >= level->count) {
    // A row the popup callback appended; a level without rows of its own has no first id.
    if (level->items && m->params.command) m->params.command(hwnd, level->items[0].id + row, level);
    return;
  }
  const CtrlMenuItem* sub = level->items ? &level->items[row] : nullptr;
  if (!sub) return;
  // Only five levels below the head fit the row path; deeper rows are carried out.
  if (sub->items && m->depth < CTRLMENU_DEPTH) {
    // The row is recorded before listing, since menu_list_level finds the new level through path.
    m->path[m->depth++] = row;
    menu_list_level(hwnd, m);
  } else if (m->params.command) {
    // Kept as the last use of m: a callback that destroys the menu frees it.
    m->params.command(hwnd, sub->id, sub);
  }
}

void menu_back(HWND hwnd, CtrlMenuState* m) {
  if (m->depth == 0) {
    // Posted, so the window and m live until the current handler has returned; WM_CLOSE then
    // destroys the window, and WM_DESTROY ends the loop in TrackPopupMenu.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return;
  }
  --m->depth;
  menu_list_level(hwnd, m);
}

LRESULT menu_notify(HWND hwnd, CtrlMenuState* m, const NMHDR* h) {
  if (h->idFrom != 1) return 0;
  int row = -1;
  // A click carries its row, NM_RETURN does not, so the list is asked for its hot row; -1 stands
  // for none and menu_choose drops it.
  if (h->code == NM_CLICK) row = reinterpret_cast<const NMITEMACTIVATE*>(h)->iItem;
  else if (h->code == NM_RETURN) row = (int)SendMessageW(m->list, LVM_GETHOTITEM, 0, 0);
  else return 0;
  menu_choose(hwnd, m, row);
  return 0;
}

// This table and the next share no key, so the list gets either the press or the release of a key,
// not both.
constexpr UINT conMenuKeysDown[] = {34, 37, 38, 40, 179, 180, 181, 182};
constexpr UINT conMenuKeysUp[] = {18, 176, 177, 250};

bool key_in(const UINT* first, const UINT* last, WPARAM key) { return std::find(first, last, (UINT)key) != last; }

}  // namespace

LRESULT ctlmenu_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CtrlMenuState* m = ctrl_state<CtrlMenuState>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* s = static_cast<CtrlMenuState*>(calloc(1, sizeof(CtrlMenuState)));
      if (!s) return -1;
      g_liveMenus.insert(s);
      SetWindowLongW(hwnd, GWL_USERDATA, (LONG_PTR)s);
      return 0;
    }
    case WM_DESTROY:
      // Taken out of the set before the memory is freed, so an address in g_liveMenus refers to a
      // living state.
      g_liveMenus.erase(m);
      free(m);
      SetWindowLongW(hwnd, GWL_USERDATA, 0);
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETCTRLIMAGES:
      return 0;
    case WM_PAINT:
      ctrl_paint_background(hwnd, m ? m->params.instance : 0, m ? m->params.background : 0, true);
      return 0;
    case WM_NOTIFY:
      return m ? menu_notify(hwnd, m, reinterpret_cast<const NMHDR*>(lParam)) : 0;
    case WM_KEYDOWN:
      if (m && key_in(std::begin(conMenuKeysDown), std::end(conMenuKeysDown), wParam))
        SendMessageW(m->list, WM_KEYDOWN, wParam, lParam);
      return 0;
    case WM_KEYUP:
      if (!m) return 0;
      if (key_in(std::begin(conMenuKeysUp), std::end(conMenuKeysUp), wParam))
        SendMessageW(m->list, WM_KEYUP, wParam, lParam);
      else if (wParam == 27 || wParam == 178)
        SendMessageW(hwnd, WM_COMMAND, CTRLMENU_BACK1, 0);
      return 0;
    case WM_COMMAND:
      if (!m) return 0;
      if (LOWORD(wParam) == CTRLMENU_BACK1 || LOWORD(wParam) == CTRLMENU_BACK2) menu_back(hwnd, m);
      else if (m->params.other) return m->params.other(hwnd, WM_COMMAND, wParam, lParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

CtrlMenuState* ctrlCreateMenu(HWND parent, const CtrlMenuItem* head, int word, const CtrlMenuParams* params) {
  // Programs other than the music player do not register the class at their start.
  myRegisterClass(u"Umenu", ctlmenu_WndProc);
  HINSTANCE inst = params ? params->instance : 0;
  HWND hwnd = CreateWindowExW(0, u"Umenu", u"Menu", 0xCF0000, 0, 0, 800, 480, parent, 0, inst, nullptr);
  CtrlMenuState* m = ctrl_state<CtrlMenuState>(hwnd);
  if (!m || !head) return m;
  m->head = head;
  m->word = word;
  // The parameters are copied, while head is kept as a pointer and must outlive the menu. The back
  // ids are written after the copy, which would otherwise replace them.
  if (params) m->params = *params;
  m->params.button[0].idCommand = CTRLMENU_BACK1;
  m->params.button[1].idCommand = CTRLMENU_BACK2;

  m->list = ctrl_create_child(hwnd, u"SysListView32", u"menu list", 0x50000003, {180, 46, 770, 418}, 1, inst);
  m->toolbar = ctrl_create_child(hwnd, u"ToolbarWindow32", u"menu tool", 0x50000000, {0, 0, 180, 480}, 2, inst);
  RECT client{};
  GetClientRect(m->list, &client);
  uint32_t layout[13] = {inst, (uint32_t)client.right, 60, 56, 46, 0, 0, 0, 0, 0, 0,
                         m->params.list_image[0], m->params.list_image[1]};
  SendMessageW(m->list, WM_SETCTRLIMAGES, 0, (LPARAM)layout);
  // Already calls the popup callback, which therefore runs before the caller has received the
  // menu's state pointer.
  menu_list_level(hwnd, m);
  for (TBBUTTON& b : m->params.button) SendMessageW(m->toolbar, TB_ADDBUTTONS, 1, (LPARAM)&b);
  ctrl_toolbar_layout(m->toolbar, inst, 180, 109, {40, 0, 113, 165}, {0, 365, 175, 470});
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  UpdateWindow(hwnd);
  return m;
}

int TrackPopupMenu(CtrlMenuState*, UINT, int, int, int, HWND, const RECT*) {
  MSG msg;
  // Runs until WM_QUIT makes GetMessageW return 0. Choices have gone to the callbacks by then, and
  // the 1 returned does not tell whether there was one.
  while (GetMessageW(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 1;
}

int ctrlDestroyMenu(CtrlMenuState* menu) {
  if (!menu) return 0;
  // Compares the address without reading through it. The set belongs to the thread, so a menu made
  // on another thread counts as gone here.
  if (!g_liveMenus.count(menu)) return 1;
  // The destruction frees menu, so the caller's pointer is dead afterwards.
  if (IsWindow(menu->toolbar)) DestroyWindow(GetParent(menu->toolbar));
  return 1;
}

// A closed menu gives 0 instead of a read from freed memory.
HWND ctrlGetMenuToolbar(CtrlMenuState* menu) { return menu && g_liveMenus.count(menu) ? menu->toolbar : 0; }
HWND ctrlGetMenuListview(CtrlMenuState* menu) { return menu && g_liveMenus.count(menu) ? menu->list : 0; }
