// The reader's cache: fixed records and two growing arrays.
#include "tc_dvdfs_cache.h"

#include <cstring>

#include "sys/soc_mem.h"
#include "tc_dvdfs.h"

namespace {

// A cached directory: its length, then its bytes.
constexpr size_t conDirHeader = 8;

uint8_t* dir_bytes(void* alloc) { return static_cast<uint8_t*>(alloc) + conDirHeader; }
uint32_t dir_length(const void* alloc) {
  uint32_t len;
  memcpy(&len, alloc, sizeof len);
  return len;
}

void dirs_drop(tc_dvdfs_cache* c) {
  for (int i = 0; i < c->dir_count; ++i) SOC_free(c->dirs[i].alloc);
  SOC_free(c->dirs);
  c->dirs = nullptr;
  c->dir_count = 0;
}

// Grows an array by one entry; on failure the whole array goes (false).
template <typename T>
bool grow(T*& array, int32_t& count) {
  void* bigger = SOC_realloc(array, sizeof(T) * (size_t)(count + 1));
  if (!bigger) return false;
  array = static_cast<T*>(bigger);
  ++count;
  return true;
}

}  // namespace

void tc_dvdfs_cache_free(tc_dvdfs_cache* cache) {
  if (!cache) return;
  dirs_drop(cache);
  SOC_free(cache->maps);
  SOC_free(cache);
}

const tc_dvdfs_cache* tc_dvdfs_cache_get(const tc_dvdfs_reader* reader) {
  return reader->cache_level > 0 ? reader->cache : nullptr;
}

tc_dvdfs_cache* tc_dvdfs_cache_put(tc_dvdfs_reader* reader) {
  if (reader->cache_level <= 0) return nullptr;
  if (!reader->cache) reader->cache = static_cast<tc_dvdfs_cache*>(SOC_calloc(1, sizeof(tc_dvdfs_cache)));
  return reader->cache;
}

const uint8_t* tc_dvdfs_cache_dir(const tc_dvdfs_reader* reader, uint32_t block, uint32_t* len) {
  const tc_dvdfs_cache* c = tc_dvdfs_cache_get(reader);
  if (!c) return nullptr;
  for (int i = 0; i < c->dir_count; ++i) {
    if (c->dirs[i].block != block) continue;
    *len = dir_length(c->dirs[i].alloc);
    return c->dirs[i].data;
  }
  return nullptr;
}

const uint8_t* tc_dvdfs_cache_store_dir(tc_dvdfs_reader* reader, uint32_t block, const uint8_t* data, uint32_t len) {
  tc_dvdfs_cache* c = tc_dvdfs_cache_put(reader);
  if (!c) return nullptr;
  void* copy = SOC_malloc(conDirHeader + len);
  if (!copy) return nullptr;
  memcpy(copy, &len, sizeof len);
  memcpy(dir_bytes(copy), data, len);
  tc_dvdfs_dir_entry entry{block, dir_bytes(copy), copy};
  for (int i = 0; i < c->dir_count; ++i) {
    if (c->dirs[i].block != block) continue;
    SOC_free(c->dirs[i].alloc);
    c->dirs[i] = entry;
    return entry.data;
  }
  if (!grow(c->dirs, c->dir_count)) {
    SOC_free(copy);
    dirs_drop(c);
    return nullptr;
  }
  c->dirs[c->dir_count - 1] = entry;
  return entry.data;
}

const tc_dvdfs_map_entry* tc_dvdfs_cache_map(const tc_dvdfs_reader* reader, uint32_t block) {
  const tc_dvdfs_cache* c = tc_dvdfs_cache_get(reader);
  if (!c) return nullptr;
  for (int i = 0; i < c->map_count; ++i)
    if (c->maps[i].block == block) return &c->maps[i];
  return nullptr;
}

void tc_dvdfs_cache_store_map(tc_dvdfs_reader* reader, const tc_dvdfs_map_entry& entry) {
  tc_dvdfs_cache* c = tc_dvdfs_cache_put(reader);
  if (!c) return;
  for (int i = 0; i < c->map_count; ++i) {
    if (c->maps[i].block == entry.block) {
      c->maps[i] = entry;
      return;
    }
  }
  if (!grow(c->maps, c->map_count)) {
    SOC_free(c->maps);
    c->maps = nullptr;
    c->map_count = 0;
    return;
  }
  c->maps[c->map_count - 1] = entry;
}
