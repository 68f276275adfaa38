// The generated table, its hardware layout, and the load into the gamut mapper.
#include <cstring>
#include <mutex>

#include "sys/sys_reg.h"
#include "viqe_gamut.h"

// Holds the table the generators write and moves it to the hardware in two steps.
// gamut_table_publish snapshots the finished cube, and LoadHwLUT3D packs that snapshot into words
// spread over eight banks. Publishing must follow a completed generator; before the first publish
// the loader writes zeros.
int32_t YUVCube[GAMUT_ENTRIES][3];

namespace {

// The table the loader writes: a copy of YUVCube taken after a generator returned.
int32_t g_GamutPublished[GAMUT_ENTRIES][3];
// Guards only g_GamutPublished; YUVCube must be idle while it is copied.
std::mutex g_GamutPublishMutex;

inline volatile uint32_t* reg_at(volatile void* base, uint32_t offset) {
  return reinterpret_cast<volatile uint32_t*>(reinterpret_cast<volatile uint8_t*>(base) + offset);
}

}  // namespace

// Banks follow the parity of the indices, so the eight corners of a grid cell fall in different
// banks. An even index has 5 positions and an odd one 4: (3, 4, 5) goes to bank 5, word (1 * 5 +
// 2) * 4 + 2 = 30.
void gamut_table_address(int i, int j, int k, int* bank, int* word) {
  const int nj = (j % 2 == 0) ? 5 : 4;
  const int nk = (k % 2 == 0) ? 5 : 4;
  *bank = 4 * (i % 2) + 2 * (j % 2) + (k % 2);
  *word = ((i / 2) * nj + (j / 2)) * nk + (k / 2);
}

// Masking wraps rather than clamps, so entries must already be 0..255.
uint32_t gamut_table_word(const int32_t entry[3]) {
  return ((uint32_t)(entry[0] & 0xFF) << 16) | ((uint32_t)(entry[1] & 0xFF) << 8) | (uint32_t)(entry[2] & 0xFF);
}

void gamut_table_publish() {
  std::lock_guard<std::mutex> g(g_GamutPublishMutex);
  memcpy(g_GamutPublished, YUVCube, sizeof g_GamutPublished);
}

void LoadHwLUT3D(volatile void* registers) {
  // The private copy lets the lock go before the slow register writes and keeps a publish from
  // mixing two tables.
  int32_t table[GAMUT_ENTRIES][3];
  {
    std::lock_guard<std::mutex> g(g_GamutPublishMutex);
    memcpy(table, g_GamutPublished, sizeof table);
  }
  sys_writel(0xFFFF, reg_at(registers, GAMUT_CTRL_OFFSET));
  for (int i = 0; i < GAMUT_GRID; ++i) {
    for (int j = 0; j < GAMUT_GRID; ++j) {
      for (int k = 0; k < GAMUT_GRID; ++k) {
        int bank, word;
        gamut_table_address(i, j, k, &bank, &word);
        uint32_t offset = GAMUT_TABLE_OFFSET + GAMUT_BANK_BYTES * (uint32_t)bank + 4u * (uint32_t)word;
        sys_writel(gamut_table_word(table[81 * i + 9 * j + k]), reg_at(registers, offset));
      }
    }
  }
  sys_writel(0, reg_at(registers, GAMUT_CTRL_OFFSET));
}
