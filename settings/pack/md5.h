// MD5 (RFC 1321): the digest of a buffer, of a string or of the next bytes of an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MD5_CTX {
  uint32_t state[4];
  uint64_t bits;       // message length in bits
  uint8_t buffer[64];  // the block being filled
};

void MD5Init(MD5_CTX* ctx);
void MD5Update(MD5_CTX* ctx, const void* bytes, size_t length);
// Pads, appends the length and gives the 16-byte digest; the context is cleared.
void MD5Final(uint8_t digest[16], MD5_CTX* ctx);
// The 64-step block function over one 64-byte block.
void MD5Transform(uint32_t state[4], const uint8_t block[64]);
// MD5Update with the next count bytes read from file; false when fewer could be read.
bool MD5Update_file(MD5_CTX* ctx, FILE* file, uint64_t count);
// The digest of the next count bytes of file; false on a short read.
bool MDFile(FILE* file, uint64_t count, uint8_t digest[16]);
void MDDataEx2(const void* bytes, size_t length, uint8_t digest[16]);
// The digest as 32 lower-case hexadecimal characters and a NUL (text holds 33 bytes).
void MDDataEx(const void* bytes, size_t length, char text[33]);
void MDStringEx(const char* string, char text[33]);
