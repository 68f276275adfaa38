// The reader's cache of what it found on the disc.
#pragma once

#include <cstddef>
#include <cstdint>

struct tc_dvdfs_reader;

struct tc_dvdfs_partition {
  int32_t valid;
  uint16_t number;
  uint32_t start;   // first block on the disc
  uint32_t length;  // blocks
  uint32_t access;
  char volume[128];  // logical volume identifier, as stored
};

// An ICB (partition-relative location) or a mapped file entry.
struct tc_dvdfs_extent {
  uint32_t location;
  uint32_t length;  // bytes
  uint16_t partition;
};

// Kind 2: a directory read whole, by its block. alloc holds the length, data the bytes.
struct tc_dvdfs_dir_entry {
  uint32_t block;
  uint8_t* data;
  void* alloc;
};
static_assert(sizeof(tc_dvdfs_dir_entry) == (sizeof(void*) == 8 ? 24 : 12));

// Kind 3: an ICB mapped to its file entry, by the ICB's block.
struct tc_dvdfs_map_entry {
  uint32_t block;
  uint32_t location;
  uint32_t length;
  uint32_t partition;
  uint32_t file_type;
};
static_assert(sizeof(tc_dvdfs_map_entry) == 20);

struct tc_dvdfs_cache {
  int32_t has_partition;
  tc_dvdfs_partition partition;  // kind 0
  int32_t has_root;
  tc_dvdfs_extent root;  // kind 1
  int32_t has_sequences;
  uint32_t main_location, main_length, reserve_location, reserve_length;  // kind 4
  int32_t has_ids;
  char volume_id[32];       // kind 5
  uint8_t volume_set[128];  // kind 5
  tc_dvdfs_dir_entry* dirs;  // kind 2
  int32_t dir_count;
  tc_dvdfs_map_entry* maps;  // kind 3
  int32_t map_count;
};

void tc_dvdfs_cache_free(tc_dvdfs_cache* cache);
// The cache to read from: null while the level is 0 or nothing was stored.
const tc_dvdfs_cache* tc_dvdfs_cache_get(const tc_dvdfs_reader* reader);
// The cache to store into: null while the level is 0 (or without memory).
tc_dvdfs_cache* tc_dvdfs_cache_put(tc_dvdfs_reader* reader);

// A directory's bytes by block (len set), or null.
const uint8_t* tc_dvdfs_cache_dir(const tc_dvdfs_reader* reader, uint32_t block, uint32_t* len);
// Stores a copy of a directory; the cached bytes (len long), or null when not stored.
const uint8_t* tc_dvdfs_cache_store_dir(tc_dvdfs_reader* reader, uint32_t block, const uint8_t* data, uint32_t len);
const tc_dvdfs_map_entry* tc_dvdfs_cache_map(const tc_dvdfs_reader* reader, uint32_t block);
void tc_dvdfs_cache_store_map(tc_dvdfs_reader* reader, const tc_dvdfs_map_entry& entry);
