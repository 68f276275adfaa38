// The decoder state record and the blanking of the GUI layers at start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "board/board_fb.h"
#include "soc_video_dec.h"
#include "soc_video_omx.h"

namespace {

// The whole layer memory as the board holds it.
std::vector<unsigned char> layer_memory(int layer) {
  // Reads the backing file at the layer's physical offset instead of mapping the device, so the
  // result does not depend on the layer's current screen settings. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  char path[4096];
  EXPECT_EQ(board_fb_memory_path(layer, path, sizeof path), 0);
  std::vector<unsigned char> bytes(board_fb_memory_size(layer));
  int fd = ::open(path, O_RDONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), board_fb_phys(layer)), (ssize_t)bytes.size());
  close(fd);
  return bytes;
}

// An ASSERT in here leaves only this helper, not the test that called it.
void paint_layer(const char* device, unsigned char value) {
  int fd = open(device, O_RDWR);
  ASSERT_GE(fd, 0) << device;
  size_t len = BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2;
  void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(p, MAP_FAILED);
  memset(p, value, len);
  munmap(p, len);
  close(fd);
}

// len must not exceed the size of bytes; it is not checked here.
bool all_bytes(const std::vector<unsigned char>& bytes, size_t len, unsigned char value) {
  for (size_t i = 0; i < len; ++i)
    if (bytes[i] != value) return false;
  return true;
}

// Looks at raw bytes, padding included, so it holds only if the record was cleared as a whole and
// not field by field.
bool record_is_zero() {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&g_SOC_Video_Dec);
  for (size_t i = 0; i < sizeof g_SOC_Video_Dec; ++i)
    if (p[i]) return false;
  return true;
}

TEST(SocVideoDec, InitBlanksTheGuiLayersAndDeinitClearsEverything) {
  paint_layer("/dev/fb1", 0xFF);
  paint_layer("/dev/fb2", 0x5A);
  // Dirties the record first; otherwise an Init that cleared nothing could still pass.
  SOC_Video_Dec_Set_Index(7);
  SOC_Video_Dec_Set_Thumb_Size(160, 90);
  strcpy(SOC_Video_Dec_Get_Name(), "left over");

  SOC_Video_Dec_Init();
  EXPECT_EQ(SOC_Video_Dec_Get_State(), 2);
  // State 2 is the one value that Init leaves set. It is taken out for the byte comparison and put
  // back so that Deinit starts from the state Init produced.
  SOC_Video_Dec_Set_State(0);
  EXPECT_TRUE(record_is_zero());
  SOC_Video_Dec_Set_State(2);
  ASSERT_NE(g_pOMX_Video_Dec_AppPriv, nullptr);
  const size_t gui = BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2;
  EXPECT_TRUE(all_bytes(layer_memory(1), gui, 0));
  EXPECT_TRUE(all_bytes(layer_memory(2), gui, 0));

  SOC_Video_Dec_Deinit();
  EXPECT_TRUE(record_is_zero());
  EXPECT_EQ(g_pOMX_Video_Dec_AppPriv, nullptr);
}

// After TV-out the video layer may report a larger size than the GUI layers hold: their
// mapping fails and they are skipped, the rest of the start goes on.
TEST(SocVideoDec, GuiLayerLargerThanItsMemoryIsSkipped) {
  int fd = open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0);
  fb_var_screeninfo var{};
  ASSERT_EQ(ioctl(fd, FBIOGET_VSCREENINFO, &var), 0);
  EXPECT_EQ(var.xres, 800u);
  EXPECT_EQ(var.yres, 480u);
  // 720 x 576 is 414720 pixels against 384000 for 800 x 480: narrower, yet larger in total, which
  // is what makes the mapping too long.
  var.xres = var.xres_virtual = 720;
  var.yres = var.yres_virtual = 576;
  ASSERT_EQ(ioctl(fd, FBIOPUT_VSCREENINFO, &var), 0);
  close(fd);
  paint_layer("/dev/fb1", 0xFF);

  SOC_Video_Dec_Init();
  EXPECT_EQ(SOC_Video_Dec_Get_State(), 2);
  EXPECT_NE(g_pOMX_Video_Dec_AppPriv, nullptr);
  // The paint must survive whole: a skipped layer is left as it was, not blanked in part.
  EXPECT_TRUE(all_bytes(layer_memory(1), BOARD_FB_WIDTH * BOARD_FB_HEIGHT * 2, 0xFF));
  SOC_Video_Dec_Deinit();
}

}  // namespace
