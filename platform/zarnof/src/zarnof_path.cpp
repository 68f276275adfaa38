// Virtual drive paths and their actual form on the device's file systems.
#include "zarnof/zarnof_path.h"

#include <cstring>
#include <string>
#include <vector>

#include "zarnof_text.h"

namespace {

// Maps paths between drive letters and mount folders by text alone, without asking the file
// system. zar_path_actual is the centre: it accepts either form, finds the drive in conDrives,
// resolves the parts and writes a normal actual path. The virtual-to-actual calls wrap it, and
// PathActualToVirtualA runs its input through it before swapping the root for a letter.
struct Drive {
  char letter;
  const char* root;  // actual path of the drive, without the trailing slash
};
constexpr Drive conDrives[] = {{'C', "/nand1"}, {'D', "/nand2"}, {'E', "/mnt/SD"}, {'F', "/mnt/OTG"}};

bool put(const std::string& s, char* out, size_t size) {
  if (!out || size == 0) return false;
  // The terminating zero needs room too. A result that does not fit leaves an empty string, not a
  // cut path that would name something else.
  if (s.size() + 1 > size) {
    out[0] = 0;
    return false;
  }
  memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

bool zar_path_actual(const char* in, char* out, size_t size) {
  if (!in || !out || size == 0) return false;
  // The input must not share memory with out, which is emptied before in is read.
  out[0] = 0;
  const Drive* drive = nullptr;
  std::string rest;
  // "D:" and "D:\a" are accepted, but "D:a" is not, as there is no current folder per drive to
  // resolve it against.
  if (in[0] && in[1] == ':' && (in[2] == '\\' || in[2] == '/' || in[2] == 0)) {
    // Clearing this bit makes a lower case letter upper case: 'd' (0x64) becomes 'D' (0x44).
    char l = (char)(in[0] & ~0x20);
    for (auto& d : conDrives)
      if (d.letter == l) drive = &d;
    rest = in + 2;
  } else if (in[0] == '/') {
    for (auto& d : conDrives) {
      size_t n = strlen(d.root);
      // The root must end at a separator or at the end of the path, or "/nand10/a" would pass for
      // drive C.
      if (strncmp(in, d.root, n) == 0 && (in[n] == '/' || in[n] == 0)) {
        drive = &d;
        rest = in + n;
      }
    }
  }
  if (!drive) return false;
  // Resolve "." and ".." by parts; climbing above the drive's root fails.
  std::vector<std::string> parts;
  size_t i = 0;
  // For "D:\a\..\b.txt" the parts are "", "a", ".." and "b.txt", which leaves "/nand2/b.txt".
  // Empty parts drop out, so doubled separators collapse.
  while (i <= rest.size()) {
    size_t j = rest.find_first_of("\\/", i);
    if (j == std::string::npos) j = rest.size();
    std::string part = rest.substr(i, j - i);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result = drive->root;
  for (auto& p : parts) result += "/" + p;
  // A trailing separator is kept: it names a folder ("D:\" -> "/nand2/").
  char last = rest.empty() ? '\\' : rest.back();
  if ((last == '\\' || last == '/') ) result += "/";
  return put(result, out, size);
}

// The sign is tested before the cast, which would turn a negative size into a huge one.
BOOL PathVirtualToActualA(LPCSTR virt, char* out, int size) {
  return size > 0 && zar_path_actual(virt, out, (size_t)size) ? TRUE : FALSE;
}

BOOL PathVirtualToActual(LPCWSTR virt, char* out, int size) {
  if (!virt || size <= 0) return FALSE;
  std::string s = zar_utf16_to_8(virt, zar_wlen(virt));
  return zar_path_actual(s.c_str(), out, (size_t)size) ? TRUE : FALSE;
}

BOOL PathVirtualToActual2(LPCWSTR virt, char* out, int size) { return PathVirtualToActual(virt, out, size); }

BOOL PathActualToVirtualA(LPCSTR actual, char* out, int size) {
  if (!out || size <= 0) return FALSE;
  char norm[4096];
  if (!zar_path_actual(actual, norm, sizeof norm)) {
    out[0] = 0;
    return FALSE;
  }
  for (auto& d : conDrives) {
    size_t n = strlen(d.root);
    if (strncmp(norm, d.root, n) != 0 || (norm[n] != '/' && norm[n] != 0)) continue;
    std::string v{d.letter, ':', '\\'};
    // The separator after the root is skipped because v already ends in one: "/nand2/a/b.txt"
    // becomes "D:\a\b.txt". A bare root, as left by "/nand2/a/..", gives "D:\".
    for (const char* p = norm[n] ? norm + n + 1 : norm + n; *p; ++p) v.push_back(*p == '/' ? '\\' : *p);
    return put(v, out, (size_t)size) ? TRUE : FALSE;
  }
  out[0] = 0;
  return FALSE;
}
