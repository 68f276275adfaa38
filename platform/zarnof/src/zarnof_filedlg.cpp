// The players' file functions. GetOpenFileNameByFilePath lists a named file and its sister
// files. GetOpenFileNameW stands in for the browser dialog until it lands: a hidden dialog
// window that calls the hook as the dialog does and "chooses" the virtual path written in the
// device root's board/zarnof.filedlg (nothing when absent), then stays until WM_CLOSE.
#include "zarnof/zarnof_filedlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_string.h"
#include "zarnof/zarnof_window.h"
#include "zarnof_state.h"
#include "zarnof_text.h"

namespace {

constexpr char16_t conDialogClass[] = u"ZarFileDlg";
constexpr char16_t conDialogTitle[] = u"Open";
constexpr int conChosenLine = 1024;

// The files of path's folder that match the filter, in name order, starting at path's own
// entry and wrapping round; empty when path names no such file.
std::vector<std::u16string> sister_files(const std::u16string& path, LPCWSTR filter) {
  std::vector<std::u16string> names;
  size_t slash = path.find_last_of(u"\\/");
  std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
  std::u16string own = path.substr(folder.size());
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + u"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return {};
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (filter && PathMatchSpecExW(data.cFileName, filter, PMSF_MULTIPLE) != S_OK) continue;
    names.emplace_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
  });
  auto it = std::find_if(names.begin(), names.end(),
                         [&](const std::u16string& n) { return lstrcmpiW(n.c_str(), own.c_str()) == 0; });
  if (it == names.end()) return {};
  std::rotate(names.begin(), it, names.end());
  for (auto& n : names) n = folder + n;
  return names;
}

// The list into the record's buffer; FALSE (buffer left empty) when it does not fit.
BOOL write_list(const std::vector<std::u16string>& files, LPOPENFILENAMEW ofn, DWORD max) {
  if (!ofn->lpstrFile || max == 0 || files.empty()) return FALSE;
  ofn->lpstrFile[0] = 0;
  size_t need = 1;
  for (auto& f : files) need += f.size() + 1;
  if (need > max) return FALSE;
  LPWSTR out = ofn->lpstrFile;
  for (auto& f : files) {
    std::copy(f.begin(), f.end(), out);
    out += f.size();
    *out++ = 0;
  }
  *out = 0;
  ofn->nFileIndex = 0;
  return TRUE;
}

std::u16string widen(LPCSTR text) { return zar_utf8_to_16(text, strlen(text)); }

LRESULT dialog_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::u16string chosen_path() {
  char file[512];
  if (zar_root_file("board/zarnof.filedlg", file, sizeof file) < 0) return {};
  FILE* f = fopen(file, "r");
  if (!f) return {};
  char line[conChosenLine] = {0};
  if (!fgets(line, sizeof line, f)) line[0] = 0;
  fclose(f);
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return widen(s.c_str());
}

}  // namespace

BOOL GetOpenFileNameByFilePath(LPCSTR cmdline, LPOPENFILENAMEW ofn, DWORD max, LPOFNHOOKPROC) {
  if (!cmdline || !*cmdline || !ofn) return FALSE;
  std::u16string path = widen(cmdline);
  if (path.empty()) return FALSE;
  return write_list(sister_files(path, ofn->lpstrFilter), ofn, max);
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  if (!ofn) return FALSE;
  WNDCLASSW wc{};
  wc.lpfnWndProc = dialog_proc;
  wc.lpszClassName = conDialogClass;
  RegisterClassW(&wc);
  HWND dialog = CreateWindowExW(0, conDialogClass, conDialogTitle, WS_POPUP, 0, 0, 800, 480, ofn->hwndOwner, 0,
                                ofn->hInstance, nullptr);
  if (!dialog) return FALSE;
  LPOFNHOOKPROC hook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
  if (hook) hook(dialog, 272);
  BOOL chosen = FALSE;
  std::u16string path = chosen_path();
  if (!path.empty()) {
    std::vector<std::u16string> files =
        (ofn->Flags & OFN_ALLOWMULTISELECT) ? sister_files(path, ofn->lpstrFilter) : std::vector{path};
    chosen = write_list(files, ofn, ofn->nMaxFile);
    if (chosen && hook) hook(dialog, WM_OFNFILESCHOSEN);
  }
  sysDialogMessageCircle(dialog);
  DestroyWindow(dialog);
  return chosen;
}

BOOL SetGetFileNameDlgCurrentFileName(HWND dialog, LPCWSTR name) {
  if (!IsWindow(dialog) || !name) return FALSE;
  std::printf("file dialog: preselect %s\n", zar_utf16_to_8(name, zar_wlen(name)).c_str());
  return TRUE;
}
