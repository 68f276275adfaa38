// The bookmark list and the actions on one bookmark: open it or delete it.
#include "ebook_bookmark.h"
#include "ebook_dialog.h"

namespace {

// Shows the bookmarks as a list and, for the one clicked, a second dialog with the choices open
// and delete. The chosen slot travels in g_index, set before the second dialog opens. That dialog
// changes nothing itself: it sends the command with the slot to g_hParent, and after a deletion or
// the back button it opens the list afresh.
constexpr UINT conDlgBack = 11;
constexpr UINT conImgMark = 1892, conImgOpen = 1955, conImgDelete = 1891;
constexpr UINT conTextOpen = 159, conTextDelete = 158;

struct BookmarkRecord {
  HWND list;
  Ebook_SaveFile* rec;
};

int clicked_row(WPARAM, LPARAM lParam) {
  const auto* h = reinterpret_cast<const NMHDR*>(lParam);
  // Every notification other than a click in the list gives -1. A click beside the rows has an
  // iItem of -1 as well, so callers need only one test.
  if (!h || h->idFrom != (UINT_PTR)conDlgListId || h->code != NM_CLICK) return -1;
  return reinterpret_cast<const NMITEMACTIVATE*>(h)->iItem;
}

// The record's life and the paint; for the back button, what back does first. true when the
// message was handled.
bool list_dialog_common(HWND hwnd, UINT msg, WPARAM wParam, void (*back)(), LRESULT* result) {
  *result = 0;
  // Runs first because WM_CREATE must set up the record, and WM_CLOSE, posted by the handlers
  // here, must destroy the window.
  if (ebook_dlg_lifecycle(hwnd, msg, sizeof(BookmarkRecord), result)) return true;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    ebook_dlg_begin_paint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return true;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == conDlgBack) {
    if (back) back();
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return true;
  }
  return false;
}

LRESULT BookMarkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (list_dialog_common(hwnd, msg, wParam, nullptr, &result)) return result;
  if (msg == WM_NOTIFY) {
    int row = clicked_row(wParam, lParam);
    // The row is passed on as the slot number, which requires the used slots to lie without gaps
    // from 0.
    if (row >= 0 && row < BookMark_GetBkMarkNum(&g_SaveFile)) {
      ShowBookMarkMenuSet(hwnd, row);
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT BookMarkSetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  auto to_list = [] { ShowBookMarkMenu(g_hParent, &g_SaveFile); };
  if (list_dialog_common(hwnd, msg, wParam, to_list, &result)) return result;
  if (msg == WM_NOTIFY) {
    int row = clicked_row(wParam, lParam);
    if (row == 0) {
      // Posted, not sent: the dialog stays alive until this handler has returned.
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      Ebook_closemenu();
      SendMessageW(g_hParent, WM_COMMAND, EBOOK_CMD_OPENMARK, g_index);
    } else if (row == 1) {
      char16_t text[129] = {};
      LoadStringW(g_instance, IDS_EBOOK_DELMARK, text, 128);
      if (MessageBoxW(0, text, u"", MB_ICONQUESTION | MB_YESNO) == IDYES) {
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        SendMessageW(g_hParent, WM_COMMAND, EBOOK_CMD_DELMARK, g_index);
        // SendMessageW returns once the deletion is done, so the new list is built without that
        // mark.
        ShowBookMarkMenu(g_hParent, &g_SaveFile);
      }
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND ShowBookMarkMenu(HWND, Ebook_SaveFile* rec) {
  // Done before the rows are made, so that list and marks agree.
  BookMark_DelNoFileNode(rec);
  HWND hwnd = ebook_dlg_open(u"BookMark", u"The Hello Program", BookMarkProc);
  if (!hwnd) return 0;
  auto* r = ebook_dlg_record<BookmarkRecord>(hwnd);
  r->rec = rec;
  ebook_dlg_toolbar(hwnd, u"BookMarkButton", conDlgBack);
  r->list = ebook_dlg_list(hwnd);
  char16_t label[conBkMarkLabelUnits];
  // Each row goes in at position 0, so filling runs backwards: slots 2, 1, 0 end up as rows 0, 1,
  // 2 in slot order. A missing list ends the loop at once.
  for (int slot = conEbookBookmarks - 1; slot >= 0 && r->list; --slot) {
    if (rec->marks[slot].namelen <= 0) continue;
    BookMark_MakeBkMarkName(rec, slot, label);
    ctrllv_InsertStringImage(r->list, 0, label, conImgMark);
  }
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  return hwnd;
}

HWND ShowBookMarkMenuSet(HWND, int slot) {
  g_index = slot;
  HWND hwnd = ebook_dlg_open(u"BookMarkSet", u"BookMarkSet Program", BookMarkSetProc);
  if (!hwnd) return 0;
  auto* r = ebook_dlg_record<BookmarkRecord>(hwnd);
  r->rec = &g_SaveFile;
  ebook_dlg_toolbar(hwnd, u"BookMarkSetButton", conDlgBack);
  r->list = ebook_dlg_list(hwnd);
  if (r->list) {
    // BookMarkSetProc tells the actions apart by row number, so open must stay row 0 and delete
    // row 1.
    ctrllv_InsertTextIDImage(r->list, 0, conTextOpen, conImgOpen);
    ctrllv_InsertTextIDImage(r->list, 1, conTextDelete, conImgDelete);
  }
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  return hwnd;
}
