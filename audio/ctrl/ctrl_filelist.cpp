// The file dialog's result list, and the same result for a file named on a command line.
#include <cstdio>
#include <string>
#include <vector>

#include "ctrl_filedlg.h"

// Builds the caller's file buffer, either as one path or as a run of full paths closed by an empty
// string. The file dialog passes its list rows to filedlg_write_result; GetOpenFileNameByFilePath
// makes the same kind of rows from a given path, with the flag for several files also from a
// search of its folder, and then calls it too.
int filedlg_write_result(LPWSTR buffer, size_t size, bool several, LPCWSTR folder, const FileDlgName* rows,
                         int count, int chosen) {
  if (!buffer || chosen < 0 || chosen >= count) return 0;
  size_t flen = (size_t)lstrlenW(folder);
  // The chosen path comes first: without room for it the caller's buffer stays as it was.
  size_t first = flen + (size_t)lstrlenW(rows[chosen].name) + 1;
  if (first + (several ? 1 : 0) > size) return 0;
  if (!several) {
    lstrcpyW(buffer, folder);
    lstrcatW(buffer, rows[chosen].name);
    return 1;
  }
  size_t pos = 0;
  for (int k = 0; k < count; ++k) {
    const FileDlgName& r = rows[(chosen + k) % count];
    if (r.folder) continue;
    size_t need = flen + (size_t)lstrlenW(r.name) + 1;
    // Skips instead of stopping, since a shorter name further on may still fit.
    if (pos + need + 1 > size) continue;
    lstrcpyW(buffer + pos, folder);
    lstrcpyW(buffer + pos + flen, r.name);
    pos += need;
    // Closes the list after each entry; the next one overwrites this mark.
    buffer[pos] = 0;
  }
  return 1;
}

BOOL GetOpenFileNameByFilePath(LPCWSTR cmdline, OPENFILENAMEW* ofn, DWORD size, LPOFNHOOKPROC) {
  if (!cmdline || !ofn || !ofn->lpstrFile) return FALSE;
  std::u16string path(cmdline);
  size_t begin = path.find_first_not_of(u' ');
  if (begin == std::u16string::npos) return FALSE;
  path = path.substr(begin, path.find_last_not_of(u' ') - begin + 1);
  DWORD attr = GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  if (!size) size = ofn->nMaxFile;

  size_t cut = path.find_last_of(u"\\/");
  std::u16string folder = cut == std::u16string::npos ? u"" : path.substr(0, cut + 1);
  std::u16string name = path.substr(folder.size());
  std::vector<std::u16string> names;
  int chosen = -1;
  if (ofn->Flags & OFN_ALLOWMULTISELECT) {
    LPCWSTR filter = ofn->lpstrFilter ? ofn->lpstrFilter : u"*.*";
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + u"*.*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY)) continue;
        bool is_chosen = chosen < 0 && lstrcmpiW(fd.cFileName, name.c_str()) == 0;
        // The named file is kept even when the filter would reject it.
        if (!is_chosen && PathMatchSpecExW(fd.cFileName, filter, 0) != S_OK) continue;
        if (is_chosen) chosen = (int)names.size();
        names.emplace_back(fd.cFileName);
      } while (FindNextFileW(find, &fd));
      FindClose(find);
    }
  }
  // Reached without the flag for several files, or when the search did not list the named file,
  // such as a hidden one.
  if (chosen < 0) {
    names.insert(names.begin(), name);
    chosen = 0;
  }
  // Filled after names is complete, because growing names could move the strings these pointers
  // refer to.
  std::vector<FileDlgName> rows;
  for (const auto& n : names) rows.push_back({n.c_str(), false});
  if (!filedlg_write_result(ofn->lpstrFile, size, ofn->Flags & OFN_ALLOWMULTISELECT, folder.c_str(), rows.data(),
                            (int)rows.size(), chosen))
    return FALSE;
  ofn->nFileIndex = 0;
  return TRUE;
}
