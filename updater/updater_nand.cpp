// The ROM writer over the NAND driver (board/board_ndda.h holds its requests).
#include <fcntl.h>
#include <getopt.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "board/board_ndda.h"
#include "soc_log.h"
#include "updater_rom.h"

namespace {

// Opens the device on construction and closes it on each way out of the caller; users must test
// fd, which is negative when the open failed.
struct Driver {
  int fd = open("/dev/ndda", O_RDWR | O_NONBLOCK);
  ~Driver() {
    if (fd >= 0) close(fd);
  }
};

MemoryFile* open_image(const firmware_update_option* option) {
  MemoryFile* file = ram_fopen(option->rom_file, "rb");
  if (!file) soc_log_error("[%s] cannot open file.\n", option->rom_type);
  return file;
}

bool crc_ok(MemoryFile* file, const firmware_update_option* option) {
  if (check_crc(file) == 0) return true;
  soc_log_error("[%s] %s file CRC error\n", option->rom_type, option->rom_file);
  return false;
}

}  // namespace

// Checks the CRC, copies the whole image into a buffer and passes it to the driver in one request.
// The device is opened last, so an image that fails the check does not reach it.
int update_boot_area(const firmware_update_option* option) {
  MemoryFile* file = open_image(option);
  if (!file) return -1;
  if (!crc_ok(file, option)) return -1;
  struct stat st;
  ram_fstat(file, &st);
  uint32_t size = (uint32_t)st.st_size;
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!image) {
    soc_log_error("[%s] cannot allocate memory.\n", option->rom_type);
    return -1;
  }
  // Reads from the start because check_crc left the position at 0.
  if (ram_fread(image.get(), 1, size, file) != size) {
    soc_log_error("[%s] cannot read rom file.\n", option->rom_type);
    return -1;
  }
  Driver nand;
  if (nand.fd < 0) {
    soc_log_error("[%s] cannot open nand driver.\n", option->rom_type);
    return -1;
  }
  soc_log_info("Update %s from %s (%u bytes) --> ", option->rom_type, option->rom_file, size);
  nand_boot_area_arg arg{image.get(), size};
  int r = ioctl(nand.fd, NDDA_WRITE_BOOT_AREA, &arg);
  soc_log_info(r != 0 ? "FAIL\n" : "SUCCESS\n");
  return r;
}

// Writes a kernel or a ramdisk page by page and stops at the first page the driver refuses; pages
// before it stay written. Only the kernel goes through check_crc.
int update_hidden_area(const firmware_update_option* option) {
  MemoryFile* file = open_image(option);
  if (!file) return -1;
  struct stat st;
  ram_fstat(file, &st);
  uint32_t size = (uint32_t)st.st_size;
  bool kernel = option->type == ROM_TYPE_KERNEL;
  if (kernel && !crc_ok(file, option)) return -1;
  Driver nand;
  if (nand.fd < 0) {
    soc_log_error("[%s] cannot open nand driver.\n", option->rom_type);
    return -1;
  }
  // Rounded up, in 64 bits so the sum cannot wrap: one byte beyond a full page adds a page.
  uint32_t pages = (uint32_t)((uint64_t{size} + NDDA_PAGE_BYTES - 1) / NDDA_PAGE_BYTES);
  if (kernel && size % NDDA_PAGE_BYTES) soc_log_warn("WARNING: Ckeck Kernel size !!!\n");
  // 2048 sectors make a MB, so a ramdisk behind a 4 MB kernel has base 8192.
  uint32_t base = kernel ? 0 : 2048u * (uint32_t)option->kernel_size;
  soc_log_info("Update %s from %s (%u bytes) --> ", option->rom_type, option->rom_file, size);
  std::vector<uint8_t> page(NDDA_PAGE_BYTES);
  ram_fseek(file, 0, 0);
  for (uint32_t i = 0; i < pages; ++i) {
    // The last page is short: its tail is zeros.
    size_t got = ram_fread(page.data(), 1, NDDA_PAGE_BYTES, file);
    memset(page.data() + got, 0, NDDA_PAGE_BYTES - got);
    // Page 0 lands one page above base, so the first NDDA_PAGE_SECTORS sectors of the area are not
    // written here. Kernel and ramdisk share this shift, so their starts lie kernel_size MB apart.
    nand_hidden_page_arg arg{0, NDDA_PAGE_SECTORS * i + base + NDDA_PAGE_SECTORS, NDDA_PAGE_SECTORS, page.data(),
                             NDDA_PAGE_BYTES};
    int r = ioctl(nand.fd, NDDA_WRITE_HIDDEN_PAGE, &arg);
    if (r != 0) {
      soc_log_info("FAIL (page addr 0x%08x)\n", arg.sector);
      return r;
    }
  }
  soc_log_info("SUCCESS\n");
  return pages ? 0 : -1;
}

int firmware_update(const firmware_update_option* option) {
  if (!option) return -1;
  switch (option->type) {
    case ROM_TYPE_BOOT: return update_boot_area(option);
    case ROM_TYPE_KERNEL:
    case ROM_TYPE_RAMDISK: return update_hidden_area(option);
    default: return -1;
  }
}

uint32_t soc_get_time() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  // The cut value wraps after about 4295 seconds, so differences hold only for shorter spans.
  return (uint32_t)(tv.tv_sec * 1000000ull + tv.tv_usec);
}

namespace {

// Ties each -t word to its image. The image name must be one ram_fopen knows and slot the global
// it returns for that name, because load fills slot and firmware_update then opens by name.
constexpr struct {
  const char* type;
  const char* image;
  int32_t code;
  MemoryFile** slot;
} conRomTypes[] = {{"bootloader", "tcboot.rom", ROM_TYPE_BOOT, &g_pBootMemoryFile},
                   {"kernel", "linux.rom", ROM_TYPE_KERNEL, &g_pLinuxMemoryFile},
                   {"ramdisk", "ramdisk.rom", ROM_TYPE_RAMDISK, &g_pRamdiskMemoryFile}};

void usage(const char* program) {
  soc_log_info(
      "------------------------------------------------------------\n"
      "| usage: %s -f FILE -t TYPE [-k MB]\n"
      "|   -f, --rom_file FILE     the image to write\n"
      "|   -t, --rom_type TYPE     bootloader, kernel or ramdisk\n"
      "|   -k, --kernel_size MB    ramdisk only: the kernel's size in MB\n"
      "| examples:\n"
      "|   %s -f tcboot.rom -t bootloader\n"
      "|   %s -f linux.rom -t kernel\n"
      "|   %s -f ramdisk.rom -t ramdisk -k 4\n"
      "------------------------------------------------------------\n",
      program, program, program, program);
}

// The host file into the image's memory file (replacing one held before).
bool load(const char* path, MemoryFile** slot) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  long size = ok ? ftell(f) : -1;
  // Sizes beyond 32 bits are refused, as a memory file cannot state them; each failure here gives
  // a null file.
  MemoryFile* file = size >= 0 && size <= UINT32_MAX && fseek(f, 0, SEEK_SET) == 0 ? up_CreateMemoryFile((uint32_t)size) : nullptr;
  ok = file && fread(file->data, 1, (size_t)size, f) == (size_t)size;
  fclose(f);
  if (!ok) {
    up_CloseMemoryFile(file);
    return false;
  }
  // The held image is freed only once the new one is complete, so a failed load keeps it.
  up_CloseMemoryFile(*slot);
  *slot = file;
  return true;
}

}  // namespace

// Each path returns 0, so the outcome shows only in the log.
int soc_firm_update(int argc, char** argv) {
  static const option conLong[] = {{"rom_file", required_argument, nullptr, 'f'},
                                   {"rom_type", required_argument, nullptr, 't'},
                                   {"kernel_size", required_argument, nullptr, 'k'},
                                   {nullptr, 0, nullptr, 0}};
  const char* file = nullptr;
  const char* type = nullptr;
  int kernel_mb = 0;
  // getopt keeps its place in this global; the reset lets a second call in the same process parse
  // from the start.
  optind = 1;
  for (int c; (c = getopt_long(argc, argv, "f:t:k:", conLong, nullptr)) != -1;) {
    switch (c) {
      case 'f': file = optarg; break;
      case 't': type = optarg; break;
      case 'k': kernel_mb = atoi(optarg); break;
      default:
        soc_log_error("invalid argument\n");
        return 0;
    }
  }
  // A missing -t leaves type null, matches nothing and ends in the usage text.
  const auto* t = std::find_if(std::begin(conRomTypes), std::end(conRomTypes),
                               [&](const auto& r) { return type && strcmp(type, r.type) == 0; });
  if (!file || t == std::end(conRomTypes)) {
    soc_log_error("invalid type(-t) argument\n");
    usage(argv[0]);
    return 0;
  }
  // atoi gives 0 for text without a number, so that is refused too; a size of 0 would place the
  // ramdisk on the kernel's own sectors.
  if (t->code == ROM_TYPE_RAMDISK && kernel_mb <= 0) {
    soc_log_error("invalid kernel size (%d)\n", kernel_mb);
    usage(argv[0]);
    return 0;
  }
  if (!load(file, t->slot)) {
    soc_log_error("[%s] cannot open file.\n", t->type);
    return 0;
  }
  firmware_update_option opt{t->image, t->type, kernel_mb, t->code};
  firmware_update(&opt);
  return 0;
}
