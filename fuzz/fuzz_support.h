// What every fuzz target shares: the device root it runs on and the way an input reaches it.
#pragma once

#include <cstddef>
#include <cstdint>

// One input through one reader; always 0 (libFuzzer's convention).
using fuzz_one_fn = int (*)(const uint8_t* data, size_t size);

struct fuzz_target {
  const char* name;  // also the corpus folder fuzz/corpus/<name>
  fuzz_one_fn one;
};

// The targets linked into this program. The front end's readers and the server's cannot share
// one: the two processes define the same names of the protocol (fuzz_targets_video.cpp,
// fuzz_targets_server.cpp).
extern const fuzz_target conFuzzTargets[];
extern const size_t conFuzzTargetCount;

// Makes a fresh device root for this process unless it runs on one already (a test's).
void fuzz_root_ensure();
// Writes the bytes as the device file at device_path (its folder made); false on failure.
bool fuzz_put_file(const char* device_path, const uint8_t* data, size_t size);
// Writes the bytes as the board's own file rel inside the root ("board/edid").
bool fuzz_put_board_file(const char* rel, const uint8_t* data, size_t size);

// The video front end's readers.
int fuzz_subtitle(const uint8_t* data, size_t size);
int fuzz_options(const uint8_t* data, size_t size);
// The playback server's.
int fuzz_edid(const uint8_t* data, size_t size);
int fuzz_command(const uint8_t* data, size_t size);
int fuzz_mpg(const uint8_t* data, size_t size);
int fuzz_ts(const uint8_t* data, size_t size);
int fuzz_rmff(const uint8_t* data, size_t size);
