// The drive: open, close, mount and block reads.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "soc_log.h"
#include "tc_dvdfs.h"
#include "tc_dvdfs_cache.h"

namespace {

constexpr const char* conDrive = "/dev/sr0";

// Reads until len bytes are in or a read returns nothing: the bytes read, -1 on an error.
int64_t read_all(int fd, uint8_t* buf, int64_t len) {
  int64_t got = 0;
  while (got < len) {
    ssize_t n = read(fd, buf + got, (size_t)(len - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      soc_log_info("File Read Error!\n");
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

int tc_dvdfs_open_dev() {
  int fd = open(conDrive, O_RDONLY | O_CLOEXEC);
  if (fd < 0) soc_log_info("Could not open input %s\n", conDrive);
  return fd;
}

int tc_dvdfs_file_close(int fd) {
  if (close(fd) != 0) {
    soc_log_info("Could not open input %d\n", fd);
    return -1;
  }
  return 0;
}

int tc_dvdfs_mount() { return system("mount /dev/sr0  /mnt/cdrom"); }
int tc_dvdfs_unmount() { return system("umount   /mnt/cdrom"); }

void tc_dvdfs_reader_init(tc_dvdfs_reader* reader, int fd) { *reader = tc_dvdfs_reader{fd, 1, nullptr}; }

void tc_dvdfs_reader_release(tc_dvdfs_reader* reader) {
  tc_dvdfs_cache_free(reader->cache);
  reader->cache = nullptr;
}

int64_t tc_dvdfs_eccblock_read(tc_dvdfs_reader* reader, uint32_t block, uint32_t count, uint8_t* buffer) {
  if (!reader || !buffer || count == 0) return 0;
  off_t at = (off_t)block * conDvdBlock;
  if (lseek(reader->fd, at, SEEK_SET) != at) {
    soc_log_info("Can't seek to block %u\n", block);
    return 0;
  }
  int64_t got = read_all(reader->fd, buffer, (int64_t)count * conDvdBlock);
  if (got < 0) {
    soc_log_info("Read  error\n");
    return 0;
  }
  int64_t partial = got % conDvdBlock;
  // The end of the medium: the next read starts again at the partial block.
  if (partial) lseek(reader->fd, -(off_t)partial, SEEK_CUR);
  return got - partial;
}

int tc_dvdfs_udf_cachelevel(tc_dvdfs_reader* reader, int level) {
  if (level > 0) reader->cache_level = 1;
  else if (level == 0) reader->cache_level = 0;
  return reader->cache_level;
}

int tc_dvdfs_get_disc_info(tc_dvdfs_reader*) { return 0; }
