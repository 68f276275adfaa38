// Builds software packs and ROM images, for tests and for a person (mkpack, mkrom): a right
// pack or image, or one with a chosen field spoilt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack_format.h"

struct PackBuildFile {
  std::u16string name;   // as stored: "app\programs\x", "rom\linux.rom"
  std::string data;
  std::string raw_name;  // when not empty: the name's bytes as they stand (an odd length, a NUL)
};

struct PackBuildFaults {
  std::string magic = "PACK";                      // its first four bytes
  std::function<void(PackHeader&)> header;         // changes the header after it is filled
  std::function<void(std::vector<PackEntry>&)> table;  // changes the table after it is filled
  uint32_t cut = 0;                                // bytes dropped from the end before the digest
  bool bad_digest = false;                         // a digest that does not match
};

std::string pack_build(const std::vector<PackBuildFile>& files, uint16_t major, uint16_t minor,
                       const PackBuildFaults& faults = {});
// The files of folder/app and folder/rom as pack entries ("app\a\b", "rom\linux.rom"), sorted
// by name; false when the folder cannot be read.
bool pack_build_folder(const std::string& folder, std::vector<PackBuildFile>* out);
// A ROM image of size bytes (at least 32) with a pattern from seed and a right header: the CRC
// over the whole image; length, when not 0, is the header's length field as given.
std::string rom_build(uint32_t size, uint32_t seed, uint32_t length = 0);
// Writes data to the host file path; false when it cannot be written whole.
bool pack_build_save(const char* path, const std::string& data);
// A name in UTF-8 as stored (UTF-16).
std::u16string pack_build_name(const std::string& utf8);
