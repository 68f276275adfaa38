// The failure knobs of the wide file functions (zarnof_file_fault.h).
#include "zarnof_file_fault.h"

#include <cstring>
#include <string>

#include "board/board_knob.h"
#include "zarnof_state.h"
#include "zarnof_text.h"

namespace {

// The last component of a wide path, trailing separators aside, as UTF-8.
std::string last_component(LPCWSTR path, std::string* whole) {
  // A null path is treated as empty. Its name is then empty too and matches no knob, since listed
  // skips empty words.
  std::u16string p(path ? path : u"");
  while (!p.empty() && (p.back() == u'\\' || p.back() == u'/')) p.pop_back();
  size_t cut = p.find_last_of(u"\\/");
  *whole = zar_utf16_to_8(p.data(), p.size());
  std::u16string name = cut == std::u16string::npos ? p : p.substr(cut + 1);
  return zar_utf16_to_8(name.data(), name.size());
}

// Only ASCII letters are folded. Bytes of multi-byte UTF-8 characters lie above 'Z' or are
// negative, so they pass unchanged and must match exactly.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  return s;
}

// Whether the word list knob holds the path's name or the whole path, without regard to case.
bool listed(const char* knob, LPCWSTR path) {
  char value[1024];
  if (!board_knob_get("zarnof", knob, value, sizeof value)) return false;
  std::string whole;
  std::string name = lower(last_component(path, &whole));
  whole = lower(whole);
  std::string list = lower(value);
  // Words end at a space or a comma, so a file name that contains either can never match.
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find_first_of(" ,", at);
    if (end == std::string::npos) end = list.size();
    std::string word = list.substr(at, end - at);
    if (!word.empty() && (word == name || word == whole)) return true;
    at = end + 1;
  }
  return false;
}

zar_file_fault fault(const char* fail_knob, const char* short_knob) {
  zar_file_fault f;
  // The failing knob wins: when it holds 0 or more, the short knob is not read.
  long n = zar_knob(fail_knob, -1);
  if (n >= 0) {
    f.limit = n;
    f.fails = true;
    return f;
  }
  n = zar_knob(short_knob, -1);
  if (n >= 0) f.limit = n;
  return f;
}

}  // namespace

bool zar_file_create_refused(LPCWSTR path) { return listed("create_fail", path); }

bool zar_file_find_refused(LPCWSTR folder) { return listed("find_fail", folder); }

zar_file_faults zar_file_faults_for(LPCWSTR path) {
  zar_file_faults f;
  char files[8];
  // Without fault_files the counted knobs apply to every path; with it, a path not listed keeps
  // both limits at -1, which means no fault.
  if (board_knob_get("zarnof", "fault_files", files, sizeof files) && !listed("fault_files", path)) return f;
  f.read = fault("read_fail_after", "read_short_after");
  f.write = fault("write_fail_after", "write_short_after");
  return f;
}

uint32_t zar_file_fault_allow(const zar_file_fault& f, uint64_t done, uint32_t size, bool* fail) {
  *fail = false;
  // A transfer that ends exactly on the limit is still whole. With limit 100, done 90 and size 20,
  // 110 passes the limit, so 10 bytes are allowed and fail takes f.fails.
  if (f.limit < 0 || done + size <= (uint64_t)f.limit) return size;
  uint64_t left = done >= (uint64_t)f.limit ? 0 : (uint64_t)f.limit - done;
  *fail = f.fails;
  return (uint32_t)left;
}
