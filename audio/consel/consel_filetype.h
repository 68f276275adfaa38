// File types by extension: the index of the extension's slot in the type table.
#pragma once

#include <array>

inline constexpr int FILETYPE_UNKNOWN = 257;
inline constexpr int conFileTypeSlots = 41;  // 40 types and the empty end slot

namespace consel_detail {
inline constexpr char conTypes[] =
    "MP3 MP2 WAV OGG WMA AAC APE FLACAC3 BSACCDDAASF 3GP M4A MP4 AVI DAT VOB FLV RM  RMVBMPG WMV ST  DIVXMKV TP  "
    "M2TSTXT LRC DOC PDF SMI SRT SSA SUB BMP PNG JPG GIF ";
static_assert(sizeof conTypes - 1 == (conFileTypeSlots - 1) * 4);

template <class C>
constexpr std::array<std::array<C, 4>, conFileTypeSlots> make_types() {
  std::array<std::array<C, 4>, conFileTypeSlots> t{};
  for (int s = 0; s < conFileTypeSlots - 1; ++s)
    for (int c = 0; c < 4; ++c) t[s][c] = (C)conTypes[s * 4 + c];
  return t;
}
}  // namespace consel_detail

// Four upper-case characters a slot, blank-padded, ended by an empty slot; the same content in
// both widths.
inline constexpr auto file_ext_type_uni = consel_detail::make_types<char16_t>();
inline constexpr auto file_ext_type_asc = consel_detail::make_types<char>();
static_assert(sizeof file_ext_type_uni == conFileTypeSlots * 8 && sizeof file_ext_type_asc == conFileTypeSlots * 4);

// name: UTF-16 when wide, else 8-bit; length in bytes (below 1: measured). The extension is the
// 1 to 4 characters after the last dot, which lies within the last five characters; it is
// compared, upper-cased, with as many characters of each slot in order. -1 without such an
// extension, FILETYPE_UNKNOWN without a match.
int consel_filetype_gettype(const void* name, int length, int wide);
