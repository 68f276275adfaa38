// The optical drive "/dev/sr0": a disc image in the root (board/sr0.img) read read-only with
// 64-bit offsets. No image: the open fails with ENOMEDIUM. Knobs:
//   sr0.read_max=N      every read returns at most N bytes (a slow drive's short reads)
//   sr0.error_block=B   a read starting inside 2048-byte block B fails with EIO; a read from
//                       before it stops at its start
#pragma once

inline constexpr const char* BOARD_SR0_IMAGE = "board/sr0.img";

// Copies a host image into the root as the inserted disc (null removes it); false on failure.
bool board_sr0_insert(const char* host_image);
