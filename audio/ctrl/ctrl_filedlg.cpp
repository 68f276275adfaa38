// The file browser window "GetFileName": a list of the current folder on the right, back and
// close buttons on the left; a folder row is entered, a file row is the choice.
#include "ctrl_filedlg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ctrl_framework.h"

namespace {

// Runs a full-screen file browser and writes the choice into the caller's OPENFILENAMEW.
// GetFileName opens the window through dlg_open, which fills the FileDlgState kept at window long
// 0; its folder drives dlgGetFileNameFillList. Clicks reach dlg_tap through WM_NOTIFY: a folder
// lengthens the path and is listed, a file goes to filedlg_write_result. Without a hook
// GetFileName stays in a message loop until the dialog ends; with one it returns at once, so the
// caller's record must outlive the window.
struct FileDlgState {
  WCHAR folder[FILEDLG_FOLDER_MAX];  // always ends with a backslash
  HWND list;
  HWND toolbar;
  OPENFILENAMEW* ofn;
  bool hooked;  // modeless: the hook hears of the choices, the program's loop runs the dialog
};

constexpr LPCWSTR contcZarExplorerFileSpec = u"*.*";
constexpr LPCWSTR contcZarMusicFileSpec = u"*.mp3;*.wma";
constexpr LPCWSTR contcZarVideoFileSpec = u"*.avi;*.wmv;*.rmvb;*.rm";
constexpr LPCWSTR contcZarPhotoFileSpec = u"*.jpg;*.gif;*.bmp";
constexpr UINT conFolderIcon = 1974, conOtherIcon = 1979;
struct FileIcon {
  LPCWSTR spec;
  UINT image;
};
constexpr FileIcon conFileIcons[] = {
    {contcZarMusicFileSpec, 1977}, {contcZarVideoFileSpec, 1980}, {contcZarPhotoFileSpec, 1978}};
constexpr UINT conBackground = 1966;
enum : UINT { CMD_BACK = 1, CMD_CLOSE = 3 };
// Keys handed on to the list. 27 and 178 must stay out of this table: dlg_WndProc tests it first,
// and they would no longer go back.
constexpr UINT conDlgKeys[] = {18, 38, 40, 176, 177, 179, 180, 250};

FileDlgState* dlg_state(HWND hwnd) { return reinterpret_cast<FileDlgState*>(GetWindowLongW(hwnd, 0)); }

UINT file_icon(LPCWSTR name) {
  for (const FileIcon& f : conFileIcons)
    if (PathMatchSpecExW(name, f.spec, 0) == S_OK) return f.image;
  return conOtherIcon;
}

void dlgGetFileNameFillList(FileDlgState* s) {
  // Emptied before the search, so a folder that cannot be read shows no rows instead of those of
  // the previous one.
  SendMessageW(s->list, LVM_DELETEALLITEMS, 0, 0);
  // The folder holds at most 779 units before its NUL; with the three of the search spec and a NUL
  // that makes 783 of the 784 here.
  WCHAR pattern[FILEDLG_FOLDER_MAX + 4];
  lstrcpyW(pattern, s->folder);
  lstrcatW(pattern, contcZarExplorerFileSpec);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(pattern, &fd);
  if (find == INVALID_HANDLE_VALUE) {
    printf("%s(%d) : error : ", "dlgGetFileNameFillList", __LINE__);
    printf("FindFirstFile \n");
    InvalidateRect(s->list, nullptr, FALSE);
    return;
  }
  LPCWSTR filter = s->ofn->lpstrFilter ? s->ofn->lpstrFilter : contcZarExplorerFileSpec;
  int count = 0;
  do {
    DWORD attr = fd.dwFileAttributes;
    if (attr & FILE_ATTRIBUTE_HIDDEN) continue;
    UINT image;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) {
      if (!lstrcmpW(fd.cFileName, u".") || !lstrcmpW(fd.cFileName, u"..")) continue;
      image = conFolderIcon;
    } else {
      // The filter is for files; folders are listed whatever it says, or the files below them
      // could not be reached.
      if (PathMatchSpecExW(fd.cFileName, filter, 0) != S_OK) continue;
      image = file_icon(fd.cFileName);
    }
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = count++;
    it.pszText = fd.cFileName;
    it.iImage = (int)image;
    // read_row gives the attributes back, so dlg_tap can tell a folder from a file without asking
    // the disk again.
    it.lParam = (LPARAM)attr;
    SendMessageW(s->list, LVM_INSERTITEMW, 0, (LPARAM)&it);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  InvalidateRect(s->list, nullptr, FALSE);
}

struct Row {
  WCHAR text[FILEDLG_FOLDER_MAX];
  LPARAM attr;
};

bool read_row(HWND list, int index, Row* row) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = index;
  it.pszText = row->text;
  it.cchTextMax = FILEDLG_FOLDER_MAX;
  row->text[0] = 0;
  if (!SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)&it)) return false;
  row->attr = it.lParam;
  return true;
}

// The chosen row and, with several files, every row of the folder in list order.
int dlgGetFileNameFillFileName(FileDlgState* s, int chosen) {
  bool several = s->ofn->Flags & OFN_ALLOWMULTISELECT;
  int count = several ? (int)SendMessageW(s->list, LVM_GETITEMCOUNT, 0, 0) : 1;
  // Sized once and not grown, because names keeps pointers into the text of these rows.
  std::vector<Row> rows(count);
  std::vector<FileDlgName> names;
  for (int k = 0; k < count; ++k) {
    // Rotates the list to begin at the choice: with 5 rows and row 2 chosen the order is 2, 3, 4,
    // 0, 1. The choice is thus entry 0, the index passed on below.
    int index = several ? (chosen + k) % count : chosen;
    if (!read_row(s->list, index, &rows[k])) {
      printf("%s(%d) : error : ", "dlgGetFileNameFillFileName", __LINE__);
      printf("SendMessage LVM_GETITEM \n");
      break;
    }
    names.push_back({rows[k].text, (rows[k].attr & FILE_ATTRIBUTE_DIRECTORY) != 0});
  }
  if (names.empty()) return 0;
  return filedlg_write_result(s->ofn->lpstrFile, s->ofn->nMaxFile, several, s->folder, names.data(),
                              (int)names.size(), 0);
}

void dlg_leave(HWND hwnd, int code) { ctrl_end_dialog(hwnd, code); }

void dlg_tap(HWND hwnd, FileDlgState* s, int index) {
  Row row;
  if (!read_row(s->list, index, &row)) return;
  if (row.attr & FILE_ATTRIBUTE_DIRECTORY) {
    // Names from removable disks are not bounded: a folder that would not fit is not entered.
    if (lstrlenW(s->folder) + lstrlenW(row.text) + 2 > FILEDLG_FOLDER_MAX) return;
    lstrcatW(s->folder, row.text);
    lstrcatW(s->folder, u"\\");
    dlgGetFileNameFillList(s);
    return;
  }
  int written = dlgGetFileNameFillFileName(s, index);
  if (s->hooked) {
    if (!written) return;
    s->ofn->nFileIndex = 0;
    // If the hook destroys the dialog, WM_DESTROY frees s, so nothing after this call may touch s.
    s->ofn->lpfnHook(hwnd, WM_OFNFILESCHOSEN);
    return;
  }
  if (!written) {
    dlg_leave(hwnd, 0);
    return;
  }
  // WM_CLOSE goes to DefWindowProcW, which destroys the window. The queue delivers it before the
  // quit message, whose code 1 marks a choice where dlg_leave gives 0 for a cancel.
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  PostQuitMessage(1);
}

void dlg_back(HWND hwnd, FileDlgState* s) {
  if (lstrcmpiW(s->folder + 1, u":\\") == 0) {
    dlg_leave(hwnd, 0);
    return;
  }
  int len = lstrlenW(s->folder) - 1;  // the trailing backslash stays
  while (len > 0 && s->folder[len - 1] != u'\\') --len;
  if (len <= 0) {
    dlg_leave(hwnd, 0);
    return;
  }
  s->folder[len] = 0;
  dlgGetFileNameFillList(s);
}

bool dlg_key(UINT key) {
  for (UINT k : conDlgKeys)
    if (k == key) return true;
  return false;
}

LRESULT dlg_WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDlgState* s = dlg_state(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto* n = static_cast<FileDlgState*>(calloc(1, sizeof(FileDlgState)));
      if (!n) return -1;
      // The block is zeroed, so ofn is null until dlg_open sets it; the handlers test it to ignore
      // messages that come earlier.
      SetWindowLongW(hwnd, 0, (LONG_PTR)n);
      return 0;
    }
    case WM_DESTROY:
      free(s);
      SetWindowLongW(hwnd, 0, 0);
      return 0;
    case WM_PAINT:
      ctrl_paint_background(hwnd, GetInstanceHandle(), conBackground, false);
      return 0;
    case WM_NOTIFY: {
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
      if (s && s->ofn && h->idFrom == 1 && h->code == NM_CLICK) {
        int row = reinterpret_cast<const NMITEMACTIVATE*>(h)->iItem;
        if (row >= 0) dlg_tap(hwnd, s, row);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!s || !s->ofn) return 0;
      // 27 and 178 act on release alone, so a held key goes back once.
      if (dlg_key((UINT)wParam)) SendMessageW(s->list, msg, wParam, lParam);
      else if (msg == WM_KEYUP && (wParam == 27 || wParam == 178)) dlg_back(hwnd, s);
      return 0;
    case WM_COMMAND:
      if (!s || !s->ofn) return 0;
      if (LOWORD(wParam) == CMD_BACK) dlg_back(hwnd, s);
      else if (LOWORD(wParam) == CMD_CLOSE) dlg_leave(hwnd, 0);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETCTRLIMAGES:
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Creates and lists the dialog; 0 when the window cannot be made.
HWND dlg_open(OPENFILENAMEW* ofn, bool hooked) {
  HINSTANCE inst = GetInstanceHandle();
  HWND hwnd = ctrl_create_dialog(u"GetFileName", dlg_WndProc, 8, ofn->hwndOwner, 0);
  if (!hwnd) {
    printf("%s(%d) : error : ", "GetFileName", __LINE__);
    printf("Create window failed!\n");
    return 0;
  }
  FileDlgState* s = dlg_state(hwnd);
  s->ofn = ofn;
  s->hooked = hooked;
  // The rectangle holds edges, not sizes: 180 to 770 by 56 to 428 gives 590 by 372. WM_NOTIFY
  // checks for the child id 1.
  s->list = ctrl_create_child(hwnd, u"SysListView32", u"file list", 0x50000003, {180, 56, 770, 428}, 1, inst);
  s->toolbar = ctrl_create_child(hwnd, u"ToolbarWindow32", u"file tool", 0x50000000, {0, 0, 180, 480}, 2, inst);
  const int images[2] = {1993, 1992}, commands[2] = {CMD_BACK, CMD_CLOSE};
  ctrl_toolbar_buttons(s->toolbar, images, commands, 2);
  // The hit areas come to 73 by 165 and 125 by 125, the sizes conFileDlgPictures lists for these
  // buttons; change them together.
  ctrl_toolbar_layout(s->toolbar, inst, 180, 160, {50, 0, 123, 165}, {15, 337, 140, 462});

  LPCWSTR start = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"D:\\";
  // Copies at most 778 units and the NUL, which leaves room within 780 for the backslash that may
  // be added.
  lstrcpynW(s->folder, start, FILEDLG_FOLDER_MAX - 1);
  int len = lstrlenW(s->folder);
  if (len == 0 || s->folder[len - 1] != u'\\') lstrcatW(s->folder, u"\\");
  dlgGetFileNameFillList(s);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  UpdateWindow(hwnd);
  return hwnd;
}

}  // namespace

int GetFileName(OPENFILENAMEW* ofn) {
  if (!ofn) return 0;
  bool hooked = (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook;
  HWND hwnd = dlg_open(ofn, hooked);
  if (!hwnd) return 0;
  if (hooked) {
    // The window is already shown and listed here. The 1 returned means opened, not chosen; a
    // choice comes later as WM_OFNFILESCHOSEN.
    ofn->lpfnHook(hwnd, WM_INITDIALOG);
    return 1;
  }
  return sysDialogMessageCircle(hwnd);
}

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return GetFileName(ofn); }
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return GetFileName(ofn); }

void SetGetFileNameDlgCurrentFileName(HWND dialog, LPCWSTR name) {
  WCHAR cls[16];
  // The class test must come before dlg_state: window long 0 of another class is not a
  // FileDlgState pointer.
  if (!name || !IsWindow(dialog) || !GetClassNameW(dialog, cls, 16) || lstrcmpiW(cls, u"GetFileName")) return;
  FileDlgState* s = dlg_state(dialog);
  if (!s || !s->list) return;
  int count = (int)SendMessageW(s->list, LVM_GETITEMCOUNT, 0, 0);
  Row row;
  for (int i = 0; i < count; ++i) {
    if (read_row(s->list, i, &row) && lstrcmpiW(row.text, name) == 0) {
      SendMessageW(s->list, LVM_SETHOTITEM, i, 0);
      InvalidateRect(s->list, nullptr, FALSE);
      return;
    }
  }
}
