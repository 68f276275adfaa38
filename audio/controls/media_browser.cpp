// The media browser window "OpenMedia": a list on the right, back and close on the left; rows
// open levels (root, library kinds and groups, favourites, drives and folders) or are tracks.
#include <cstring>
#include <vector>

#include "ctl_state.h"
#include "ctrl_filedlg.h"
#include "media_state.h"
#include "msc_gui_state.h"
#include "msc_procmd_calls.h"
#include "soc_log.h"
#include "zarnof/zarnof_controls.h"

namespace {

// The current place is a MediaFrame in the window's state, and a stack holds the places above it.
// Choosing a level row pushes the current frame, changes it and calls media_fill, and going back
// pops one and fills again. Choosing a track writes paths into the caller's OPENFILENAMEW and ends
// the loop with 1; the now-playing row ends it with 0, and going back from the root with -1.
// Handlers that need the record wait until OpenMedia has stored it.
enum : UINT { CMD_BACK = 1, CMD_MARK = 2, CMD_CLOSE = 3 };
enum : int { ROW_NOW_PLAYING = 0, ROW_FAVOURITES = 5, ROW_FOLDERS = 6, ROW_RESCAN = 7 };
// Indexed by root row less one, so rows 1 to 4 must keep this order.
constexpr int32_t conRootKinds[4] = {CONSEL_MEDIA_ALL, CONSEL_MEDIA_TITLE, CONSEL_MEDIA_ARTIST, CONSEL_MEDIA_ALBUM};
constexpr UINT conBackground = 1966;
constexpr UINT conAskAddString = 36, conAskDeleteString = 37, conNotHereString = 38;
constexpr int conNavStackBytes = 15720;  // ten frames per segment
constexpr UINT conListKeysDown[] = {34, 37, 38, 40, 179, 180, 181, 182};
constexpr UINT conListKeysUp[] = {18, 176, 177, 250};

bool one_of(const UINT* keys, size_t n, WPARAM k) {
  for (size_t i = 0; i < n; ++i)
    if (keys[i] == k) return true;
  return false;
}

struct Row {
  char16_t text[conMediaFolderUnits];
  LPARAM param;
};

int row_count(const MediaState* s) { return (int)SendMessageW(s->list, LVM_GETITEMCOUNT, 0, 0); }

// On failure the text is usually empty and param is left unset, so callers must check the result
// before using the row.
bool read_row(const MediaState* s, int index, Row* row) {
  row->text[0] = 0;
  if (index < 0 || index >= row_count(s)) return false;
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = index;
  it.pszText = row->text;
  it.cchTextMax = conMediaFolderUnits;
  if (!SendMessageW(s->list, LVM_GETITEMW, 0, (LPARAM)&it)) return false;
  row->param = it.lParam;
  return true;
}

int say(HWND h, MediaState* s, UINT string_id, UINT type) {
  s->text[0] = 0;
  LoadStringW(GetInstanceHandle(), string_id, s->text, 48);
  return MessageBoxW(h, s->text, nullptr, type);
}

// Posting lets the running handler finish while its state still exists. The quit code becomes the
// result of OpenMedia, and the close is handled first because WM_QUIT comes only once the posted
// messages are gone.
void end(HWND h, int code) {
  PostMessageW(h, WM_CLOSE, 0, 0);
  PostQuitMessage(code);
}

void push_frame(MediaState* s) { consel_stack_push(s->nav, &s->cur, sizeof s->cur); }
// A short or failed pop means the stack is empty, which go_back takes as leaving the root.
bool pop_frame(MediaState* s) { return consel_stack_pop(s->nav, &s->cur) == (int)sizeof s->cur; }

// The listed tracks' full paths from the chosen row on, wrapping round, each with its NUL and a
// further NUL the next one overwrites.
int write_listed(MediaState* s, int chosen) {
  int count = row_count(s);
  LPWSTR out = s->ofn->lpstrFile;
  size_t size = s->ofn->nMaxFile, pos = 0;
  if (!out || size < 2) return 0;
  char16_t path[conMediaTextUnits + 1];
  for (int k = 0; k < count; ++k) {
    // With 4 rows and row 2 chosen the order is 2, 3, 0, 1, so the chosen track comes first.
    int row = (chosen + k) % count;
    bool found = s->cur.mode == MEDIA_FAVOURITES
                     ? media_favo_path(s->favo, row, path)
                     : media_song_path(s->media, s->cur.kind == CONSEL_MEDIA_ALL ? 0 : s->cur.kind,
                                       s->cur.kind == CONSEL_MEDIA_ALL ? 0 : s->cur.index, row, path);
    if (!found) break;
    size_t len = (size_t)lstrlenW(path);
    // The 2 is for the path's own NUL and the one that ends the list: 10 units need 12. The first
    // path that does not fit ends the writing and leaves the earlier ones complete.
    if (pos + len + 2 > size) break;
    memcpy(out + pos, path, len * 2);
    pos += len;
    out[pos++] = 0;
    out[pos] = 0;
  }
  // Still 0 when not even the chosen path could be written, and choose_track then keeps the window
  // open.
  return pos ? 1 : 0;
}

// The folder's file rows as the file browser writes them.
int write_folder(MediaState* s, int chosen) {
  int count = row_count(s);
  // Sized once and never grown, because names holds pointers into these rows until the result is
  // written.
  std::vector<Row> rows((size_t)count);
  std::vector<FileDlgName> names;
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (!read_row(s, i, &rows[(size_t)i])) {
      soc_log_error("%s(%d) : error : ", "dlgOpenMediaFillFbrFileName", 918);
      soc_log_error("SendMessage LVM_GETITEM \n");
      return 0;
    }
    if (i == chosen) at = (int)names.size();
    names.push_back({rows[(size_t)i].text, rows[(size_t)i].param == conMediaLevelRow});
  }
  if (at < 0) return 0;
  bool several = s->ofn->Flags & OFN_ALLOWMULTISELECT;
  return filedlg_write_result(s->ofn->lpstrFile, s->ofn->nMaxFile, several, s->cur.folder, names.data(),
                              (int)names.size(), at);
}

void choose_track(HWND h, MediaState* s, int row) {
  int written = s->cur.mode == MEDIA_FOLDERS ? write_folder(s, row) : write_listed(s, row);
  if (!written) return;  // nothing fits: the list stays
  // The place is recorded only after a successful write, so a failed choice leaves the previous
  // one as it was.
  g_MusicInfo.browse_mode = s->cur.mode;
  g_MusicInfo.browse_kind = s->cur.kind;
  g_MusicInfo.browse_index = s->cur.index;
  lstrcpynW(g_MusicInfo.browse_path, s->cur.folder, conMusicPathUnits);
  s->ofn->nFileIndex = 0;
  end(h, 1);
}

void open_root_row(HWND h, MediaState* s, int row) {
  // Afterwards the ROW_ numbers hold in both cases: with the first row absent, a tapped 4 becomes
  // 5, the favourites.
  if (MSC_ProCmd_Get_State() == 0) ++row;  // row 0 is not listed
  if (row == ROW_NOW_PLAYING) {
    end(h, 0);
    return;
  }
  // A rescan stays at the root, so it returns before a frame is pushed.
  if (row == ROW_RESCAN) {
    MediaUpdate(h);
    MediaUpdateFlag();
    media_fill(h);
    return;
  }
  // Has to happen before s->cur is changed, since back restores exactly what is saved here. An
  // unknown row takes the frame off again below.
  push_frame(s);
  if (row == ROW_FOLDERS) {
    s->cur.mode = MEDIA_FOLDERS;
    s->cur.folder[0] = 0;
    // With a card or an OTG device there is a choice of drives to list; without them the browser
    // goes straight into a folder.
    if (dlgGetFileNameIsExistCard() || dlgGetFileNameIsExistOTGDevice()) {
      s->cur.kind = conMediaDrives;
    } else {
      s->cur.kind = 0;
      LPCWSTR start = s->ofn->lpstrInitialDir && s->ofn->lpstrInitialDir[0] ? s->ofn->lpstrInitialDir : u"D:\\";
      // One unit is held back so that the backslash added below still fits. The start is never
      // empty, so looking at the last character is valid.
      lstrcpynW(s->cur.folder, start, conMediaFolderUnits - 1);
      size_t len = (size_t)lstrlenW(s->cur.folder);
      if (s->cur.folder[len - 1] != u'\\') lstrcatW(s->cur.folder, u"\\");
    }
  } else if (row == ROW_FAVOURITES) {
    s->cur.mode = MEDIA_FAVOURITES;
  } else if (row >= 1 && row <= 4) {
    s->cur.mode = MEDIA_LIBRARY;
    s->cur.kind = conRootKinds[row - 1];
    // No group is chosen yet; open_level later puts the tapped row here.
    s->cur.index = -1;
  } else {
    pop_frame(s);
    return;
  }
  media_fill(h);
}

void open_level(HWND h, MediaState* s, int row, const Row& r) {
  if (s->cur.mode == MEDIA_ROOT) {
    open_root_row(h, s, row);
    return;
  }
  // Changes go into a copy, so a folder path that grows too long leaves both the current place and
  // the stack as they were.
  MediaFrame next = s->cur;
  if (s->cur.mode == MEDIA_LIBRARY) {
    next.index = row;
  } else if (s->cur.mode == MEDIA_FOLDERS) {
    if (s->cur.kind == conMediaDrives) {
      bool card = dlgGetFileNameIsExistCard();
      // Row 1 depends on the card: with one it is E and row 2 is F, without one row 1 is already
      // F.
      lstrcpyW(next.folder, row == 0 ? u"D:\\" : row == 1 && card ? u"E:\\" : u"F:\\");
      next.kind = 0;
    } else if (!media_append_folder(next.folder, r.text)) {
      soc_log_error("%s(%d) : error : folder path too long \n", "OpenMedia", __LINE__);
      return;  // not entered
    }
  } else {
    return;
  }
  push_frame(s);
  s->cur = next;
  media_fill(h);
}

void choose(HWND h, MediaState* s, int row) {
  Row r;
  if (!read_row(s, row, &r)) return;
  // Root rows go to open_level whatever their param, because their meaning comes from the row
  // number.
  if (s->cur.mode == MEDIA_ROOT || r.param == conMediaLevelRow) open_level(h, s, row, r);
  else choose_track(h, s, row);
}

void go_back(HWND h, MediaState* s) {
  // Mark mode belongs to the list that is being left, so it is switched off before another level
  // is filled in.
  SendMessageW(s->list, LVM_SETMARKMODE, (WPARAM)-1, 0);
  if (!pop_frame(s)) {
    end(h, -1);
    return;
  }
  media_fill(h);
}

// Deletes a favourites row after the question; in any other list there is nothing to delete.
void delete_favourite(HWND h, MediaState* s, int row, UINT question) {
  if (s->cur.mode != MEDIA_FAVOURITES) {
    say(h, s, conNotHereString, 32);
    return;
  }
  // Also catches the -1 that LVM_GETHOTITEM gives when no row is hot.
  if (row < 0 || row >= row_count(s)) return;
  if (say(h, s, question, 36) != IDYES) return;
  consel_favo_delfileex(s->favo, row);
  // Deleting shifts the later favourites up by one, so the rows are filled again to keep row and
  // entry numbers equal.
  media_fill(h);
}

void toggle_mark(HWND h, MediaState* s) {
  if (s->cur.mode != MEDIA_FAVOURITES) {
    say(h, s, conNotHereString, 32);
    return;
  }
  LRESULT on = SendMessageW(s->list, LVM_GETMARKMODE, (WPARAM)-1, 0);
  SendMessageW(s->list, LVM_SETMARKMODE, (WPARAM)-1, on ? 0 : 1);
}

LRESULT key(HWND h, MediaState* s, UINT msg, WPARAM k, LPARAM lParam) {
  bool back = k == 27 || k == 178;
  if (msg == WM_KEYDOWN) {
    // Back only notes the press here and acts on the key-up, so one press goes up one level even
    // if the key repeats.
    if (back) s->back_down = 1;
    else if (one_of(conListKeysDown, std::size(conListKeysDown), k)) SendMessageW(s->list, msg, k, lParam);
    return 0;
  }
  soc_log_debug("nVirtKey = %d\n", (int)k);
  if (one_of(conListKeysUp, std::size(conListKeysUp), k)) {
    SendMessageW(s->list, msg, k, lParam);
  } else if (back && s->back_down) {  // the key-up of a key-down another window saw is not back
    s->back_down = 0;
    go_back(h, s);
  }
  return 0;
}

void destroy(HWND h, MediaState* s) {
  // WM_CREATE may have failed with only some of these open, so each is tested. The state block
  // holding the handles goes last.
  if (s->media) consel_media_close(s->media);
  if (s->favo) consel_favo_close(s->favo);
  if (s->nav) consel_stack_close(s->nav);
  ctl_state_free<MediaState>(h);
}

LRESULT media_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  MediaState* s = ctl_state_for<MediaState>(h, msg);
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      s->media = consel_media_open();
      s->favo = consel_favo_open();
      s->nav = consel_stack_openex(conNavStackBytes, 1);
      if (!s->media || !s->favo || !s->nav) return -1;
      consel_media_setid3cb(s->media, MediaID3load);
      consel_media_play(s->media, conMediaLibraryFile);
      consel_favo_play(s->favo, conMediaFavoFile);
      s->cur.index = -1;
      return 0;
    case WM_DESTROY: destroy(h, s); return 0;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      // Without the record there is nowhere to write a choice, so notifications sent while
      // OpenMedia is still setting up are ignored.
      if (!s->ofn || n->hdr.hwndFrom != s->list) return 0;
      // The return key needs no row test of its own here, because read_row in choose refuses -1.
      if (n->hdr.code == NM_CLICK && n->iItem >= 0) choose(h, s, n->iItem);
      else if (n->hdr.code == NM_RETURN) choose(h, s, (int)SendMessageW(s->list, LVM_GETHOTITEM, 0, 0));
      else if (n->hdr.code == NM_LIST_DELETE && n->iItem >= 0) delete_favourite(h, s, n->iItem, conAskDeleteString);
      return 0;
    }
    case WM_LIST_DELETE_ASK:
      if (lParam) return ctl_list_answer(lParam);
      delete_favourite(h, s, (int)SendMessageW(s->list, LVM_GETHOTITEM, 0, 0), conAskAddString);
      return 0;
    case WM_COMMAND:
      if (!s->ofn) return 0;
      if (LOWORD(wParam) == CMD_BACK || LOWORD(wParam) == CMD_CLOSE) go_back(h, s);
      else if (LOWORD(wParam) == CMD_MARK) toggle_mark(h, s);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: return s->ofn ? key(h, s, msg, wParam, lParam) : 0;
    case WM_PAINT: ctrl_paint_background(h, GetInstanceHandle(), conBackground, true); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETCTRLIMAGES: return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

}  // namespace

// The handle is tested first, so a dialog already closed gives null and its window data is not
// read.
MediaState* media_state(HWND dialog) { return IsWindow(dialog) ? ctrl_state<MediaState>(dialog) : nullptr; }

int OpenMedia(OPENFILENAMEW* record) {
  if (!record) return 0;
  HINSTANCE inst = GetInstanceHandle();
  HWND h = ctrl_create_dialog(u"OpenMedia", media_WndProc, 8, 0, GWL_USERDATA);
  if (!h) return 0;
  MediaState* s = ctrl_state<MediaState>(h);
  // The caller keeps ownership, and the record and its buffers must stay valid until the loop
  // below returns.
  s->ofn = record;
  s->list = ctrl_create_child(h, u"SysListView32", u"file list", 0x50000003, {180, 46, 770, 418}, 1, inst);
  s->toolbar = ctrl_create_child(h, u"ToolbarWindow32", u"file tool", 0x50000000, {0, 0, 140, 480}, 2, inst);
  const int images[2] = {1993, 1992}, commands[2] = {CMD_BACK, CMD_CLOSE};
  ctrl_toolbar_buttons(s->toolbar, images, commands, 2);
  ctrl_toolbar_layout(s->toolbar, inst, 180, 109, {40, 0, 113, 165}, {15, 337, 140, 462});
  // Needs the list window made above, and runs before the window is shown.
  media_fill(h);
  ShowWindow(h, SW_SHOW);
  SetFocus(h);
  UpdateWindow(h);
  InvalidateRect(s->toolbar, nullptr, FALSE);
  return sysDialogMessageCircle(h);
}
