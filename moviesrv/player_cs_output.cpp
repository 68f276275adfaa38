// The output commands: screen mode, volume and TV-out, and the panel's steps that the HDMI
// switching (player_cs_hdmi.cpp) shares. Switching an output also turns the LCD's power and
// backlight off and on, reprograms the video layer, lowers the CPU clock for TV-out and
// resumes a paused video afterwards.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "player_cs.h"
#include "player_cs_log.h"
#include "soc_output_gen.h"
#include "soc_video_omx.h"
#include "sys/sys_ckc.h"
#include "sys/sys_volume.h"
#include "tc_lcdc.h"
#include "zarnof/zarnof.h"

namespace {

// Mixer levels run from 0 to 127; PlayerCS_set_volume drops a command carrying anything higher.
constexpr uint32_t conMixerLimit = 128;
constexpr int conMixerElement = 1;
constexpr unsigned long conBacklightOn = 0xF402;
constexpr unsigned long conBacklightOff = 0xF401;
constexpr int conGpioLcd = 69;
constexpr int conGpioOther = 67;
constexpr uint32_t conLcdPowerBit = 1u << 24;
constexpr int conTvCpuFreq = 5062500;  // 506.25 MHz in units of 100 Hz
constexpr int conCpuItemTv = 1;
constexpr int conCpuItemNormal = 0;
constexpr uint32_t conLcdWidth = 800, conLcdHeight = 480;

// TV encoder mode codes by TV type.
constexpr uint32_t con_tvout_mode_table[2] = {0, 0x100};

// Renderer display modes.
constexpr int FB_DISPMODE_FIT = 2;
constexpr int FB_DISPMODE_FULL = 3;
constexpr int FB_DISPMODE_FILL = 4;

// Any value other than fill or full, including one the protocol doesn't define, ends up as fit.
int screen_mode_to_display_mode(uint32_t mode) {
  switch (mode) {
    case CS_SCREEN_FILL: return FB_DISPMODE_FILL;
    case CS_SCREEN_FULL: return FB_DISPMODE_FULL;
    default: return FB_DISPMODE_FIT;
  }
}

// 16 (mute) for 0, else 10 - v / 10 within 0..10.
int davc_level_for(int user_volume) {
  if (user_volume <= 0) return DAVC_LEVEL_MUTE;
  // Integer division makes steps of ten: 35 gives 10 - 3 = 7, 5 gives 10 and 100 gives 0. A volume
  // of 110 or more would go negative and is held at 0.
  int level = 10 - user_volume / 10;
  return level < 0 ? 0 : level > 10 ? 10 : level;
}

bool player_is_active() {
  uint32_t state = cs_load(g_pCS_VideoInfo->player_state);
  return state == CS_STATE_PLAYING || state == CS_STATE_PAUSED;
}

// A device that can't be opened is only logged, so the output switch around this call carries on.
void backlight(unsigned long request) {
  const char* dev = "/dev/bl";
  int fd = open(dev, O_RDWR);
  if (fd < 0) {
    CS_ERR("can't open %s \n", dev);
    return;
  }
  uint32_t zero = 0;
  ioctl(fd, request, &zero);
  close(fd);
}

void video_layer_size(int fd, uint32_t width, uint32_t height, bool virtual_too) {
  fb_var_screeninfo var{};
  // The current settings are read first so that only the sizes change and the other fields go back
  // as the driver reported them.
  ioctl(fd, FBIOGET_VSCREENINFO, &var);
  var.xres = width;
  var.yres = height;
  if (virtual_too) {
    var.xres_virtual = width;
    var.yres_virtual = height;
  }
  ioctl(fd, FBIOPUT_VSCREENINFO, &var);
  soc_output_changed();
}

void set_video_format(int fd) {
  uint32_t format = TCC_LCDC_FORMAT_VIDEO;
  ioctl(fd, TCC_LCDC_SET_FORMAT, &format);
}

}  // namespace

void PlayerCS_set_volume(uint32_t argument) {
  // The argument packs two volumes: 0x00500040 means mixer level 64 in the low half and user
  // volume 80 in the high half.
  uint32_t mixer = argument & 0xFFFF;
  uint32_t user = argument >> 16;
  // Returning here also leaves the stored user volume as it was.
  if (mixer >= conMixerLimit) return;
  socaudio_mix_control_volume((int)mixer, conMixerElement);
  cs_store(g_pCS_VideoInfo->user_volume, user);
  // On the other outputs the user volume is only stored; the cable-in sequence applies it when the
  // picture moves to HDMI.
  if (cs_load(g_pCS_VideoInfo->output) == CS_OUTPUT_HDMI) PlayerCS_set_davc((int)user);
}

void PlayerCS_set_davc(int user_volume) {
  davc_init();
  davc_set(davc_level_for(user_volume));
  davc_deinit();
}

void PlayerCS_set_screen_mode(int mode) {
  // Stored before the call below, because player_video_get_fbsink_screen_mode reads it back from
  // the record.
  cs_store(g_pCS_VideoInfo->screen_mode, (uint32_t)mode);
  // While the output is HDMI the whole picture is shown; the stored mode comes back with the LCD.
  if (player_is_active()) PlayerCS_set_fbsinkmode(player_video_get_fbsink_screen_mode());
}

void PlayerCS_set_fbsinkmode(int display_mode) {
  int redraw = cs_load(g_pCS_VideoInfo->player_state) == CS_STATE_PAUSED ? 1 : 0;
  soc_video_omx_socdec_set_display_mode(display_mode, redraw);
}

int player_video_get_fbsink_screen_mode() {
  if (cs_load(g_pCS_VideoInfo->output) == CS_OUTPUT_HDMI) return FB_DISPMODE_FIT;
  return screen_mode_to_display_mode(cs_load(g_pCS_VideoInfo->screen_mode));
}

void PlayerCS_BacklightPowerOn() { backlight(conBacklightOn); }
void PlayerCS_BacklightPowerOff() { backlight(conBacklightOff); }

void PlayerCS_EnableLCDPower(int on) {
  uint32_t* lcd = gpio_get_port(conGpioLcd);
  // Both ports must be available before the power bit is touched, though only the first one is
  // written.
  if (!lcd || !gpio_get_port(conGpioOther)) return;
  if (on) *lcd |= conLcdPowerBit;
  else *lcd &= ~conLcdPowerBit;
}

void PlayerCS_EnableUI(int on) {
  // The layers are switched independently: one that can't be opened is skipped and the other still
  // changes. The video layer, fb0, is not touched.
  for (const char* dev : {"/dev/fb1", "/dev/fb2"}) {
    int fd = open(dev, O_RDWR);
    if (fd < 0) continue;
    uint32_t value = on ? 1 : 0;
    ioctl(fd, TCC_LCDC_LAYER_ONOFF, &value);
    close(fd);
  }
}

// The width is 720 for every code; only the height varies, and unlisted codes get 480. Both codes
// in con_tvout_mode_table give 720x486.
int PlayerCS_tvout_get_out_size(uint32_t code, uint32_t* width, uint32_t* height) {
  *width = 720;
  switch (code) {
    case 0: case 1: case 0x20: case 0x100: case 0x1010: *height = 486; break;
    case 0x10: case 0x11: case 0x110: case 0x120: case 0x130: case 0x140: case 0x150: case 0x1000: *height = 576; break;
    default: *height = 480; break;
  }
  return 1;
}

// Opening the video layer comes first, so if that fails the LCD stays lit and the status record
// still names the old output.
void PlayerCS_tvout_open(int type) {
  int fd = open("/dev/fb0", O_RDWR);
  if (fd < 0) return;
  PlayerCS_BacklightPowerOff();
  PlayerCS_EnableLCDPower(0);
  // The clock is only ever lowered here; one already at or below the TV value is kept.
  if (zar_cur_ckc_get_freq(0) > conTvCpuFreq) {
    cpu_ckc_set(conCpuItemTv);
    Sleep(100);
  }
  // Every type except 1 selects the first table entry.
  uint32_t code = con_tvout_mode_table[type == 1 ? 1 : 0];
  tc_lcdc_tvout mode{code, 0, 0};
  ioctl(fd, TCC_LCDC_TVOUT_MODE, &mode);
  uint32_t zero = 0;
  ioctl(fd, TCC_LCDC_TVOUT_OPEN, &zero);
  uint32_t width, height;
  PlayerCS_tvout_get_out_size(code, &width, &height);
  video_layer_size(fd, width, height, true);
  cs_store(g_pCS_VideoInfo->output_width, width);
  cs_store(g_pCS_VideoInfo->output_height, height);
  set_video_format(fd);
  close(fd);
  PlayerCS_InsurePlaying();
  // Kept so that a play command can reopen TV-out with the same type after its temporary close.
  g_iCS_TVOutType = type;
  cs_store(g_pCS_VideoInfo->tvout_on, 1);
  cs_store(g_pCS_VideoInfo->output, CS_OUTPUT_TV);
  cs_store(g_pCS_VideoInfo->tvout_parked, 0);
  CS_LOG("tvouttype = %d \n", type);
}

void PlayerCS_tvout_close(int temporary) {
  // A second temporary close has nothing left to do, but a final close must still run when parked
  // to bring the LCD back.
  if (cs_load(g_pCS_VideoInfo->tvout_parked) && temporary) return;
  int fd = open("/dev/fb0", O_RDWR);
  if (fd < 0) return;
  uint32_t zero = 0;
  ioctl(fd, TCC_LCDC_TVOUT_CLOSE, &zero);
  video_layer_size(fd, conLcdWidth, conLcdHeight, false);
  set_video_format(fd);
  close(fd);
  // A parked TV-out still reads as CS_OUTPUT_TV with the LCD dark. PlayerCS_play relies on that to
  // know it must reopen TV-out.
  if (temporary) {
    cs_store(g_pCS_VideoInfo->tvout_parked, 1);
    return;
  }
  // Only a clock standing exactly at the TV value is raised again.
  if (zar_cur_ckc_get_freq(0) == conTvCpuFreq) cpu_ckc_set(conCpuItemNormal);
  Sleep(100);
  PlayerCS_EnableLCDPower(1);
  Sleep(200);
  PlayerCS_InsurePlaying();
  Sleep(200);
  // The backlight comes on last, after the panel has power and a paused video has been resumed.
  PlayerCS_BacklightPowerOn();
  cs_store(g_pCS_VideoInfo->tvout_on, 0);
  cs_store(g_pCS_VideoInfo->output, CS_OUTPUT_LCD);
}

void PlayerCS_hdmi_cable_in_fbsinkmode() {
  if (cs_load(g_pCS_VideoInfo->screen_mode) == 0) return;
  // Fit is passed directly because the output field doesn't say HDMI until the end of the cable-in
  // sequence, so player_video_get_fbsink_screen_mode would still return the stored mode.
  PlayerCS_set_fbsinkmode(FB_DISPMODE_FIT);
  Sleep(20);
}

// The stored screen mode back to the renderer once the picture leaves HDMI.
void PlayerCS_hdmi_cable_out_fbsinkmode() {
  uint32_t mode = cs_load(g_pCS_VideoInfo->screen_mode);
  // Mode 0 is fit, which is also what HDMI uses, so the renderer needs no change and the wait is
  // skipped.
  if (mode == 0) return;
  cs_store(g_pCS_VideoInfo->screen_mode, mode);
  // The output field still says HDMI at this point of the cable-out sequence, so the stored mode
  // is mapped directly: fill (1) becomes display mode 4.
  if (player_is_active()) PlayerCS_set_fbsinkmode(screen_mode_to_display_mode(mode));
  Sleep(20);
}
