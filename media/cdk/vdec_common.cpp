// What the decode fronts share: the initial-information print and the physical-to-virtual
// address table.
#include <cstdio>
#include <cstring>

#include "cdk/vdec_types.h"
#include "soc_log.h"

namespace {

// Profile and level names by codec number (0-9) and the kit's profile and level codes.
constexpr const char* strProfile[10][6] = {
    {"Base Profile", "Main Profile", "Extended Profile", "High Profile", "Reserved Profile", "Reserved Profile"},
    {"Simple Profile", "Main Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile"},
    {"Simple Profile", "Main Profile", "SNR Scalable Profile", "Spatial Scalable Profile", "High Profile",
     "Reserved Profile"},
    {"Simple Profile", "Advanced Simple Profile", "Advanced Code Efficiency Profile", "Reserved Profile",
     "Reserved Profile", "Reserved Profile"},
    {"Base Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile"},
    {"Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile",
     "Reserved Profile"},
    {"Real video Version 8", "Real video Version 9", "Real video Version 10", "Reserved Profile", "Reserved Profile",
     "Reserved Profile"},
    {"Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile",
     "Reserved Profile"},
    {"Simple Profile", "Main Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile"},
    {"Base Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile", "Reserved Profile"},
};
// Rows follow the codec number, columns the level code. A bare "Level_" means the level is a
// number that the caller prints after it. The last column of each row is reserved, which is what
// clamp_index falls back on.
constexpr const char* strLevel[10][8] = {
    {"Level_1B", "Level_", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level"},
    {"Level_L0(LOW)", "Level_L1", "Level_L2", "Level_L3", "Level_L4(HIGH)", "Reserved Level", "Reserved Level",
     "Reserved Level"},
    {"High Level", "High 1440 Level", "Main Level", "Low Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level"},
    {"Level_L0", "Level_L1", "Level_L2", "Level_L3", "Level_L4", "Level_L5", "Level_L6", "Reserved Level"},
    {"Level_", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level", "Reserved Level"},
    {"Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level", "Reserved Level"},
    {"Level_", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level", "Reserved Level"},
    {"Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level", "Reserved Level"},
    {"Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level", "Reserved Level"},
    {"Level_", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level", "Reserved Level",
     "Reserved Level", "Reserved Level"},
};

// An index outside 0..n-1 goes to the last entry, not to the nearest one: with n = 8 both -1 and
// 12 give 7. This works as an "unknown" answer because both name tables end every row with a
// reserved entry.
int clamp_index(int v, int n) { return v >= 0 && v < n ? v : n - 1; }

constexpr int kAddrSlots = 100;
struct phys_virt_t {
  uint32_t phys;
  uintptr_t virt;
};
// The first gsAddrCount entries are in use and no two of them have the same phys, which
// InsertPhyAddr keeps true by searching before it appends. Entries are never removed.
phys_virt_t gsAddrTable[kAddrSlots];
int gsAddrCount;

}  // namespace

// info must not be null; it is read without a test.
void print_dec_initial_info(int codec, const vdec_initial_info_t* info) {
  if (codec < 0 || codec > 9) {
    soc_log_info("[VDEC]Invalid \"m_iBitstreamFormat\" value: %d", codec);
    // Row 0 stands in for an unknown codec so that the name tables are never indexed outside their
    // ten rows. The codec-specific lines further down then see 0 as well.
    codec = 0;
  }
  const vdec_initial_info_t& i = *info;
  soc_log_debug("---------------VIDEO INITIAL INFO-----------------\n");
  // Codecs whose level is a number print it after "Level_".
  int level = codec == 0 ? (i.level == 9 ? 0 : 1)
              : std::strcmp(strLevel[codec][0], "Level_") == 0 ? 0 : clamp_index(i.level, 8);
  // For codec 0, level 9 selects "Level_1B" and any other level, such as 40, selects "Level_" with
  // the number to follow. A row that starts with "Level_" stays at column 0 whatever the level is.
  // The other rows are indexed: codec 3 with level 3 prints "Level_L3".
  soc_log_debug("[VDEC]Profile: %s Level: %s", strProfile[codec][clamp_index(i.profile, 6)], strLevel[codec][level]);
  // The text is compared, not the column, because the bare "Level_" is in column 1 for codec 0 and
  // in column 0 for the other rows that have it.
  if (std::strcmp(strLevel[codec][level], "Level_") == 0) soc_log_debug("%d", i.level);
  soc_log_debug("\n");
  if (codec == 3)
    soc_log_debug("[VDEC]MPEG-4 data partition %d, reversible VLC %d, short header %d\n", i.mpeg4_flags[0],
                i.mpeg4_flags[1], i.mpeg4_flags[2]);
  if (codec == 1) soc_log_debug("[VDEC]VC-1 profile %d\n", i.profile);
  soc_log_debug("[VDEC]Aspect ratio %d, interlace %d\n", i.aspect_ratio, i.interlace);
  // frame_rate packs two 16-bit halves: the low one is the numerator, the high one the divisor
  // less one. 0x03E87530 gives res 30000 and div 1000, so 30000 / 1001 prints as 29.97. Adding one
  // also keeps a zero upper half from dividing by zero.
  unsigned res = static_cast<unsigned>(i.frame_rate) & 0xFFFF;
  unsigned div = (static_cast<unsigned>(i.frame_rate) >> 16) & 0xFFFF;
  soc_log_debug("[VDEC]Dec InitialInfo =>\n m_iPicWidth: %u\n m_iPicHeight: %u\n frameRate: %.2f\n frRes: %u\n frDiv: %u\n",
              static_cast<unsigned>(i.width), static_cast<unsigned>(i.height),
              static_cast<double>(res) / static_cast<double>(div + 1), res, div);
  soc_log_debug("---------------------------------------------------\n");
}

// A physical address that is already known gets its new virtual address in place, so a remapped
// buffer does not use a second slot.
void InsertPhyAddr(uint32_t phys, uintptr_t virt) {
  for (int k = 0; k < gsAddrCount; ++k)
    if (gsAddrTable[k].phys == phys) {
      gsAddrTable[k].virt = virt;
      return;
    }
  // Once all 100 slots are taken, a new address is left out without a message; known ones can
  // still be updated.
  if (gsAddrCount < kAddrSlots) gsAddrTable[gsAddrCount++] = {phys, virt};
}

// Only the exact address that was inserted matches; an address inside a buffer is not resolved to
// its start plus an offset. 0 means not found.
uintptr_t GetVirAddr(uint32_t phys) {
  for (int k = 0; k < gsAddrCount; ++k)
    if (gsAddrTable[k].phys == phys) return gsAddrTable[k].virt;
  return 0;
}

// Neither clock call touches hardware here; each hands its argument back.
int vpu_clock_on(int value) { return value; }
int vpu_clock_off(int value) { return value; }
