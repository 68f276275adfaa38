/*
 * Computes MD5 incrementally, with the running state, the bit count and a partly filled block kept
 * in the caller's context. Data goes from MD5Update through MD5Transform 64 bytes at a time, and
 * what is left over waits in the context for the next call. MD5Init must come first and MD5Final
 * last, since the final call pads through MD5Update and then wipes the context. The file and
 * buffer helpers wrap that sequence around a context of their own.
 */
#include "md5.h"

#include <cstring>

namespace {

constexpr uint32_t conMd5Init[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Per step: the shift and the additive constant (floor(abs(sin(i + 1)) * 2^32)).
constexpr uint8_t conMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// Round r uses entries 16r to 16r + 15, one for each step.
constexpr uint32_t conMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must lie between 1 and 31, because a shift by 32 is undefined. The shift table holds 4 to 23.
constexpr uint32_t rotl(uint32_t x, int n) { return x << n | x >> (32 - n); }

// One round of 16 steps with its mixing function; word k of the round is m[(start + k x mul) % 16].
template <int Round, typename F>
inline void md5_round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* m, F f) {
  // Order in which a round takes the message words. Round 1 starts at 1 and moves by 5, giving 1,
  // 6, 11, then 16 % 16 = 0.
  constexpr int conStart[4] = {0, 1, 5, 0}, conMul[4] = {1, 5, 3, 7};
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) {
    uint32_t next = b + rotl(a + f(b, c, d) + conMd5K[Round * 16 + k] + m[(conStart[Round] + k * conMul[Round]) % 16],
                             conMd5Shift[Round][k % 4]);
    // The order matters: each register takes its neighbour's old value before that neighbour is
    // overwritten.
    a = d, d = c, c = b, b = next;
  }
}

}  // namespace

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  // Words are put together byte by byte, so the result depends on neither the host's byte order
  // nor the block's alignment.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 | uint32_t{block[i * 4 + 2]} << 16 |
           uint32_t{block[i * 4 + 3]} << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Picks the bit of y where x is 1 and the bit of z where x is 0, without needing a NOT.
  md5_round<0>(a, b, c, d, m, [](uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); });
  md5_round<1>(a, b, c, d, m, [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); });
  md5_round<2>(a, b, c, d, m, [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; });
  md5_round<3>(a, b, c, d, m, [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); });
  // The block's result is added to the state it started from, modulo 2^32, which chains the
  // blocks.
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}

void MD5Init(MD5_CTX* ctx) {
  memcpy(ctx->state, conMd5Init, sizeof ctx->state);
  ctx->bits = 0;
}

// bits / 8 % 64 is the number of bytes waiting in the buffer. With 60 waiting and 100 new, 4
// complete the buffer, 64 are hashed straight from the input and 32 are kept.
void MD5Update(MD5_CTX* ctx, const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  size_t have = (size_t)(ctx->bits / 8 % 64);
  ctx->bits += uint64_t{length} * 8;
  if (have) {
    size_t take = length < 64 - have ? length : 64 - have;
    memcpy(ctx->buffer + have, p, take);
    p += take, length -= take, have += take;
    // Must return here: the copy at the end writes to the buffer's start and would overwrite the
    // waiting bytes.
    if (have < 64) return;
    MD5Transform(ctx->state, ctx->buffer);
  }
  for (; length >= 64; p += 64, length -= 64) MD5Transform(ctx->state, p);
  memcpy(ctx->buffer, p, length);
}

void MD5Final(uint8_t digest[16], MD5_CTX* ctx) {
  uint8_t length[8];
  // Taken before padding, because MD5Update counts the padding in bits as well.
  for (int i = 0; i < 8; ++i) length[i] = (uint8_t)(ctx->bits >> (8 * i));
  static constexpr uint8_t conPad[64] = {0x80};
  size_t have = (size_t)(ctx->bits / 8 % 64);
  // Pads to 56 bytes modulo 64, leaving 8 for the length. With 55 waiting it adds 1 byte; with 56
  // it adds 64 and spills into another block, so conPad is just long enough.
  MD5Update(ctx, conPad, have < 56 ? 56 - have : 120 - have);
  MD5Update(ctx, length, 8);
  for (int i = 0; i < 16; ++i) digest[i] = (uint8_t)(ctx->state[i / 4] >> (8 * (i % 4)));
  memset(ctx, 0, sizeof *ctx);
}

bool MD5Update_file(MD5_CTX* ctx, FILE* file, uint64_t count) {
  uint8_t block[65536];
  while (count > 0) {
    size_t want = count < sizeof block ? (size_t)count : sizeof block;
    size_t n = fread(block, 1, want, file);
    MD5Update(ctx, block, n);
    // Bytes read before the shortfall are already in the context.
    if (n != want) return false;
    count -= n;
  }
  return true;
}

// The digest is written even after a short read, so it means something only when the result is
// true.
bool MDFile(FILE* file, uint64_t count, uint8_t digest[16]) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  bool ok = MD5Update_file(&ctx, file, count);
  MD5Final(digest, &ctx);
  return ok;
}

void MDDataEx2(const void* bytes, size_t length, uint8_t digest[16]) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, bytes, length);
  MD5Final(digest, &ctx);
}

void MDDataEx(const void* bytes, size_t length, char text[33]) {
  uint8_t digest[16];
  MDDataEx2(bytes, length, digest);
  // Each call writes two digits and a NUL that the next call overwrites; the last NUL lands at
  // index 32.
  for (int i = 0; i < 16; ++i) snprintf(text + 2 * i, 3, "%02x", digest[i]);
}

void MDStringEx(const char* string, char text[33]) { MDDataEx(string, strlen(string), text); }
