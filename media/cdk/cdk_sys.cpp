// String helpers of the glue, the user-data print and the read-timing wrapper.
#include <sys/time.h>

#include <cstdio>

#include "cdk/cdk_core.h"
#include "soc_log.h"

size_t cdk_strlen(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Bytes compare as unsigned, so 0x80 and above sort after ASCII. The loop ends at a shared
// terminator, and n of 0 counts as equal.
int cdk_strncmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca - cb;
    if (!ca) break;
  }
  return 0;
}

// The largest size_t serves as the limit, so the terminator ends the comparison.
int cdk_strcmp(const char* a, const char* b) { return cdk_strncmp(a, b, static_cast<size_t>(-1)); }

int cdk_toupper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

char* cdk_strcpy(char* dst, const char* src) {
  size_t i = 0;
  for (; src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// There is no size argument: dst must have room for both texts and one terminator.
char* cdk_strcat(char* dst, const char* src) {
  cdk_strcpy(dst + cdk_strlen(dst), src);
  return dst;
}

char* cdk_strchr(const char* s, int c) {
  for (;; ++s) {
    // Matching before the end test lets c = 0 find the terminator itself.
    if (*s == static_cast<char>(c)) return const_cast<char*>(s);
    if (!*s) return nullptr;
  }
}

char* cdk_strstr(const char* hay, const char* needle) {
  size_t n = cdk_strlen(needle);
  for (; *hay; ++hay)
    if (!cdk_strncmp(hay, needle, n)) return const_cast<char*>(hay);
  // An empty needle matches at the start, also when hay is empty.
  return n ? nullptr : const_cast<char*>(hay);
}

void print_user_data(const uint8_t* buffer) {
  soc_log_info("\n***User Data Print***");
  // Numbers are big-endian. The 8-byte entries start at byte 8 with their size in bytes 2-3, and
  // the data starts at 136 = 8 + 16 * 8, after room for 16 entries. Segments lie back to back, so
  // each size also moves data to the next one.
  unsigned segments = (buffer[0] << 8) | buffer[1];
  const uint8_t* data = buffer + 136;
  for (unsigned i = 0; i < segments; ++i) {
    const uint8_t* entry = buffer + 8 + 8 * i;
    unsigned size = (entry[2] << 8) | entry[3];
    soc_log_info("[User Data][Idx : %02d][Size : %05d]", i, size);
    for (unsigned k = 0; k < size; ++k) soc_log_info("%02x ", data[k]);
    soc_log_info("\n");
    data += size;
  }
}

namespace {
cdk_fread_func_t gsProfRead = nullptr;
int64_t gsProfReadUs = 0;
int64_t gsProfReadBytes = 0;

int64_t now_us() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  // Widening before the multiplication keeps the microseconds from overflowing where tv_sec has 32
  // bits.
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}
}  // namespace

void cdk_set_prof_fread_func(cdk_fread_func_t func) { gsProfRead = func; }

// Has the signature of fread so it can stand in for it. Without a reader set it returns 0. The
// byte total grows by the amount asked for, so a short read counts in full.
size_t cdk_fread_prof(void* buf, size_t size, size_t count, FILE* f) {
  int64_t start = now_us();
  size_t n = gsProfRead ? gsProfRead(buf, size, count, f) : 0;
  gsProfReadUs += now_us() - start;
  gsProfReadBytes += static_cast<int64_t>(size * count);
  return n;
}

int64_t cdk_prof_read_total_us() { return gsProfReadUs; }
int64_t cdk_prof_read_bytes() { return gsProfReadBytes; }
