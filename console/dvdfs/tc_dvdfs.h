// A read-only reader of a DVD's UDF file system on the drive "/dev/sr0": files are found by
// path (case ignored) and read by 2048-byte block.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int conDvdBlock = 2048;

struct tc_dvdfs_cache;

struct tc_dvdfs_reader {
  int fd;
  int cache_level;        // 0 no cache, 1 cache
  tc_dvdfs_cache* cache;  // made on the first store
};

// The drive opened read-only, or -1 ("Could not open input ...").
int tc_dvdfs_open_dev();
// 0, or -1 when the close fails.
int tc_dvdfs_file_close(int fd);
int tc_dvdfs_mount();
int tc_dvdfs_unmount();

// A reader over an open drive, caching (level 1); release frees its cache, not the drive.
void tc_dvdfs_reader_init(tc_dvdfs_reader* reader, int fd);
void tc_dvdfs_reader_release(tc_dvdfs_reader* reader);

// 0 with result[0] = the file's first logical block on the disc and result[1] = its length in
// bytes, or -1 when it is not found (or the disc is damaged).
int tc_dvdfs_file_stat(tc_dvdfs_reader* reader, const char* path, uint32_t result[2]);
// Reads count whole blocks from block: the bytes of the whole blocks read (a partial last
// block is left out), 0 when the seek or a read fails.
int64_t tc_dvdfs_eccblock_read(tc_dvdfs_reader* reader, uint32_t block, uint32_t count, uint8_t* buffer);
// The volume identifier decoded (at most 31 characters, cut to size - 1, terminated): its
// length, 0 when there is none.
int tc_dvdfs_udf_get_volumeIdentifier(tc_dvdfs_reader* reader, char* buffer, size_t size);
// The first min(size, 128) bytes of the volume set identifier as stored: 128, or 0.
int tc_dvdfs_udf_get_volumesetIdentifier(tc_dvdfs_reader* reader, uint8_t* buffer, size_t size);
// A positive level turns the cache on, 0 off; the level in force is returned.
int tc_dvdfs_udf_cachelevel(tc_dvdfs_reader* reader, int level);
int tc_dvdfs_get_disc_info(tc_dvdfs_reader* reader);
