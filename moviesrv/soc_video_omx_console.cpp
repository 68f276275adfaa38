/*
 * Carries out console commands on the process-wide engine context: stepping, scanning, stream
 * choice, audio settings, output window, TV-out and reports. Playback commands check app_state,
 * drive the engine and then record the new state. Settings travel as vendor records to the
 * demuxer, audio decoder or renderer. A request that comes too early is parked: a window waits in
 * g_pending_window until soc_video_omx_console_take_window moves it into a context, and a stream
 * choice waits in the context for the next open.
 */
#include "soc_log.h"
#include "soc_video_omx_console.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdmx_front.h"
#include "omx/omx_base_component.h"
#include "omx/omx_vendor.h"
#include "hdmi_interface.h"
#include "soc_video_dec.h"
#include "tc_lcdc.h"
#include "soc_video_omx.h"

namespace {

constexpr uint32_t conErrorNotSupportContainer = 0x80001006;
constexpr uint32_t conErrorComponentLoad = 0x90000001;
constexpr int conContainerTs = 5;
constexpr int conCdmxTsProgramInfo = 8;

OMX_Video_Dec_AppPriv* ctx_now() { return g_pOMX_Video_Dec_AppPriv; }

// Shared refusal of a command. Without a context it logs state 0, the same number as
// SOC_APP_CLOSED.
int invalid(const char* fn, int line, const OMX_Video_Dec_AppPriv* ctx) {
  soc_log_info("%s %d INVALID CMD : APP State:%d \n", fn, line, ctx ? ctx->app_state : 0);
  return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
}

// One field of the audio decoder's information record, by configuration or parameter.
int send_audio_info(uint32_t index, OMX_U32 OMX_VENDOR_AUDIOINFOTYPE::*field, int mode, bool param = false) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return (int)OMX_ErrorInvalidComponent;
  OMX_VENDOR_AUDIOINFOTYPE info{};
  setHeader(&info, sizeof info);
  // The member pointer selects the one field to fill; apart from the header, the others stay zero.
  info.*field = (OMX_U32)mode;
  return (int)omx_client_set_config(ctx->adec, index, &info, param);
}

// For settings whose index is known only by name: the decoder translates the name first, then the
// record goes out through send_audio_info. A failed lookup returns the decoder's own error and
// sends nothing.
int send_audio_extension(const char* name, OMX_U32 OMX_VENDOR_AUDIOINFOTYPE::*field, int mode, bool param) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  auto* c = ctx ? static_cast<OMX_COMPONENTTYPE*>(ctx->adec) : nullptr;
  if (!c) return (int)OMX_ErrorInvalidComponent;
  OMX_INDEXTYPE index{};
  if (OMX_ERRORTYPE r = c->GetExtensionIndex(c, const_cast<char*>(name), &index)) return (int)r;
  return send_audio_info((uint32_t)index, field, mode, param);
}

// Where the console keeps an output window while no engine context exists.
struct pending_window {
  int pending;
  uint32_t rect[4];
} g_pending_window;

// Hours are not wrapped, minutes and seconds are: 3725000 ms prints as 01:02:05.
void print_hms(const char* label, uint32_t ms) {
  soc_log_info("   %s\t: %02d:%02d:%02d (hh/mm/ss)\n", label, (int)(ms / 3600000), (int)(ms / 60000 % 60),
         (int)(ms / 1000 % 60));
}

// Prints the code's characters in both byte orders, lowest byte first: 0x34363248 gives H264/462H.
void print_fourcc(const char* label, uint32_t v) {
  auto ch = [](uint32_t b) { return (char)(b & 0xFF); };
  soc_log_info("   %s\t: %08x(%c%c%c%c/%c%c%c%c)\n", label, v, ch(v), ch(v >> 8), ch(v >> 16), ch(v >> 24), ch(v >> 24),
         ch(v >> 16), ch(v >> 8), ch(v));
}

// The console's own TV-out: on, and the LCD resolution it replaced.
struct console_tvout {
  int on;
  // Meaningful only while on is 1; they are read just before the resolution is changed.
  uint32_t lcd_width, lcd_height;
} g_console_tvout;

}  // namespace

// The effect depends on the state: an opened graph is started, playback or a scan is halted with
// speed 0, and only a paused film advances by n. All of these leave the state at paused, so the
// next call steps.
int soc_video_omx_socdec_step(int n) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return invalid(__func__, __LINE__, ctx);
  // Success returns the state number 4, not 0, so callers cannot test for zero.
  int r = SOC_APP_PAUSED;
  switch (ctx->app_state) {
    case SOC_APP_OPENED:
      soc_video_omx_socdec_check_first_output();
      if (int e = soc_video_omx_socdec_makestate_executing()) r = e;
      break;
    case SOC_APP_PLAYING:
    case SOC_APP_SCANNING:
      soc_video_omx_socdec_set_playspeed(0.0f);
      break;
    case SOC_APP_PAUSED:
      // The count goes first, because the speed call is what sets playback moving again.
      soc_video_omx_socdec_set_stepcount(n);
      soc_video_omx_socdec_set_playspeed(1.0f);
      break;
    default:
      return invalid(__func__, __LINE__, ctx);
  }
  ctx->app_state = SOC_APP_PAUSED;
  return r;
}

int soc_video_omx_socdec_scan(float speed, int update_ms, int skip_frames) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  soc_log_info("%s %d play_speed:%f updateTime:%d SkipFrameNum:%d\n", __func__, __LINE__, speed, update_ms, skip_frames);
  if (!ctx) return invalid(__func__, __LINE__, ctx);
  uint32_t eof[8] = {};
  omx_client_get_config(ctx->demuxer, OMX_IndexVendorGetDemuxerEOFState, eof);
  // Sent to both components before the end-of-stream test, so they receive it even when the scan
  // is then turned down.
  omx_client_set_word(ctx->demuxer, OMX_IndexVendorConfigScanFrameDone, 1);
  omx_client_set_word(ctx->renderer, OMX_IndexVendorConfigScanFrameDone, 1);
  // At the end of a stream the call returns 0 with speed and state unchanged, so 0 does not prove
  // that a scan began.
  if (eof[0] != 0) {
    soc_log_info("Audio or Video Stream Ended! So we can't set Scale Value!\n");
    return 0;
  }
  switch (ctx->app_state) {
    case SOC_APP_OPENED:
    case SOC_APP_PLAYING:
    case SOC_APP_PAUSED:
    case SOC_APP_SCANNING:
      soc_video_omx_socdec_set_dispframetime(update_ms);
      soc_video_omx_socdec_set_skipframenum(skip_frames);
      soc_video_omx_socdec_set_playspeed(speed);
      // An opened graph starts only after the speed and frame settings are in place, so it does
      // not begin at the old speed.
      if (ctx->app_state == SOC_APP_OPENED) soc_video_omx_socdec_makestate_executing();
      break;
    default:
      return invalid(__func__, __LINE__, ctx);
  }
  // Speed 1.0 is the way back from scanning to normal play; the value is exact in a float, so the
  // comparison is reliable. A speed of 2.0 records scanning.
  ctx->app_state = speed == 1.0f ? SOC_APP_PLAYING : SOC_APP_SCANNING;
  return 0;
}

// Acts on the demuxer at once, whereas soc_video_omx_socdec_select_stream only stores the choice.
int soc_video_omx_socdec_change_stream(uint32_t video_id, uint32_t audio_id, uint32_t word3, uint32_t word4) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return (int)OMX_ErrorInvalidComponent;
  // The first word is cleared: the transport-stream front reads the whole record.
  soc_video_select_stream_t sel{0, video_id, audio_id, {word3, word4}};
  return (int)omx_client_set_config(ctx->demuxer, OMX_IndexVendorConfigSelectStream, &sel);
}

int soc_video_omx_socdec_select_stream(uint32_t video_id, uint32_t audio_id, uint32_t word3, uint32_t word4) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return (int)SOC_VIDEO_ERROR_NOT_ALLOWED;
  ctx->select_stream = soc_video_select_stream_t{0, video_id, audio_id, {word3, word4}};
  soc_log_info("%s %d vid:%d aid:%d  \n", __func__, __LINE__, (int)video_id, (int)audio_id);
  // The flag marks a waiting choice, so ids of 0 need no special meaning.
  ctx->select_pending = 1;
  return 0;
}

int soc_video_omx_socdec_get_stream_info(const char* path) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  // The kit set-up resets the codec pool: never under an open graph.
  if (!ctx || ctx->app_state != SOC_APP_CLOSED) return invalid(__func__, __LINE__, ctx);
  soc_video_omx_socdec_cdk_init();
  // Kept in a local variable, so the context's own container type is not altered by this query.
  int container = get_input_container_type(path);
  cdmx_func_t front = container > 0 ? SOC_CDK_GetDMXFunc(container) : nullptr;
  if (!front) {
    soc_log_info("%s %d Not Support this Container Type\n", __func__, __LINE__);
    soc_video_omx_socdec_cdk_deinit();
    return (int)conErrorNotSupportContainer;
  }
  int r = front(CDMX_INIT, 0, const_cast<char*>(path), SOC_CDK_GetCoreAddr()->service);
  // Only this container type is asked for its programs; other types are merely opened and closed.
  if (r >= 0 && container == conContainerTs) {
    ts_dmx_info_t* programs = nullptr;
    r = front(conCdmxTsProgramInfo, 0, nullptr, &programs);
    if (r >= 0 && programs) ts_report_stream_info(programs);
  }
  if (r < 0) soc_log_error("[OMXIL Client] [Err:%4d] demuxer init\n", r);
  // Runs after a failed open as well, and before the kit that supplied the front's service is
  // taken down.
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  soc_video_omx_socdec_cdk_deinit();
  // Negative codes pass through unchanged, while positive results of the front become 0.
  return r < 0 ? r : 0;
}

void soc_video_omx_socdec_set_spdif(int mode) {
  soc_log_info("soc_video_omx_socdec_set_spdif %d\n", mode);
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return;
  OMX_VENDOR_AUDIOINFOTYPE info{};
  setHeader(&info, sizeof info);
  // Both fields must carry the mode, which is why this does not use send_audio_info, a helper that
  // fills just one.
  info.nAlsaOutputMode = info.nSpdifMode = (OMX_U32)mode;
  omx_client_set_config(ctx->adec, OMX_IndexVendorConfigSpdifMode, &info);
}

int soc_video_omx_socdec_language_set(int mode) {
  return send_audio_info(OMX_IndexVendorConfigMultiLanguage, &OMX_VENDOR_AUDIOINFOTYPE::nMultiLanguage, mode);
}

int soc_video_omx_socdec_set_dynamicrange(int mode) {
  // The name is a lookup key handed to the decoder, so its spelling has to stay as it is.
  return send_audio_extension("OMX.soc.index.config.dec.dynaminrange_set", &OMX_VENDOR_AUDIOINFOTYPE::nDynamicRange,
                              mode, false);
}

int soc_video_omx_socdec_set_outputmode(int mode) {
  // Goes out as a parameter, unlike the dynamic range, which is sent as a configuration.
  return send_audio_extension("OMX.soc.index.param.dec.output_set", &OMX_VENDOR_AUDIOINFOTYPE::nOutputSet, mode,
                              true);
}

void soc_video_omx_socdec_set_screen_size() {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return;
  int mode = ctx->display_mode;
  if (mode < 2 || mode > 4) return;
  // Cycles 2, 3, 4 and back to 2; a mode outside that range was left alone above.
  mode = mode == 4 ? 2 : mode + 1;
  ctx->display_mode = mode;
  // State 4 is paused. In other states the new mode is only stored in the context and nothing is
  // sent from here.
  if (SOC_Video_Dec_Get_State() != 4) return;
  uint32_t record[2] = {1, (uint32_t)mode};
  omx_client_set_config(ctx->renderer, OMX_IndexVendorConfigDisplayMode, record);
}

void soc_video_omx_socdec_set_destination_resolution(int left, int top, int width, int height) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  uint32_t rect[4] = {(uint32_t)left, (uint32_t)top, (uint32_t)width, (uint32_t)height};
  // The rectangle goes to one of three places: the file's own record without a context, the
  // context's window without a renderer, otherwise straight to the renderer. A later call
  // overwrites a window still waiting.
  if (!ctx) {
    g_pending_window.pending = 1;
    memcpy(g_pending_window.rect, rect, sizeof rect);
    return;
  }
  if (!ctx->renderer) {
    // No graph yet: the next open sends it.
    memcpy(ctx->window, rect, sizeof rect);
    ctx->window_pending = 1;
    return;
  }
  OMX_CONFIG_RECTTYPE r{};
  setHeader(&r, sizeof r);
  r.nLeft = left, r.nTop = top, r.nWidth = (OMX_U32)width, r.nHeight = (OMX_U32)height;
  omx_client_set_config(ctx->renderer, OMX_IndexVendorConfigOutputWindow, &r);
}

void soc_video_omx_socdec_set_tvout_mode(int mode, int, int, int) {
  int fd = tc_lcdc_open_fb("/dev/fb0");
  if (fd < 0) return;
  console_tvout& tv = g_console_tvout;
  // Only a change between off and on does anything. While TV-out is on, another non-zero mode is
  // ignored until mode 0 has closed it.
  if (mode != 0 && !tv.on) {
    tc_lcdc_tvout size{};
    tc_lcdc_set_tvoutmode(fd, mode, &size);
    // Must come before the new resolution is set, or the LCD size needed for the way back would be
    // lost.
    tc_lcdc_get_resolution(fd, &tv.lcd_width, &tv.lcd_height);
    tc_lcdc_set_resolution(fd, size.width, size.lines);
    tc_lcdc_set_color_format(fd, TCC_LCDC_FORMAT_VIDEO);
    tc_lcdc_open_tvoutmode(fd);
    tc_set_tvout_state(1);
    tv.on = 1;
  } else if (mode == 0 && tv.on) {
    tc_lcdc_set_resolution(fd, tv.lcd_width, tv.lcd_height);
    tc_lcdc_set_color_format(fd, TCC_LCDC_FORMAT_VIDEO);
    tc_lcdc_close_tvoutmode(fd);
    tc_set_tvout_state(0);
    tv.on = 0;
  }
  tc_lcdc_close_fb(fd);
}

void soc_video_omx_console_take_window(OMX_Video_Dec_AppPriv* ctx) {
  if (!g_pending_window.pending) return;
  memcpy(ctx->window, g_pending_window.rect, sizeof ctx->window);
  ctx->window_pending = 1;
  // Emptied after the hand-over, so a later context does not inherit an old window.
  g_pending_window = pending_window{};
}

void soc_video_omx_socdec_mediainfo() {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) {
    soc_log_info("Any video file is not loaded...\n");
    return;
  }
  const char* frame = "********************************************************\n";
  soc_log_info("%s", frame);
  soc_log_info("*              Video Media Information                 *\n");
  soc_log_info("%s", frame);
  soc_log_info("   File Name\t: %s \n", ctx->path);
  print_hms("Duration", ctx->duration);
  print_fourcc("FCC     ", ctx->fourcc);
  soc_log_info("   Width     \t: %d\n", (int)ctx->width);
  soc_log_info("   Height     \t: %d\n", (int)ctx->height);
  soc_log_info("   FPS       \t: %d\n", (int)ctx->frame_rate);
  print_fourcc("FormatTag", ctx->audio_tag);
  soc_log_info("   SamplingRate\t: %d(Hz)\n", (int)ctx->sample_rate);
  soc_log_info("   Channels\t: %d\n", (int)ctx->channels);
  // Preset to 0 because the result of the call below is not checked.
  uint32_t elapsed = 0;
  soc_video_omx_socdec_gettimeposition(&elapsed);
  print_hms("Time Elapsed", elapsed);
  soc_log_info("%s", frame);
}

void soc_video_omx_socdec_start_measure() {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  if (!ctx) return;
  // The 16 extra bytes hold the 8 characters of the suffix and the terminator, even for the
  // longest path of 1023 characters.
  char log[SOC_VIDEO_PATH_SIZE + 16];
  if (snprintf(log, sizeof log, "%s_dec.txt", ctx->path) >= (int)sizeof log) return;
  struct stat st;
  // An existing log blocks the measurement, so it must be removed before the same file can be
  // measured again.
  if (stat(log, &st) == 0) return;
  for (OMX_HANDLETYPE h : {ctx->demuxer, ctx->vdec, ctx->renderer})
    omx_client_set_config(h, OMX_IndexVendorMeasureStart, ctx->path);
}

uint32_t soc_video_omx_socdec_gettotalplaytime() {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  return ctx ? ctx->duration : 0;
}

int SOC_DVDNavi_NVPack_Info_CMD(int v) { return v; }
int SOC_DVDNavi_EOS_CMD(int v) { return v; }
int soc_dvd_omx_socdec_reset_eof_flag(int v) { return v; }
int dvdFileSystemDeinit(int v) { return v; }
int soc_video_omx_socdec_thumbnail(int v) { return v; }
int soc_video_omx_socdec_setvolumegain(int) { return 0; }
uint32_t soc_video_dec_get_capture_addr() { return 0; }
// Returns 0 both for a missing context and for a stored 0.
int soc_video_omx_socdec_get_searchstauts() { return ctx_now() ? ctx_now()->search_status : 0; }
void soc_video_omx_socdec_set_searchstauts(int v) {
  if (ctx_now()) ctx_now()->search_status = v;
}
int soc_video_omx_socdec_get_stepstatus() { return ctx_now() ? ctx_now()->step_status : 0; }

int soc_video_omx_socdec_setinputfilename(const char* path) {
  OMX_Video_Dec_AppPriv* ctx = ctx_now();
  auto* c = ctx ? static_cast<OMX_COMPONENTTYPE*>(ctx->demuxer) : nullptr;
  OMX_INDEXTYPE index{};
  // The order matters: the component is tested before it is called, and the index must be found
  // before it is used. A failure at any of the three steps returns the same code.
  if (!c || c->GetExtensionIndex(c, const_cast<char*>("OMX.soc.index.param.parser.inputfilename"), &index) ||
      c->SetParameter(c, index, const_cast<char*>(path)))
    return (int)conErrorComponentLoad;
  return 0;
}
