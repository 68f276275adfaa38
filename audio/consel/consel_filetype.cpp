// The lookup of a file's type by its extension.
#include "consel_filetype.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "consel_debug.h"
#include "consel_string.h"

namespace {

// Finds a file's type by walking back from the end of its name to the last dot and upper-casing
// what follows. That text is compared with the slots of the type table in order. One template
// serves 8-bit and UTF-16 names, and the entry point picks the table of the matching width.
constexpr int conMaxSlots = 128;  // a table without its end slot is walked no further

template <class C>
unsigned unit(C c) {
  // Plain char may be signed: byte 0xE9 must become 233, not a huge value from sign extension.
  return (std::make_unsigned_t<C>)c;
}

unsigned upper(unsigned c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

template <class C, size_t N>
int gettype(const C* name, int units, const std::array<std::array<C, 4>, N>& table) {
  int dot = -1;
  // Stopping five units from the end keeps n at 4 or less, so ext cannot overflow.
  for (int i = units - 1; i >= 0 && i >= units - 5; --i)
    if (name[i] == (C)'.') {
      dot = i;
      break;
    }
  int n = dot < 0 ? 0 : units - dot - 1;
  if (n < 1) return -1;
  C ext[4];
  for (int c = 0; c < n; ++c) ext[c] = (C)upper(unit(name[dot + 1 + c]));
  for (size_t s = 0; s < N && s < (size_t)conMaxSlots; ++s) {
    if (table[s][0] == 0) return FILETYPE_UNKNOWN;
    // Only n characters are compared, so a shorter extension takes the first slot it begins: "mp"
    // gives 0, the slot of MP3.
    if (std::equal(ext, ext + n, table[s].begin())) return (int)s;
  }
  xobj_debug_linux_tryerr("CONSEL_FILETYPE_GETTYPE:DATA_TYPE_STR format error\n");
  return FILETYPE_UNKNOWN;
}

}  // namespace

int consel_filetype_gettype(const void* name, int length, int wide) {
  if (!name) return -1;
  if (wide) {
    const auto* w = static_cast<const char16_t*>(name);
    return gettype(w, (length < 1 ? consel_uni_strlen(w) : length) / 2, file_ext_type_uni);
  }
  const auto* a = static_cast<const char*>(name);
  return gettype(a, length < 1 ? (int)strlen(a) : length, file_ext_type_asc);
}
