// "SysListView32": a one-column list of rows (text, icon, parameter, state) drawn one row
// picture high each, scrolled to keep the hot row in view, tapped or stepped with keys.
#include <algorithm>
#include <string>
#include <vector>

#include "zarnof/zarnof_session.h"
#include "zarnof_control.h"

namespace {

// An image of 0 or less means no icon is drawn.
struct Row {
  std::u16string text;
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;
};

// hot and pressed are row indexes, with -1 for none. Zero fields in layout fall back to defaults,
// and a nonzero mark_mode changes what a tap reports.
struct ListState {
  std::vector<Row> rows;
  ZarListImages layout;
  int hot = -1;
  int top = 0;  // first row shown
  int pressed = -1;
  LPARAM mark_mode = 0;
};

constexpr int conDefaultRowHeight = 60;

int row_height(const ListState* l) { return l->layout.row_height ? (int)l->layout.row_height : conDefaultRowHeight; }

// Counts whole rows only, and at least one: a height of 200 with rows of 60 gives 3.
int rows_shown(HWND h, const ListState* l) {
  RECT r;
  GetClientRect(h, &r);
  return std::max(1, (int)(r.bottom / row_height(l)));
}

// Scrolls as little as needed: with 3 rows shown from 0, asking for row 5 sets top to 3, so rows 3
// to 5 show.
void ensure_visible(HWND h, ListState* l, int row) {
  int n = rows_shown(h, l);
  if (row < l->top) l->top = row;
  else if (row >= l->top + n) l->top = row - n + 1;
  // Keeps the last page full: 10 rows with 3 shown allow a top of at most 7, and a list shorter
  // than the view stays at 0.
  l->top = std::max(0, std::min(l->top, std::max(0, (int)l->rows.size() - n)));
}

int row_at(HWND h, const ListState* l, POINT p) {
  RECT r;
  GetClientRect(h, &r);
  // A negative y must be refused before the division, which rounds towards zero and would place
  // -30 on the top row.
  if (p.x < 0 || p.x >= r.right || p.y < 0) return -1;
  int row = l->top + p.y / row_height(l);
  return row < (int)l->rows.size() ? row : -1;
}

void paint(HWND h, const ListState* l) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT client;
  GetClientRect(h, &client);
  FillRectAlpha(dc, &client, 0);
  HINSTANCE inst = l->layout.instance ? l->layout.instance : GetInstanceHandle();
  int rh = row_height(l), width = l->layout.row_width ? (int)l->layout.row_width : client.right;
  int text_left = l->layout.text_left ? (int)l->layout.text_left : 56;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SelectObject(dc, GetStockObject(104));
  // Runs until a row would start below the client area, so a partly visible last row is drawn
  // although rows_shown leaves it out.
  for (int i = l->top; i < (int)l->rows.size() && (i - l->top) * rh < client.bottom; ++i) {
    const Row& row = l->rows[(size_t)i];
    int y = (i - l->top) * rh;
    // Without a hot picture the hot row looks like the others.
    UINT pic = i == l->hot && l->layout.hot_image ? l->layout.hot_image : l->layout.row_image;
    if (pic) DrawImageResource(dc, 0, y, inst, pic, 0);
    if (row.image > 0) {
      SIZE s{0, 0};
      GetImageResourceSize(inst, (UINT)row.image, &s);
      DrawImageResource(dc, 8, y + (rh - s.cy) / 2, inst, (UINT)row.image, 0);
    }
    // The text stops 40 pixels before the right end, which leaves that strip for the mark and the
    // arrow.
    RECT tr{text_left, y, width - 40, y + rh};
    DrawTextW(dc, row.text.c_str(), (int)row.text.size(), &tr, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT mark{width - 32, y + rh / 2 - 8, width - 16, y + rh / 2 + 8};
    if (row.state & LVIS_MARKED) FillRect(dc, &mark, GetStockObject(WHITE_BRUSH));
    if (row.state & LVIS_SUBLEVEL) {
      RECT arrow{width - 32, y, width - 8, y + rh};
      DrawTextW(dc, u">", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  EndPaint(h, &ps);
}

// The structure lives on the stack, which is enough because SendMessageW returns only after the
// parent has handled it. The parent must not keep the pointer.
LRESULT notify_row(HWND h, UINT code, int row) {
  NMITEMACTIVATE n{};
  n.hdr = {h, (UINT_PTR)GetDlgCtrlID(h), code};
  n.iItem = row;
  return SendMessageW(GetParent(h), WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

BOOL get_item(const ListState* l, LVITEMW* it) {
  if (!it || it->iItem < 0 || it->iItem >= (int)l->rows.size()) return FALSE;
  const Row& r = l->rows[(size_t)it->iItem];
  if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
    // Long text is cut to leave room for the terminator: a buffer of 5 units receives at most 4.
    size_t n = std::min(r.text.size(), (size_t)it->cchTextMax - 1);
    std::copy_n(r.text.data(), n, it->pszText);
    it->pszText[n] = 0;
  }
  if (it->mask & LVIF_IMAGE) it->iImage = r.image;
  if (it->mask & LVIF_PARAM) it->lParam = r.param;
  if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
  return TRUE;
}

// Only the fields named in the mask are changed, so the same code fills a new row and updates an
// existing one.
void set_fields(Row& r, const LVITEMW* it) {
  if ((it->mask & LVIF_TEXT) && it->pszText) r.text = it->pszText;
  if (it->mask & LVIF_IMAGE) r.image = it->iImage;
  if (it->mask & LVIF_PARAM) r.param = it->lParam;
  // Bits outside stateMask survive: state 5 with mask 4 and new state 0 becomes 1.
  if (it->mask & LVIF_STATE) r.state = (r.state & ~it->stateMask) | (it->state & it->stateMask);
}

int insert(ListState* l, const LVITEMW* it) {
  if (!it) return -1;
  Row r;
  set_fields(r, it);
  // An index past the end appends and a negative one inserts at the front.
  int at = std::clamp(it->iItem, 0, (int)l->rows.size());
  l->rows.insert(l->rows.begin() + at, r);
  // Keeps the same row hot: with row 2 hot, an insert at 1 makes it row 3.
  if (l->hot >= at) ++l->hot;
  return at;
}

void move_hot(HWND h, ListState* l, int step) {
  if (l->rows.empty()) return;
  // With no hot row, a step in either direction picks row 0. Otherwise the step stops at the ends
  // and does not wrap.
  int to = l->hot < 0 ? 0 : std::clamp(l->hot + step, 0, (int)l->rows.size() - 1);
  if (to == l->hot) return;
  l->hot = to;
  ensure_visible(h, l, to);
  InvalidateRect(h, nullptr, FALSE);
}

}  // namespace

LRESULT zar_listview_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState* l = zar_control_state<ListState>(h, msg);
  // Without its state the control cannot work, so creation is refused with -1; other messages get
  // the default handling.
  if (!l) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  // The argument is evaluated before the call, so the list is already updated when the repaint is
  // requested.
  auto changed = [&](LRESULT r) {
    InvalidateRect(h, nullptr, FALSE);
    return r;
  };
  switch (msg) {
    case WM_CREATE: return 0;
    case LVM_GETITEMCOUNT: return (LRESULT)l->rows.size();
    case LVM_DELETEALLITEMS:
      l->rows.clear();
      l->hot = -1;
      l->top = 0;
      return changed(TRUE);
    case LVM_DELETEITEM:
      if ((int)wParam < 0 || wParam >= l->rows.size()) return FALSE;
      l->rows.erase(l->rows.begin() + (long)wParam);
      // Keeps hot inside the list after the last row goes; an emptied list gives -1.
      if (l->hot >= (int)l->rows.size()) l->hot = (int)l->rows.size() - 1;
      return changed(TRUE);
    case LVM_INSERTITEMW: return changed(insert(l, (const LVITEMW*)lParam));
    case LVM_GETITEMW: return get_item(l, (LVITEMW*)lParam);
    case LVM_SETITEMW: {
      const LVITEMW* it = (const LVITEMW*)lParam;
      if (!it || it->iItem < 0 || it->iItem >= (int)l->rows.size()) return FALSE;
      set_fields(l->rows[(size_t)it->iItem], it);
      return changed(TRUE);
    }
    case LVM_SETITEMSTATE: {
      const LVITEMW* it = (const LVITEMW*)lParam;
      if (!it) return FALSE;
      // Row -1 applies the change to all rows, and succeeds even on an empty list.
      int row = (int)(intptr_t)wParam;
      for (int i = 0; i < (int)l->rows.size(); ++i)
        if (row == -1 || i == row) l->rows[(size_t)i].state = (l->rows[(size_t)i].state & ~it->stateMask) | (it->state & it->stateMask);
      return changed(row == -1 || (row >= 0 && row < (int)l->rows.size()));
    }
    case LVM_GETITEMSTATE:
      return wParam < l->rows.size() ? (LRESULT)(l->rows[wParam].state & (UINT)lParam) : 0;
    case LVM_GETHOTITEM: return l->hot;
    case LVM_SETHOTITEM: {
      int old = l->hot;
      int row = (int)(intptr_t)wParam;
      // An index outside the list clears the hot row. The parent is not notified; the caller gets
      // the previous index back.
      l->hot = row >= 0 && row < (int)l->rows.size() ? row : -1;
      if (l->hot >= 0) ensure_visible(h, l, l->hot);
      return changed(old);
    }
    case LVM_ENSUREVISIBLE:
      if (wParam < l->rows.size()) ensure_visible(h, l, (int)wParam);
      return changed(TRUE);
    case LVM_GETNEXTITEM: {
      // Only the hot (focused) row is a state the list knows for a search.
      int from = (int)(intptr_t)wParam;
      // A search from -1 finds the hot row, and a search from that row returns -1, which ends a
      // caller's loop.
      return l->hot > from ? l->hot : -1;
    }
    case LVM_SETMARKMODE: {
      LRESULT old = l->mark_mode;
      l->mark_mode = lParam;
      return changed(old);
    }
    case LVM_GETMARKMODE: return l->mark_mode;
    case WM_SETCTRLIMAGES:
      // The layout is copied, so the caller's structure is needed only during the message; null
      // keeps the current one.
      if (lParam) l->layout = *(const ZarListImages*)lParam;
      return changed(0);
    case WM_PAINT: paint(h, l); return 0;
    case WM_LBUTTONDOWN:
      l->pressed = row_at(h, l, zar_control_point(lParam));
      // Capture brings the release here even when the finger has left the list, so pressed gets
      // reset.
      SetCapture(h);
      return 0;
    case WM_LBUTTONUP: {
      int was = l->pressed;
      l->pressed = -1;
      ReleaseCapture();
      // A tap counts only when it ends on the row where it began; sliding off cancels it.
      if (was < 0 || row_at(h, l, zar_control_point(lParam)) != was) return 0;
      l->hot = was;
      InvalidateRect(h, nullptr, FALSE);
      // Sent last, with hot already stored, so a parent that asks for the hot item gets the tapped
      // row.
      notify_row(h, l->mark_mode ? NM_LIST_DELETE : NM_CLICK, was);
      return 0;
    }
    case WM_KEYDOWN:
      // Each group of three key codes moves the hot row by one, up here and down below.
      if (wParam == 38 || wParam == 179 || wParam == 181) move_hot(h, l, -1);
      else if (wParam == 40 || wParam == 180 || wParam == 182) move_hot(h, l, 1);
      return 0;
    case WM_KEYUP:
      // Reported on release, and only when a row is hot, so an empty list sends nothing.
      if ((wParam == 13 || wParam == 18) && l->hot >= 0) notify_row(h, NM_RETURN, l->hot);
      return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

// Returns the index where the row went in, which differs from row when insert had to clamp it.
// Null text becomes an empty string.
int ctrllv_InsertStringImage(HWND list, int row, LPCWSTR text, UINT image_id) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = row;
  it.pszText = const_cast<LPWSTR>(text ? text : u"");
  it.iImage = (int)image_id;
  return (int)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&it);
}

// The string is loaded from the process's own instance; the row then goes in by the function
// above, under the same rules.
int ctrllv_InsertTextIDImage(HWND list, int row, UINT text_id, UINT image_id) {
  WCHAR text[260];
  LoadStringW(GetInstanceHandle(), text_id, text, 260);
  return ctrllv_InsertStringImage(list, row, text, image_id);
}
