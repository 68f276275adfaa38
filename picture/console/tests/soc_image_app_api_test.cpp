// The display buffers over the board's pool: the pool opens only with both "/proc/soc" values
// and a region above 4 MB, reservations come and go newest first, a refused one is size 0,
// black fills, and the copy of the valid buffer into the video layer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "board/board_mem.h"
#include "soc_image_app_api.h"
#include "sys/soc_image_util.h"

namespace {

TEST(ImageBuffers, PoolOpensOnlyWithBothValues) {
  // A null stands for a value that is not provided. The third row sits exactly on the 4 MB limit
  // and is refused because the region must be larger; the last two rows hold text that is not a
  // number.
  const struct {
    const char* addr;
    const char* size;
  } refused[] = {{nullptr, "128"}, {"0x40000000", nullptr}, {"0x40000000", "4"}, {"zz", "128"}, {"0x40000000", "x"}};
  for (const auto& r : refused) {
    ASSERT_EQ(board_mem_set_vcodec(r.addr, r.size), 0);
    EXPECT_EQ(soc_image_app_memory_init(), 1) << (r.addr ? r.addr : "-") << " " << (r.size ? r.size : "-");
    EXPECT_EQ(soc_image_app_get_memory_buffer_ptr()->dec.size, 0u);
    EXPECT_EQ(soc_image_app_get_register_value_ptr()->map.fd, 0);  // the mapping record closed
    // Called after a refused init as well, so each row starts from a closed pool.
    soc_image_app_memory_deinit();
  }
}

TEST(ImageBuffers, ReservationsBlackFillsAndTheVideoLayerCopy) {
  image_set_image_default_width(800);
  image_set_image_default_height(480);
  image_set_image_dec_default_width(800);
  image_set_image_dec_default_height(480);
  ASSERT_EQ(soc_image_app_memory_init(), 0);
  soc_image_gbuf* g = soc_image_app_get_memory_buffer_ptr();
  ASSERT_EQ(g->dec.size, 800u * 480 * 2);
  soc_image_app_PhysicMemory_Init_first_buf();
  soc_image_app_PhysicMemory_Init_second_buf();
  ASSERT_EQ(g->first.size, 800u * 480 * 2);
  // Reservations are cut from the pool one behind the other, so the second starts at the byte
  // where the first ends.
  EXPECT_EQ(g->second.phy, g->first.phy + g->first.size);
  soc_image_app_PhysicMemory_Init_decbackup_buf(100000, 100000);  // more than the pool
  EXPECT_EQ(g->backup.size, 0u);

  soc_image_app_memory_memset_buf(&g->dec, 0);
  const auto* dec = reinterpret_cast<const unsigned char*>(g->dec.addr);
  // Black in this buffer is luma 0 with neutral chroma 128. Checking the first and the last byte
  // shows that the fill reaches the end of all 768000 bytes.
  EXPECT_EQ(dec[0], 0);
  EXPECT_EQ(dec[g->dec.size - 1], 128);

  auto* first = reinterpret_cast<uint16_t*>(g->first.addr);
  for (size_t i = 0; i < 800 * 480; ++i) first[i] = 0xF800;  // red
  soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_FIRST);
  EXPECT_EQ(soc_image_app_get_valid_buffer_ptr(SOC_IMAGE_BUF_FIRST), g->first.addr);
  // A number that names no buffer comes back unchanged instead of as an address.
  EXPECT_EQ(soc_image_app_get_valid_buffer_ptr(7), 7u);
  ASSERT_EQ(soc_image_app_socdec_display(800, 480), 0);
  const int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  // The mapping is shared, so px also shows what the second display call writes.
  void* fb = mmap(nullptr, 800 * 480 * 2, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(fb, MAP_FAILED);
  const auto* px = static_cast<const uint16_t*>(fb);
  EXPECT_EQ(px[0], 0xF800);
  EXPECT_EQ(px[800 * 480 - 1], 0xF800);
  soc_image_app_set_valid_buffer(SOC_IMAGE_BUF_NONE);
  ASSERT_EQ(soc_image_app_socdec_display(800, 480), 0);
  EXPECT_EQ(px[400], 0);  // nothing valid: cleared
  munmap(fb, 800 * 480 * 2);
  close(fd);

  // The second buffer lies on top of the first, so it goes back first. That the new first buffer
  // then starts right behind dec shows that both spaces were returned.
  soc_image_app_PhysicMemory_Recover_second_buf();
  soc_image_app_PhysicMemory_Recover_first_buf();
  soc_image_app_PhysicMemory_Init_first_buf();
  EXPECT_EQ(soc_image_app_get_valid_phy_buffer_ptr(SOC_IMAGE_BUF_FIRST), g->dec.phy + g->dec.size);
  soc_image_app_memory_deinit();
  EXPECT_EQ(soc_image_app_get_memory_buffer_ptr()->first.size, 0u);
}

}  // namespace
