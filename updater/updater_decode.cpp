// Unpacking: the whole pack is checked (layout, digest, names, the images' CRC) before /nand1 is
// emptied; then the application files are copied and the images written to NAND.
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soc_log.h"
#include "updater.h"
#include "updater_rom.h"

namespace {

constexpr size_t conChunk = 4096;
constexpr char conSystemRoot[] = "/nand1/";

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Copies length bytes from the pack's position to out in 4096-byte chunks; false on a short read.
template <typename Sink>
bool copy_chunks(FILE* from, uint32_t length, Sink out) {
  uint8_t chunk[conChunk];
  while (length > 0) {
    size_t n = length < conChunk ? length : conChunk;
    // The sink sees only full reads: a short one ends the copy before out is called.
    if (fread(chunk, 1, n, from) != n || !out(chunk, n)) return false;
    length -= (uint32_t)n;
  }
  return true;
}

bool seek(FILE* f, uint64_t offset) { return fseeko(f, (off_t)offset, SEEK_SET) == 0; }

std::string narrow(const std::u16string& s) {
  std::string out;
  // For messages only: each UTF-16 unit beyond ASCII becomes one '?', so a surrogate pair gives
  // two.
  for (char16_t c : s) out += c < 0x80 ? (char)c : '?';
  return out;
}

// The actual path of an application file: inside /nand1 and within the platform's 780 bytes.
bool app_destination(const PackItem& item, std::string* actual) {
  std::u16string wide = u"C:\\" + item.path;
  char buf[UPDATER_PATH_MAX];
  // sizeof counts the terminating null, so the - 1 makes this a prefix test on the 7 characters of
  // "/nand1/".
  if (!PathVirtualToActual2(wide.c_str(), buf, sizeof buf) || strncmp(buf, conSystemRoot, sizeof conSystemRoot - 1) != 0)
    return false;
  *actual = buf;
  return true;
}

// Loads every ROM entry and checks the images as the writer will; false with why.
bool load_images(FILE* f, const PackContents& pack, std::string* why) {
  for (const PackItem& item : pack.items) {
    if (item.kind == PACK_APP) continue;
    std::u16string wide = u"C:\\rom\\" + item.path;
    // The data follows the name, and CopyRomFromPack reads from the current position, so the seek
    // comes first.
    if (!seek(f, uint64_t{item.entry.offset} + item.entry.name_length) || !CopyRomFromPack(f, &item.entry, wide.c_str())) {
      *why = "cannot load " + narrow(item.path);
      return false;
    }
  }
  if (g_pBootMemoryFile && check_crc(g_pBootMemoryFile) != 0) {
    *why = "tcboot.rom: CRC error";
    return false;
  }
  if (g_pLinuxMemoryFile && check_crc(g_pLinuxMemoryFile) != 0) {
    *why = "linux.rom: CRC error";
    return false;
  }
  // A null kernel also has size 0, so this covers both a missing and an empty one; write_images
  // places the ramdisk by the kernel's size.
  if (g_pRamdiskMemoryFile && up_GetMemoryFileSize(g_pLinuxMemoryFile) == 0) {
    *why = "ramdisk.rom without a kernel";
    return false;
  }
  return true;
}

bool write_images() {
  // Rounded up to whole MB so the ramdisk starts behind the kernel's last byte: 0x100001 bytes
  // give 2, where rounding down would give 1 and let the two overlap.
  uint32_t kernel_mb = (uint32_t)((uint64_t{up_GetMemoryFileSize(g_pLinuxMemoryFile)} + 0xFFFFF) >> 20);
  const firmware_update_option images[] = {{"tcboot.rom", "bootloader", 0, ROM_TYPE_BOOT},
                                           {"linux.rom", "kernel", 0, ROM_TYPE_KERNEL},
                                           {"ramdisk.rom", "ramdisk", (int32_t)kernel_mb, ROM_TYPE_RAMDISK}};
  const char* announce[] = {"update tcboot.rom... ", "update kernel.rom... ", "update ramdisk.rom... "};
  bool ok = true;
  for (size_t i = 0; i < 3; ++i) {
    soc_log_info("%s\n", announce[i]);
    // The call stands before && ok, so the next image is still written after a failure and the
    // failure is remembered.
    ok = firmware_update(&images[i]) == 0 && ok;
  }
  return ok;
}

}  // namespace

// Creates the missing parent directories by cutting the path at each slash in turn: for
// "/nand1/a/b.txt" it cuts at index 8 and makes "/nand1/a". The last part has no slash after it
// and so is left to the caller. Returns 0 on failure, and directories made before it stay.
int InsureFileDirectory(const char* actual_path) {
  char path[UPDATER_PATH_MAX];
  snprintf(path, sizeof path, "%s", actual_path);
  // From the eighth character: "/nand1/" itself exists.
  for (size_t i = 7, n = strlen(path); i < n; ++i) {
    if (path[i] != '/') continue;
    path[i] = 0;
    struct stat st;
    if (stat(path, &st) != 0) {
      if (mkdir(path, 0777) != 0) {
        soc_log_error("can't create dir: %s \n", path);
        return 0;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      soc_log_error("%s is exit, but it is not dir\n", path);
      return 0;
    }
    path[i] = '/';
  }
  return 1;
}

// The pack must already stand at the entry's data, since nothing here seeks.
int CopyFileFromPack(FILE* file, const PackEntry* entry, const char* actual_path) {
  soc_log_info("copy file: %s ... \n", actual_path);
  if (!InsureFileDirectory(actual_path)) return 0;
  FILE* out = fopen(actual_path, "wb");
  if (!out) {
    soc_log_error("can't create file: %s (%s) \n", actual_path, strerror(errno));
    return 0;
  }
  bool ok = copy_chunks(file, entry->data_length, [&](const uint8_t* p, size_t n) { return fwrite(p, 1, n, out) == n; });
  // Closing flushes the buffered tail, so a full disk may show only here; fclose comes first so
  // that it runs even when the copy failed.
  ok = fclose(out) == 0 && ok;
  if (!ok) {
    soc_log_error("copy file: %s failed \n", actual_path);
    remove(actual_path);
    return 0;
  }
  soc_log_info("copy file: %s successfully! \n", actual_path);
  return 1;
}

// Reads the entry at the pack's position into a new memory file and hands that to the global slot
// matching name; if a later step fails, it is freed here. name must be the full virtual path:
// characters 7 to 9, after "C:\rom\", are the ones logged, such as "lin" for linux.rom.
int CopyRomFromPack(FILE* file, const PackEntry* entry, LPCWSTR name) {
  auto at = [&](size_t i) { return (char)(name[i] < 0x80 ? name[i] : '?'); };
  soc_log_info("copy rom file: %c%c%c... \n", at(7), at(8), at(9));
  MemoryFile* mem = up_CreateMemoryFile(entry->data_length);
  if (!mem) {
    soc_log_error("Can't CreateMemoryFile \n");
    return 0;
  }
  if (!copy_chunks(file, entry->data_length, [&](const uint8_t* p, size_t n) {
        return up_WriteMemoryFile(mem, p, (uint32_t)n, nullptr) != 0;
      })) {
    soc_log_error("copy rom file: %c%c%c... short read\n", at(7), at(8), at(9));
    up_CloseMemoryFile(mem);
    return 0;
  }
  // The writes left the position at the end.
  mem->position = 0;
  soc_log_info("copy rom file: %c%c%c... successfully !\n", at(7), at(8), at(9));
  static constexpr struct {
    const char16_t* name;
    const char* text;
    MemoryFile** slot;
  } conImages[] = {{u"c:\\rom\\tcboot.rom", "rom\\tcboot.rom", &g_pBootMemoryFile},
                   {u"c:\\rom\\linux.rom", "rom\\linux.rom", &g_pLinuxMemoryFile},
                   {u"c:\\rom\\ramdisk.rom", "rom\\ramdisk.rom", &g_pRamdiskMemoryFile}};
  for (const auto& image : conImages) {
    // Compared without case, so "C:\rom" matches the lower-case table.
    if (lstrcmpiW(name, image.name) != 0) continue;
    up_CloseMemoryFile(*image.slot);  // a later entry of the image replaces the earlier one
    *image.slot = mem;
    soc_log_info("%s memory file addr = 0x%" PRIxPTR "\n", image.text, (uintptr_t)mem);
    return 1;
  }
  up_CloseMemoryFile(mem);
  soc_log_error("unknow rom file \n");
  return 0;
}

int DecodePack(const char* virtual_path) {
  char actual[UPDATER_PATH_MAX];
  File pack(PathVirtualToActualA(virtual_path, actual, sizeof actual) ? fopen(actual, "rb") : nullptr);
  if (!pack) {
    SOC_LOG("Can't open pack file %s \n", virtual_path);
    return 0;
  }
  PackContents contents;
  std::string why;
  std::vector<std::string> destinations(0);
  bool checked = pack_check(pack.get(), &contents, &why);
  for (size_t i = 0; checked && i < contents.items.size(); ++i) {
    std::string dest;
    if (contents.items[i].kind == PACK_APP && !app_destination(contents.items[i], &dest)) {
      why = "entry " + std::to_string(i) + ": " + narrow(contents.items[i].path) + " does not fit below /nand1";
      checked = false;
    }
    // ROM entries push an empty string too, so destinations[i] stays in step with items[i] for the
    // copy loop.
    destinations.push_back(dest);
  }
  checked = checked && load_images(pack.get(), contents, &why);
  if (!checked) {
    soc_log_error("Error pack file %s \n", actual);
    soc_log_error("%s \n", why.c_str());
    up_CloseAllMemoryFiles();
    return 0;
  }
  // The point of no return: from here a failure only clears ok and the work goes on, since the old
  // files are gone. The shell's * skips names with a leading dot, so those stay.
  bool ok = system("rm -rf /nand1/*") == 0;
  if (!ok) soc_log_error("can't empty /nand1 \n");
  for (size_t i = 0; i < contents.items.size(); ++i) {
    const PackItem& item = contents.items[i];
    if (item.kind != PACK_APP) continue;
    // ok stands last so each file is tried even after an earlier one failed.
    ok = seek(pack.get(), uint64_t{item.entry.offset} + item.entry.name_length) &&
         CopyFileFromPack(pack.get(), &item.entry, destinations[i].c_str()) && ok;
  }
  pack.reset();
  soc_log_info("Update rom begin ..\n");
  ok = write_images() && ok;
  up_CloseAllMemoryFiles();
  if (ok) soc_log_info("Success!!! \n");
  else soc_log_error("Update failed!!! \n");
  return ok ? 1 : 0;
}
