// Output switching against the board: the controller's requests, the video layer's size, the
// backlight, the LCD power line, the CPU clock, the mixer and the digital volume, and the
// resume of a paused video after every switch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "board/board_backlight.h"
#include "board/board_chip.h"
#include "board/board_ckc.h"
#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "edid_builder.h"
#include "player_cs.h"
#include "sound_fixture.h"
#include "sys/sys_ckc.h"
#include "zarnof/zarnof.h"

namespace {

// Runs the switching code in-process on a zeroed block and checks it from two sides: the status
// words it leaves in the block, and what the board model recorded (requests, GPIO, clock,
// backlight). The CPU clock starts at the first table entry, because the TV tests depend on the
// speed they leave from.
class PlayerCsOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CS_CmdInfo{};
    g_pCS_CmdInfo = &block_;
    g_pCS_VideoInfo = &block_.video_info;
    ASSERT_EQ(gpio_init(), 0);
    board_ckc_set_cpu_freq(FcoreItemValue[0]);
  }
  void TearDown() override {
    gpio_deinit();
    g_pCS_CmdInfo = nullptr;
    g_pCS_VideoInfo = nullptr;
  }
  CS_VideoInfo& info() { return block_.video_info; }
  void pause_video() { info().player_state = CS_STATE_PAUSED; }
  bool resumed() const { return block_.video_info.player_state == CS_STATE_PLAYING; }
  // The ports are indexed from 'A', so 69 - 'A' is 4, port E.
  bool lcd_power() const { return board_chip()->gpio[69 - 'A'] & BOARD_GPIO_LCD_POWER; }
  bool backlight_on() const {
    board_backlight_state s{};
    return board_backlight_get(&s) && s.on;
  }
  // Reading does not empty the log, so its size can be compared before and after a call; at most
  // 256 entries are returned.
  std::vector<board_lcdc_request> requests() const {
    std::vector<board_lcdc_request> r(256);
    r.resize(board_lcdc_log_read(r.data(), r.size()));
    return r;
  }
  // Matches the first argument only; the others are ignored.
  static bool has(const std::vector<board_lcdc_request>& log, int layer, uint32_t req, uint32_t arg0) {
    for (const auto& r : log)
      if (r.layer == layer && r.request == req && r.args[0] == arg0) return true;
    return false;
  }
  // Opens the device anew for each look. If that fails the struct stays zero and the size checks
  // fail.
  static fb_var_screeninfo video_layer() {
    fb_var_screeninfo var{};
    int fd = open("/dev/fb0", O_RDWR);
    ioctl(fd, FBIOGET_VSCREENINFO, &var);
    close(fd);
    return var;
  }
  CS_CmdInfo block_;
};

TEST_F(PlayerCsOutput, TvOutOpenAndCloseProgramTheVideoLayerAndTheClock) {
  struct {
    int type;
    uint32_t code;
  } const types[] = {{0, 0}, {1, 0x100}, {2, 0}, {-1, 0}};
  // Type 1 alone selects code 0x100; 2 and the invalid -1 fall back to 0, while g_iCS_TVOutType
  // keeps the type as passed.
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    // Each round starts with a fast clock, a powered LCD and a paused video, so that the slower
    // clock, the lost power and the resume must come from the open.
    board_ckc_set_cpu_freq(FcoreItemValue[0]);
    PlayerCS_EnableLCDPower(1);
    pause_video();
    PlayerCS_tvout_open(t.type);
    auto log = requests();
    EXPECT_TRUE(has(log, 0, 96, t.code));
    EXPECT_TRUE(has(log, 0, 97, 0));
    EXPECT_TRUE(has(log, 0, 23, 26));
    fb_var_screeninfo var = video_layer();
    EXPECT_EQ(var.xres, 720u);
    EXPECT_EQ(var.yres, 486u);
    EXPECT_EQ(info().output_width, 720u);
    EXPECT_EQ(info().output_height, 486u);
    EXPECT_EQ(info().output, CS_OUTPUT_TV);
    EXPECT_EQ(info().tvout_on, 1u);
    EXPECT_EQ(g_iCS_TVOutType, t.type);
    EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[1]);
    EXPECT_FALSE(backlight_on());
    EXPECT_FALSE(lcd_power());
    EXPECT_TRUE(resumed());

    pause_video();
    // Argument 0 closes fully and brings the LCD back; 1 only parks the output.
    PlayerCS_tvout_close(0);
    EXPECT_TRUE(has(requests(), 0, 98, 0));
    var = video_layer();
    EXPECT_EQ(var.xres, 800u);
    EXPECT_EQ(var.yres, 480u);
    EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[0]);
    EXPECT_TRUE(lcd_power());
    EXPECT_TRUE(backlight_on());
    EXPECT_EQ(info().output, CS_OUTPUT_LCD);
    EXPECT_EQ(info().tvout_on, 0u);
    EXPECT_TRUE(resumed());
  }
  // The CPU comes back only from exactly 506.25 MHz; a slower one stays.
  board_ckc_set_cpu_freq(FcoreItemValue[3]);
  PlayerCS_tvout_open(0);
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[3]);
  PlayerCS_tvout_close(0);
  EXPECT_EQ(board_ckc_cpu_freq(), FcoreItemValue[3]);
}

// Parking sends requests but leaves tvout_on and the output at TV. The log sizes show that a
// second park does nothing, and the next open clears the parked flag.
TEST_F(PlayerCsOutput, ParkedTvOutKeepsItsOutputForTheNextPlay) {
  PlayerCS_tvout_open(1);
  size_t before = requests().size();
  PlayerCS_tvout_close(1);
  EXPECT_EQ(info().tvout_parked, 1u);
  EXPECT_EQ(info().tvout_on, 1u);
  EXPECT_EQ(info().output, CS_OUTPUT_TV);
  size_t parked = requests().size();
  EXPECT_GT(parked, before);
  PlayerCS_tvout_close(1);  // already parked: nothing
  EXPECT_EQ(requests().size(), parked);
  PlayerCS_tvout_open(g_iCS_TVOutType);
  EXPECT_EQ(info().tvout_parked, 0u);
}

TEST_F(PlayerCsOutput, VolumeOnTheMixerAndOnHdmi) {
  // One word carries both volumes: the user's 50 in the upper 16 bits, the mixer's 127 in the
  // lower. 127 is accepted and 128 is not, and a refused word changes neither half.
  PlayerCS_set_volume((50u << 16) | 127);
  EXPECT_EQ(sound_mixer_value(1, 0), 127);
  EXPECT_EQ(info().user_volume, 50u);
  PlayerCS_set_volume((70u << 16) | 128);  // ignored entirely
  EXPECT_EQ(sound_mixer_value(1, 0), 127);
  EXPECT_EQ(info().user_volume, 50u);
  uint32_t sets = board_chip()->davc_sets.load();
  EXPECT_EQ(sets, 0u);  // no attenuation on the LCD

  // Setting the output word by hand is enough to choose the HDMI path. There user volume 50 gives
  // level 5 and 0 gives level 16, so a higher level is quieter.
  info().output = CS_OUTPUT_HDMI;
  PlayerCS_set_volume((50u << 16) | 127);
  EXPECT_EQ(board_chip()->davc_level.load(), 5);
  PlayerCS_set_volume(0);
  EXPECT_EQ(board_chip()->davc_level.load(), 16);
  EXPECT_EQ(sound_mixer_value(1, 0), 0);
}

// Polls the idle tick until the output is the wanted one (the hot-plug thread reports the
// cable asynchronously).
bool tick_until(const CS_VideoInfo& info, uint32_t output) {
  // Waits up to 3 seconds, 300 rounds of 10 ms. The test has to call the tick itself, since no
  // server loop runs here; an output that already matches returns without a tick.
  for (int i = 0; i < 300 && cs_load(info.output) != output; ++i) {
    usleep(10000);
    PlayerCS_timer();
  }
  return cs_load(info.output) == output;
}

TEST_F(PlayerCsOutput, HdmiCableInAndOutSwitchThePanel) {
  // The switch takes its attenuation from this stored volume: 50 becomes level 5 with no volume
  // command, and the return to the LCD sets 0.
  info().user_volume = 50;
  info().screen_mode = CS_SCREEN_FILL;
  PlayerCS_EnableLCDPower(1);
  PlayerCS_BacklightPowerOn();
  // The EDID is in place before the cable is reported, so the size is there to be read once the
  // hot-plug is seen.
  edid_plug(edid_tv_720p());
  board_hpd_set(1);
  pause_video();
  PlayerCS_hdmi_open();
  ASSERT_TRUE(tick_until(info(), CS_OUTPUT_HDMI));
  EXPECT_EQ(info().hdmi_cable_in, 1u);
  EXPECT_EQ(info().output_width, 1280u);
  EXPECT_EQ(board_chip()->davc_level.load(), 5);
  EXPECT_TRUE(has(requests(), 1, 16, 0));
  EXPECT_TRUE(has(requests(), 2, 16, 0));
  EXPECT_FALSE(backlight_on());
  EXPECT_FALSE(lcd_power());
  EXPECT_TRUE(resumed());
  // The whole picture on HDMI, whatever the screen mode; the mode itself is kept.
  EXPECT_EQ(player_video_get_fbsink_screen_mode(), 2);
  PlayerCS_set_screen_mode(CS_SCREEN_FULL);
  EXPECT_EQ(info().screen_mode, (uint32_t)CS_SCREEN_FULL);
  EXPECT_EQ(player_video_get_fbsink_screen_mode(), 2);

  // Paused again, because the first switch left the video playing and the resume on unplugging
  // could not be told apart.
  pause_video();
  board_hpd_set(0);
  ASSERT_TRUE(tick_until(info(), CS_OUTPUT_LCD));
  EXPECT_EQ(info().hdmi_cable_in, 0u);
  EXPECT_EQ(board_chip()->davc_level.load(), 0);
  EXPECT_TRUE(lcd_power());
  EXPECT_TRUE(backlight_on());
  EXPECT_TRUE(resumed());
  EXPECT_EQ(player_video_get_fbsink_screen_mode(), 3);
  // Close withdraws the request; the library stays open until the release.
  PlayerCS_hdmi_close();
  EXPECT_EQ(info().hdmi_requested, 0u);
  PlayerCS_hdmi_release();
  EXPECT_EQ(info().hdmi_lib_open, 0u);
}

}  // namespace
