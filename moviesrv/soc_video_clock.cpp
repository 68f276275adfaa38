// Clock levels: the chip runs only as fast as the open file needs.
#include "soc_log.h"
#include "soc_video_clock.h"

#include <cstdio>

#include "player_cs.h"
#include "soc_video_omx.h"
#include "sys/sys_ckc.h"
#include "zarnof/zarnof.h"

// Turns the open file's picture size and codecs into one level from 0 to 11 and uses it as the
// index into one table per clock. soc_video_dec_set_appclock works out the level and sends it to
// soc_video_dec_set_clock, which routes by type to the CPU, memory-bus or peripheral-bus call.
// Index 0 holds the items for a closed file. The presets of server start and exit bypass the
// tables and pass their items directly.
const int cpu_freq[SOC_VIDEO_CLOCK_LEVELS] = {5, 24, 24, 24, 24, 5, 0, 0, 0, 0, 0, 0};
const int bus_freq_grp[SOC_VIDEO_CLOCK_LEVELS] = {34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34};
const int bus_freq_vbus[SOC_VIDEO_CLOCK_LEVELS] = {31, 4, 4, 4, 4, 3, 1, 1, 1, 1, 1, 1};
const int bus_freq_vcodec[SOC_VIDEO_CLOCK_LEVELS] = {31, 5, 5, 5, 5, 4, 2, 2, 2, 2, 2, 2};
const int bus_freq_ddi[SOC_VIDEO_CLOCK_LEVELS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int bus_freq_smu[SOC_VIDEO_CLOCK_LEVELS] = {6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3};
const int bus_freq_iob[SOC_VIDEO_CLOCK_LEVELS] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
const int bus_freq_mem[SOC_VIDEO_CLOCK_LEVELS] = {5, 10, 10, 7, 7, 5, 3, 3, 3, 3, 3, 3};

namespace {

constexpr int conClockCpu = 0;
constexpr int conClockMem = 7;
// Last valid index of the tables, 11. It is also the level forced for DTS and the ceiling for
// every step up.
constexpr int conTopLevel = SOC_VIDEO_CLOCK_LEVELS - 1;
// The kit's DTS decoder slot, and the video codecs that need one level more.
constexpr int conAudioCodecDts = 6;
constexpr int conVideoCodecVc1 = 1;
constexpr int conVideoCodecRv = 6;
constexpr int conTvCpuItem = 1;

// Peripheral-bus tables by bus number 1..6.
constexpr const int* conBusTables[] = {nullptr, bus_freq_grp, bus_freq_vbus, bus_freq_vcodec,
                                       bus_freq_ddi, bus_freq_smu, bus_freq_iob};

struct pixel_level {
  long long max_pixels;
  int level;
};
// Must stay in ascending order, because the lookup takes the first row that fits. 640x480 is
// 307200 pixels and gives 3, one pixel more gives 4, and a picture above 921600 falls through to
// 6.
constexpr pixel_level conPixelLevels[] = {
    {76800, 1}, {129600, 2}, {307200, 3}, {345600, 4}, {921600, 5},
};

// Bus n takes the item at index n - 1, as the buses count from 1.
constexpr int conStartBusItems[6] = {4, 10, 10, 3, 24, 6};
constexpr int conExitBusItems[6] = {34, 34, 34, 1, 6, 4};
constexpr int conStartPeriOff[] = {2, 5, 6, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                   21, 22, 25, 26, 28, 29, 30, 32, 33};
constexpr int conStartDdiOff[] = {0, 1, 2, 5, 6, 8};

void set_bus_item(int bus, int item) {
  // The driver call takes the address of a byte, so an item must lie within 0 to 255 to arrive
  // unchanged.
  unsigned char byte = (unsigned char)item;
  fbus_ckc_set(&byte, bus);
}

void set_bus_items(const int (&items)[6]) {
  for (int bus = 1; bus <= 6; ++bus) set_bus_item(bus, items[bus - 1]);
}

}  // namespace

int soc_video_dec_get_base_clock_level(int width, int height) {
  // Widened before the multiplication so that large dimensions cannot overflow an int.
  long long pixels = (long long)width * height;
  for (const pixel_level& p : conPixelLevels)
    if (pixels <= p.max_pixels) return p.level;
  return 6;
}

void soc_video_dec_set_clock(int type, int level, int offset) {
  // Checked for every type, so a caller using a type above 7 must still pass a valid level
  // although only offset is used there.
  if (level < 0 || level > conTopLevel) return;
  if (type == conClockCpu) {
    cpu_ckc_set(cpu_freq[level] + offset);
  } else if (type == conClockMem) {
    bus_ckc_set(bus_freq_mem[level] + offset);
  } else if (type >= 1 && type <= 6) {
    // The null entry at index 0 lets the bus number index the list directly; the range test keeps
    // it from being reached.
    set_bus_item(type, conBusTables[type][level] + offset);
  } else if (type > conClockMem) {
    set_bus_item(type, offset);
  }
}

int soc_video_dec_set_appclock(const OMX_Video_Dec_AppPriv* ctx) {
  int level = soc_video_dec_get_base_clock_level((int)ctx->width, (int)ctx->height);
  // Replaces the level from the picture size; at 11 neither of the later steps can raise it
  // further.
  if (ctx->audio_codec == conAudioCodecDts) level = conTopLevel;
  // A 1280x720 VC-1 file starts at 5 and becomes 6 here, then 7 if it is on a peripheral.
  if ((ctx->video_codec == conVideoCodecVc1 || ctx->video_codec == conVideoCodecRv) && level < conTopLevel) ++level;
  if (player_video_file_is_in_peripheral()) {
    soc_log_info("soc_video_dec_set_appclock mediaWidth=%d mediaHeight=%d \n", (int)ctx->width, (int)ctx->height);
    soc_log_info("soc_video_dec_set_appclock clock_level=%d \n", level);
    soc_log_info("soc_video_dec_set_appclock video file is on a peripheral \n");
    if (level < conTopLevel) ++level;
  }
  if (level <= 5) {
    SetChipCoreVoltageLevel(1);
    soc_video_dec_set_clock(conClockCpu, level, 0);
  } else {
    SetChipCoreVoltageLevel(2);
    // TV output swaps the CPU item only from level 6 up; below that the table's item is used in
    // either output mode.
    if (player_video_get_output_mode() == CS_OUTPUT_TV)
      player_tvout_set_cpu_ckc();
    else
      soc_video_dec_set_clock(conClockCpu, level, 0);
  }
  // Starts at 2, so bus 1 keeps its item from server start; type 7 is the memory bus.
  for (int type = 2; type <= conClockMem; ++type) soc_video_dec_set_clock(type, level, 0);
  return level;
}

void soc_video_dec_init_appclock() {
  soc_video_dec_set_clock(conClockCpu, 0, 0);
  for (int type = 2; type <= conClockMem; ++type) soc_video_dec_set_clock(type, 0, 0);
}

void PlayerCS_Init_Clock() {
  set_bus_items(conStartBusItems);
  for (int id : conStartPeriOff) peri_ckc_off(id);
  for (int id : conStartDdiOff) ddi_ckc_set(id, 0);
  // These are raw items, not levels, so they do not go through the tables.
  cpu_ckc_set(2);
  bus_ckc_set(5);
}

void PlayerCS_Deinit_Clock() { set_bus_items(conExitBusItems); }

void player_tvout_set_cpu_ckc() { cpu_ckc_set(conTvCpuItem); }
