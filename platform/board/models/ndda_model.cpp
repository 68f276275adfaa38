// The NAND driver "/dev/ndda" (board/board_ndda.h): the boot area and the hidden area as files
// of the device root, every request logged, failures by knob.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/board_knob.h"
#include "board/board_ndda.h"

namespace {

// Keeps the NAND's boot area and hidden area as plain files under the device root. ndda_open hands
// out an anonymous memory descriptor that carries no data; ndda_ioctl passes each known request to
// write_boot or write_page, which check it, consult the failure knobs and store the bytes through
// put. Both then log one line, marked "fail" when the request was refused, which board_ndda_log
// reads back.
constexpr const char* conBootFile = "board/ndda.boot";
constexpr const char* conHiddenFile = "board/ndda.hidden";
constexpr const char* conLogFile = "board/ndda.log";

// An empty string stands for a path that could not be built; the callers here check for it before
// opening.
std::string root_file(const char* rel) {
  char path[PATH_MAX];
  return board_root_path(rel, path, sizeof path) == 0 ? std::string(path) : std::string();
}

void log_line(const char* line) {
  std::string path = root_file(conLogFile);
  // O_APPEND places each line at the current end of the file, even when several descriptors write
  // to it.
  int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  size_t n = strlen(line);
  if (write(fd, line, n) != (ssize_t)n) perror("board: ndda log");
  close(fd);
}

// Writes all of data at offset of the file (truncated first with trunc); 0 or an errno.
int put(const char* rel, const void* data, size_t size, off_t offset, bool trunc) {
  std::string path = root_file(rel);
  if (path.empty()) return ENOENT;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (trunc ? O_TRUNC : 0), 0600);
  if (fd < 0) return errno;
  const char* p = static_cast<const char*>(data);
  int err = 0;
  // pwrite may store less than asked, so the loop goes on from where it stopped. A result of 0
  // becomes EIO, as retrying it could loop forever.
  while (size > 0) {
    ssize_t n = pwrite(fd, p, size, offset);
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    p += n, size -= (size_t)n, offset += n;
  }
  close(fd);
  return err;
}

int fail(int err, const char* line) {
  log_line(line);
  // errno is set after logging because the log's own file calls may change it.
  errno = err;
  return -1;
}

int ndda_open(const char*, int flags) {
  if (board_knob_on("ndda", "missing")) {
    errno = ENODEV;
    return -1;
  }
  // Only a read-write open is accepted; read-only and write-only both get EACCES.
  if ((flags & O_ACCMODE) != O_RDWR) {
    errno = EACCES;
    return -1;
  }
  return memfd_create("ndda", MFD_CLOEXEC);
}

int write_boot(const nand_boot_area_arg* a) {
  char line[64];
  // The line starts in its failed form so that every early return logs it; only success rewrites
  // it. A size of 4096 gives "boot 4096 fail" or "boot 4096".
  snprintf(line, sizeof line, "boot %u fail\n", a->size);
  // A null buffer is allowed with size 0, which leaves an empty boot file.
  if (!a->buffer && a->size) return fail(EFAULT, line);
  if (board_knob_on("ndda", "boot_fail")) return fail(EIO, line);
  if (int err = put(conBootFile, a->buffer, a->size, 0, true)) return fail(err, line);
  snprintf(line, sizeof line, "boot %u\n", a->size);
  log_line(line);
  return 0;
}

int write_page(const nand_hidden_page_arg* a) {
  char line[64];
  snprintf(line, sizeof line, "page %u fail\n", a->sector);
  if (a->count != NDDA_PAGE_SECTORS || a->size != NDDA_PAGE_BYTES) return fail(EINVAL, line);
  if (!a->buffer) return fail(EFAULT, line);
  long fail_at = board_knob_long("ndda", "fail_sector", -1);
  // Compares with the first sector of the request only; a number further inside the page does not
  // trigger the failure. Negative means no failing sector.
  if (fail_at >= 0 && (unsigned long)fail_at == a->sector) return fail(EIO, line);
  long capacity = board_knob_long("ndda", "capacity", -1);
  // The sum is made in 64 bits so that a sector near the top of the 32-bit range cannot wrap and
  // pass. A page that ends exactly at the capacity still fits.
  if (capacity >= 0 && uint64_t{a->sector} + a->count > (unsigned long)capacity) return fail(ENOSPC, line);
  // The file is not truncated, so the other pages keep their content. The cast comes before the
  // multiplication to keep the byte offset from wrapping.
  if (int err = put(conHiddenFile, a->buffer, a->size, (off_t)a->sector * NDDA_SECTOR_BYTES, false))
    return fail(err, line);
  snprintf(line, sizeof line, "page %u\n", a->sector);
  log_line(line);
  return 0;
}

int ndda_ioctl(int, unsigned long request, void* arg) {
  if (request != NDDA_WRITE_BOOT_AREA && request != NDDA_WRITE_HIDDEN_PAGE) {
    errno = ENOTTY;
    return -1;
  }
  if (!arg) {
    errno = EFAULT;
    return -1;
  }
  return request == NDDA_WRITE_BOOT_AREA ? write_boot(static_cast<const nand_boot_area_arg*>(arg))
                                         : write_page(static_cast<const nand_hidden_page_arg*>(arg));
}

int ndda_present(const char*) { return board_knob_on("ndda", "missing") ? 0 : 1; }

constexpr board_model conNddaModel = {"/dev/ndda", ndda_open, ndda_ioctl, nullptr, ndda_present, nullptr};
BOARD_MODEL(conNddaModel)

}  // namespace

std::string board_ndda_boot_path() { return root_file(conBootFile); }
std::string board_ndda_hidden_path() { return root_file(conHiddenFile); }

std::vector<std::string> board_ndda_log() {
  std::vector<std::string> out;
  std::string path = root_file(conLogFile);
  FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "r");
  if (!f) return out;
  // Twice the 64 bytes the writers format into, so each of their lines arrives in one fgets call.
  char line[128];
  while (fgets(line, sizeof line, f)) {
    line[strcspn(line, "\n")] = 0;
    out.emplace_back(line);
  }
  fclose(f);
  return out;
}
