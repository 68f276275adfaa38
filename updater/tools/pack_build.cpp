/*
 * Lays out a pack in memory as header, entry table, records (each a name followed by its data) and
 * an MD5 of all that precedes it, and makes ROM images whose header matches their contents. A
 * folder is walked into a sorted file list, which pack_build turns into bytes and pack_build_save
 * writes out. Faults go in before the digest is taken, so a spoilt pack still carries a matching
 * digest unless bad_digest is set.
 */
#include "pack_build.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "md5.h"
#include "updater_rom.h"
#include "zarnof/zarnof_codepage.h"

namespace {

void put(std::string& out, size_t at, const void* p, size_t n) { memcpy(&out[at], p, n); }

bool read_file(const std::string& path, std::string* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool walk(const std::string& dir, const std::string& prefix, std::vector<PackBuildFile>* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool ok = true;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string path = dir + "/" + n;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      // The recursive call stands before ok so that it runs even after an earlier failure. An
      // empty folder leaves no entry.
      ok = walk(path, prefix + n + "\\", out) && ok;
    } else {
      PackBuildFile f{pack_build_name(prefix + n), {}, {}};
      ok = read_file(path, &f.data) && ok;
      out->push_back(std::move(f));
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

std::u16string pack_build_name(const std::string& utf8) {
  // One unit per byte is always enough: UTF-8 takes one to three bytes for one UTF-16 unit and
  // four for two. The surplus is cut off below, and a failed conversion gives an empty name.
  std::u16string out(utf8.size(), u'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), (int)out.size());
  out.resize(n > 0 ? (size_t)n : 0);
  return out;
}

std::string pack_build(const std::vector<PackBuildFile>& files, uint16_t major, uint16_t minor,
                       const PackBuildFaults& faults) {
  PackHeader header{};
  memcpy(header.magic, faults.magic.data(), std::min<size_t>(4, faults.magic.size()));
  header.count = (uint32_t)files.size();
  header.major = major;
  header.minor = minor;
  std::vector<PackEntry> table;
  std::string records;
  uint64_t offset = sizeof header + files.size() * sizeof(PackEntry);
  for (const PackBuildFile& f : files) {
    std::string name = f.raw_name;
    if (name.empty())
      for (char16_t u : f.name) name += {(char)(u & 0xFF), (char)(u >> 8)};
    // The offset counts from the start of the pack and points at the name; the data follows after
    // name.size() bytes, two per UTF-16 unit unless raw_name is used.
    table.push_back({(uint32_t)(offset + records.size()), (uint32_t)name.size(), (uint32_t)f.data.size()});
    records += name + f.data;
  }
  if (faults.header) faults.header(header);
  if (faults.table) faults.table(table);
  std::string out(sizeof header + files.size() * sizeof(PackEntry), '\0');
  put(out, 0, &header, sizeof header);
  // The space is fixed by the number of files, since the offsets were computed from it. Entries
  // that a fault adds are dropped, and those it removes leave zeros.
  if (!table.empty()) put(out, sizeof header, table.data(), std::min(table.size(), files.size()) * sizeof(PackEntry));
  out += records;
  out.resize(out.size() - std::min<size_t>(faults.cut, out.size()));
  PackDigest digest;
  MDDataEx2(out.data(), out.size(), digest.md5);
  if (faults.bad_digest) digest.md5[0] ^= 0xFF;
  out.append(reinterpret_cast<const char*>(digest.md5), sizeof digest.md5);
  return out;
}

bool pack_build_folder(const std::string& folder, std::vector<PackBuildFile>* out) {
  out->clear();
  bool any = false;
  for (const char* part : {"app", "rom"}) {
    std::string dir = folder + "/" + part;
    struct stat st;
    // One of the two folders may be missing; only when both are does the result become false.
    if (stat(dir.c_str(), &st) != 0) continue;
    any = true;
    if (!walk(dir, std::string(part) + "\\", out)) return false;
  }
  std::sort(out->begin(), out->end(), [](const PackBuildFile& a, const PackBuildFile& b) { return a.name < b.name; });
  return any;
}

std::string rom_build(uint32_t size, uint32_t seed, uint32_t length) {
  std::string image(std::max<uint32_t>(size, sizeof(RomImageHeader)), '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : image) {
    x = x * 1103515245u + 12345u;
    c = (char)(x >> 16);
  }
  RomImageHeader h;
  memcpy(&h, image.data(), sizeof h);
  h.length = length ? length : (uint32_t)image.size();
  // The length must be in the image before the CRC is taken, because the CRC covers it. The CRC's
  // own field counts as 0, so filling it in afterwards changes nothing. A length beyond the image,
  // such as 1001 for 1000 bytes, is cut to the bytes there are.
  memcpy(image.data(), &h, sizeof h);
  h.crc = rom_image_crc(image.data(), std::min<uint32_t>(h.length, (uint32_t)image.size()));
  memcpy(image.data(), &h, sizeof h);
  return image;
}

bool pack_build_save(const char* path, const std::string& data) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first so that the file is closed even after a short write; buffered bytes can
  // also fail only at this point.
  return fclose(f) == 0 && ok;
}
