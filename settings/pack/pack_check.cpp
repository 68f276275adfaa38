/*
 * Decides whether a pack may be used and turns its entry table into a list of classified items.
 * pack_check goes from the file's size to its magic, digest, table and records, and each step
 * relies on the bounds the earlier ones set. Names go through pack_name_check, which can also be
 * called alone. Every failure goes through fail, which words the reason and gives the false that
 * the caller returns. Reads seek to their own offset, so no step depends on where the last one
 * left the file.
 */
#include "pack_check.h"

#include <sys/types.h>

#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "md5.h"

namespace {

// Names must be in lower case here, as starts_with lowers only the pack's letters.
constexpr struct {
  const char* name;
  PackKind kind;
} conRomImages[] = {{"tcboot.rom", PACK_ROM_BOOT}, {"linux.rom", PACK_ROM_KERNEL}, {"ramdisk.rom", PACK_ROM_RAMDISK}};

// Changes ASCII letters only; other units pass unchanged, whatever the locale.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c; }

// Whether the units begin with the ASCII text, letters compared without case.
bool starts_with(const char16_t* s, size_t count, const char* text) {
  size_t n = strlen(text);
  if (count < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(s[i]) != (char16_t)text[i]) return false;
  return true;
}

// The attribute lets the compiler check the arguments against the format; fmt is parameter 2 and
// its values begin at 3.
bool fail(std::string* why, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool fail(std::string* why, const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  // A reason longer than 255 characters is cut, not overrun.
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  *why = line;
  return false;
}

bool read_at(FILE* f, uint64_t offset, void* out, size_t n) {
  return fseeko(f, (off_t)offset, SEEK_SET) == 0 && fread(out, 1, n, f) == n;
}

// Every part between separators ('\' or '/') is a real name.
bool path_ok(const char16_t* s, size_t count) {
  size_t start = 0;
  // Runs one step past the last unit so that the final part is checked like the others. For "a\"
  // the part "a" passes, then the empty part after the separator is refused; an empty path fails
  // the same way.
  for (size_t i = 0; i <= count; ++i) {
    if (i < count && s[i] != u'\\' && s[i] != u'/') {
      if (s[i] == u':' || s[i] == 0) return false;
      continue;
    }
    size_t n = i - start;
    // Only a part that is exactly "." or ".." is refused here, so "a\..\b" fails while "..a"
    // passes.
    if (n == 0 || (n == 1 && s[start] == u'.') || (n == 2 && s[start] == u'.' && s[start + 1] == u'.')) return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

// PACK_APP is not in the table and gives an empty string.
const char* pack_rom_name(PackKind kind) {
  for (const auto& r : conRomImages)
    if (r.kind == kind) return r.name;
  return "";
}

// Sets kind and path only on success and leaves the item's entry alone. The path loses its
// four-unit prefix but keeps the letter case stored in the pack.
bool pack_name_check(const char16_t* name, size_t count, PackItem* item, std::string* why) {
  if (starts_with(name, count, "app\\")) {
    if (!path_ok(name + 4, count - 4)) return fail(why, "file name leaves the system drive");
    item->kind = PACK_APP;
    item->path.assign(name + 4, count - 4);
    return true;
  }
  if (starts_with(name, count, "rom\\")) {
    for (const auto& r : conRomImages) {
      // Equal length turns the prefix comparison into a whole match, so "linux.rom.bak" is not
      // taken for the kernel.
      if (count - 4 == strlen(r.name) && starts_with(name + 4, count - 4, r.name)) {
        item->kind = r.kind;
        item->path.assign(name + 4, count - 4);
        return true;
      }
    }
    return fail(why, "unknow rom file");
  }
  return fail(why, "Unknow file dest path");
}

bool pack_digest_ok(FILE* file, uint64_t size) {
  // Keeps the subtraction below from wrapping on a short file.
  if (size < PACK_MIN_BYTES) return false;
  PackDigest stored, computed;
  // MDFile reads from the current position, so the file has to be rewound after the stored digest
  // is read.
  if (!read_at(file, size - sizeof stored, &stored, sizeof stored) || fseeko(file, 0, SEEK_SET) != 0) return false;
  return MDFile(file, size - sizeof stored, computed.md5) && memcmp(stored.md5, computed.md5, sizeof stored.md5) == 0;
}

bool pack_check(FILE* file, PackContents* out, std::string* why) {
  // Items of an earlier check must not survive. A failure further on can leave the entries
  // accepted so far, so the list counts only when the result is true.
  out->items.clear();
  if (fseeko(file, 0, SEEK_END) != 0) return fail(why, "cannot read the pack");
  off_t end = ftello(file);
  if (end < 0) return fail(why, "cannot read the pack");
  out->size = (uint64_t)end;
  if (out->size < PACK_MIN_BYTES) return fail(why, "pack of %" PRIu64 " bytes is too short", out->size);
  if (!read_at(file, 0, &out->header, sizeof out->header)) return fail(why, "cannot read the header");
  if (memcmp(out->header.magic, conPackMagic, sizeof conPackMagic) != 0) return fail(why, "no PACK magic");
  if (!pack_digest_ok(file, out->size)) return fail(why, "MD5 digest does not match");
  const uint64_t body = out->size - PACK_DIGEST_BYTES;
  // Worked in 64 bits, so a large count cannot wrap. One entry gives 80 + 12 = 92; no entries give
  // 80, which the smallest pack of 96 bytes just fits.
  const uint64_t table_end = sizeof(PackHeader) + uint64_t{out->header.count} * sizeof(PackEntry);
  if (table_end > body) return fail(why, "%u entries run past the file", out->header.count);
  // Allocated only after the bound above, so the table never takes more memory than the file has
  // bytes.
  std::vector<PackEntry> table(out->header.count);
  if (!table.empty() && !read_at(file, sizeof(PackHeader), table.data(), table.size() * sizeof(PackEntry)))
    return fail(why, "cannot read the entry table");
  std::vector<uint8_t> raw;
  std::u16string name;
  for (size_t i = 0; i < table.size(); ++i) {
    const PackEntry& e = table[i];
    // A record must start at or after the table's end and stop before the digest; ending exactly
    // at body is allowed. The first sum term is widened so that three 32-bit values cannot
    // overflow.
    if (e.offset < table_end || uint64_t{e.offset} + e.name_length + e.data_length > body)
      return fail(why, "entry %zu: record outside the file", i);
    if (e.name_length == 0 || e.name_length > PACK_NAME_MAX_BYTES)
      return fail(why, "entry %zu: name of %u bytes", i, e.name_length);
    raw.resize(e.name_length);
    if (!read_at(file, e.offset, raw.data(), raw.size())) return fail(why, "entry %zu: cannot read the name", i);
    name.resize(e.name_length / 2);  // an odd last byte is dropped
    // The units are stored low byte first, whatever the host's order. A one-byte name leaves no
    // units and is refused below for lacking a prefix.
    for (size_t u = 0; u < name.size(); ++u) name[u] = (char16_t)(raw[2 * u] | raw[2 * u + 1] << 8);
    // PACK_APP only fills the field until pack_name_check sets the real kind.
    PackItem item{e, PACK_APP, {}};
    std::string fault;
    if (!pack_name_check(name.data(), name.size(), &item, &fault)) return fail(why, "entry %zu: %s", i, fault.c_str());
    out->items.push_back(std::move(item));
  }
  return true;
}
