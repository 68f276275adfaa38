// The file probe: the container's stream information checked in one place, the media fields
// of the context filled, and a real frame's sequence header decoded by the video decode front
// to prove the stream plays. The probe opens and closes its own container and decoder.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "soc_log.h"
#include "sys/soc_mem.h"
#include "soc_video_omx.h"
#include "cdk/vdec_types.h"

namespace {

// Decides whether a file can be played before any component is created. It picks a demuxer front
// by container type, reads the stream information into the context, checks codecs and size, then
// finds a video frame and hands its bytes to the decoder, whose answer supplies profile, level and
// frame delay. The first failing step returns its error, and context fields written by then stay
// written. A local holder closes what was opened on every exit after it is set up.
constexpr uint32_t conFrameBufferSize = 0x100000;
constexpr int conSeqSearchFrames = 101;
// Results of the codec lookups that soc_video_omx_check_stream tests for: this one costs the
// sound, the video one ends the probe.
constexpr int conAudioUnsupported = -4;
constexpr int conVideoUnsupported = -3;

// What the probe holds; every exit gives it back.
struct probe_hold_t {
  uint8_t* frame = nullptr;
  cdmx_func_t dmx = nullptr;
  cdk_vdec_func_t vdec = nullptr;
  // Closes the decoder before the demuxer. The pointers are set after a successful init, so a
  // front whose init failed, and which was closed on the spot, is not closed a second time.
  ~probe_hold_t() {
    if (vdec) vdec(VDEC_CLOSE, nullptr, nullptr, nullptr);
    if (dmx) dmx(CDMX_CLOSE, 0, nullptr, nullptr);
    SOC_free(frame);
  }
};

// One frame read; a read of an empty video frame is repeated. Negative: the read's error.
int read_frame(cdmx_func_t dmx, uint8_t* buffer, cdmx_output_t* out) {
  // Offers the 1 MiB buffer and asks for video; the output can still carry another type, so
  // find_frame looks at it.
  cdmx_input_t in{buffer, conFrameBufferSize, CDMX_TYPE_VIDEO, {0, 0}};
  *out = cdmx_output_t{};
  int r = dmx(CDMX_GETSTREAM, 0, &in, out);
  if (r < 0) {
    soc_log_error("[OMX_CDKDMX]Err Get Stream !! Err:%d \n", r);
    return r;
  }
  // Repeats until a video frame has data, another type arrives or the read fails. An empty frame
  // of another type is returned as it is.
  while (out->type == CDMX_TYPE_VIDEO && out->length == 0) {
    soc_log_info("[OMX_CDKDMX] Demuxer Output Len is zero, so do GET_STREAM again ");
    *out = cdmx_output_t{};
    r = dmx(CDMX_GETSTREAM, 0, &in, out);
    if (r < 0) {
      soc_log_error("[OMX_CDKDMX]Err Get Stream !! Err:%d\n", r);
      return r;
    }
  }
  return 0;
}

// The video frame to decode the sequence header from, or the error.
int find_frame(int container, int codec, cdmx_func_t dmx, uint8_t* buffer, cdmx_output_t* out) {
  // In these containers the sequence header travels inside the stream and may not be in the first
  // frame, so frames are searched. For other combinations the first video frame with data is
  // accepted.
  bool search = (container == CONTAINER_TYPE_MPG || container == CONTAINER_TYPE_TS) &&
                (codec == STD_H264 || codec == STD_VC1 || codec == STD_MPEG2);
  int video_frames = 0;
  for (;;) {
    if (read_frame(dmx, buffer, out) < 0) return (int)SOC_VIDEO_ERROR_NO_FRAME;
    // Other types are passed over without counting towards the frame limit; a failing read is what
    // ends a file that has no video.
    if (out->type != CDMX_TYPE_VIDEO) {
      if (!search) soc_log_info("OOPS~  AUDIO~~~~ %d\n", out->type);
      continue;
    }
    // In the search, a frame of 5 bytes is tested at offsets 0 and 1. One shorter than 4 bytes is
    // not tested but still counts as a video frame.
    if (!search) return 0;
    // Every start position while four bytes remain.
    for (int i = 0; i + 4 <= out->length; ++i)
      if (find_seq_header(out->data + i, codec)) return 0;
    // The count rises before the test, so 101 video frames are examined in total.
    if (++video_frames >= conSeqSearchFrames) return (int)SOC_VIDEO_ERROR_SEQ_HEADER;
  }
}

void print_fourcc(const char* label, uint32_t v) {
  // Picks byte i counted from the lowest. For 0x34363248 the line shows 462H/H264, high byte first
  // and then low byte first, so one of the two reads naturally whichever way the code was stored.
  auto c = [v](int i) { return (char)((v >> (8 * i)) & 0xFF); };
  soc_log_info(label, v, c(3), c(2), c(1), c(0), c(0), c(1), c(2), c(3));
}

void print_information(const OMX_Video_Dec_AppPriv* ctx, const char* path) {
  uint32_t d = ctx->duration;
  soc_log_info("\n*************** File Information ****************");
  soc_log_info(" FILE Name \t: %s\n", path);
  // 3723500 ms prints as 01:02:03 and 3723.500: 3723500 / 60000 is 62, which leaves 2 minutes
  // after the hour.
  soc_log_info(" Duration \t: %02d:%02d:%02d   (%.3lf Sec)\n \n", (int)(d / 3600000), (int)(d / 60000 % 60),
         (int)(d / 1000 % 60), d / 1000.0);
  print_fourcc(" FCC    \t: 0x%08x(%c%c%c%c/%c%c%c%c)\n", ctx->fourcc);
  soc_log_info(" Size    \t: W:%d H:%d\n", (int)ctx->width, (int)ctx->height);
  soc_log_info(" FPS     \t: %d \n\n", (int)ctx->frame_rate);
  print_fourcc(" FormatTagID\t: 0x%08x(%c%c%c%c/%c%c%c%c)\n", ctx->audio_tag);
  soc_log_info(" SamplingRate\t: %d \n", (int)ctx->sample_rate);
  soc_log_info(" Bits/Sample\t: %d \n", (int)ctx->bits_per_sample);
  soc_log_info(" Ch:     \t: %d \n", (int)ctx->channels);
  soc_log_info(" ExtraDataLen: \t: %d \n", ctx->info.video_extra_len);
  soc_log_info(" IS Seekable ? \t:%d \n", ctx->seekable);
  soc_log_info("*************************************************\n");
  const char* hashes = "###################################################";
  soc_log_info("%s\n%s\n", hashes, hashes);
  soc_log_info("PROFILE\t: %d\n", (int)ctx->profile);
  soc_log_info("LEVEL\t: %d\n", (int)ctx->level);
  soc_log_info("Max Bitrate\t: %d\n", (int)ctx->max_bitrate);
  soc_log_info("Avg Bitrate\t: %d\n", (int)ctx->avg_bitrate);
  soc_log_info("Frame Buffer Delay\t: %d\n", (int)ctx->frame_buffer_delay);
  soc_log_info("%s\n%s\n", hashes, hashes);
}

void store_media(OMX_Video_Dec_AppPriv* ctx, const cdmx_info_t& info) {
  // Zero stands for no last key time: the container type does not supply one, or the value is not
  // positive. open_configure then sends nothing.
  ctx->last_key_time = soc_video_omx_has_last_key(ctx->container) && info.last_key_ms > 0 ? (uint32_t)info.last_key_ms : 0;
  ctx->duration = info.duration_ms > 0 ? (uint32_t)info.duration_ms : 0;
  ctx->fourcc = info.video_fourcc;
  ctx->width = (uint32_t)info.width;
  ctx->height = (uint32_t)info.height;
  ctx->frame_rate = (uint32_t)info.frame_rate;
  ctx->audio_tag = (uint32_t)info.audio_tag;
  ctx->sample_rate = (uint32_t)info.sample_rate;
  ctx->bits_per_sample = (uint32_t)info.bits_per_sample;
  ctx->channels = (uint32_t)info.channels;
  if (ctx->container == CONTAINER_TYPE_ASF) ctx->seekable = (int32_t)info.asf_seekable;
  // Seeking needs at least two key frame index entries, so a file with one is marked as not
  // seekable. Container types not named here keep the value the context already had.
  if (ctx->container == CONTAINER_TYPE_MP4 || ctx->container == CONTAINER_TYPE_FLV)
    ctx->seekable = info.key_index_count >= 2 ? 1 : 0;
  // Has to come last, because it overrides the container's own answer.
  if (ctx->no_audio) ctx->seekable = 0;
}

}  // namespace

bool soc_video_omx_has_last_key(int container) {
  switch (container) {
    case CONTAINER_TYPE_MKV: case CONTAINER_TYPE_MP4: case CONTAINER_TYPE_AVI:
    case CONTAINER_TYPE_ASF: case CONTAINER_TYPE_RMFF: case CONTAINER_TYPE_FLV: return true;
    default: return false;
  }
}

int soc_video_omx_check_stream(const cdmx_info_t* info, int container, int video_codec, int* audio_codec,
                               int* no_audio) {
  // Returns before no_audio is written, so the caller's flag keeps its old value on this path.
  if (video_codec == conVideoUnsupported) return (int)SOC_VIDEO_ERROR_VIDEO_CODEC;
  *no_audio = *audio_codec == conAudioUnsupported ? 1 : 0;
  // Replaces the error result, so the caller stores 1 as the audio codec and not -4.
  if (*no_audio) *audio_codec = 1;
  if (container == CONTAINER_TYPE_MPG && video_codec != STD_MPEG2) {
    soc_log_info("container_type == CONTAINER_TYPE_MPG video_codec_type != STD_MPEG2 ");
    return (int)SOC_VIDEO_ERROR_MPG_VIDEO;
  }
  // The limits are inclusive: 48x32 and 1920x1088 pass. The height allows for 1080 lines rounded
  // up to whole 16 line blocks, 68 * 16 = 1088.
  if (info->width < 48 || info->height < 32 || info->width > 1920 || info->height > 1088)
    return (int)SOC_VIDEO_ERROR_SIZE;
  if (info->video_fourcc == 0) return (int)SOC_VIDEO_ERROR_NO_FOURCC;
  return 0;
}

int find_seq_header(const uint8_t* b, int codec) {
  // Accepted without reading a byte; for the other codecs the caller must supply four readable
  // bytes.
  if (codec == STD_RV) return 1;
  if (codec != STD_MPEG2 && codec != STD_VC1 && codec != STD_H264) {
    soc_log_info("FIND CODEC TYPE FIRST!!");
    return 0;
  }
  // The three codecs share the start code 00 00 01, and the fourth byte tells what follows it.
  if (b[0] != 0 || b[1] != 0) return 0;
  switch (codec) {
    case STD_MPEG2: return b[2] == 0x01 && b[3] == 0xB3;
    case STD_VC1: return b[2] == 0x01 && b[3] == 0x0F;
    default:
      // The low five bits are the H.264 unit type, and 7 is a sequence parameter set: 0x67 gives 7
      // and matches, 0x68 gives 8 and does not.
      if (b[2] != 0x01 || (b[3] & 0x1F) != 7) return 0;
      uint32_t word;
      // Copied because the search tries every byte offset, so the address may not be aligned for a
      // 32 bit read.
      memcpy(&word, b, sizeof word);
      soc_log_info("H264/AVC Seq HDR Found~!!!!!!!!!!!!!!!!!!!!!!!!!!!!  %08x %08x %x %x %x %x %x\n", word,
             (unsigned)(uintptr_t)b, 0, 0, b[2], b[3], b[3] & 0x1F);
      return 1;
  }
}

int soc_video_omx_socdec_get_video_info(const char* path) {
  OMX_Video_Dec_AppPriv* ctx = g_pOMX_Video_Dec_AppPriv;
  // A null or empty path becomes -1 and ends in the same container error as an unknown type.
  int container = path && path[0] ? get_input_container_type(path) : -1;
  cdmx_func_t front = container > 0 ? SOC_CDK_GetDMXFunc(container) : nullptr;
  if (!front) {
    soc_log_info("%s %d Not Support this Container Type\n", __func__, __LINE__);
    return (int)SOC_VIDEO_ERROR_CONTAINER;
  }
  probe_hold_t hold;
  hold.frame = static_cast<uint8_t*>(SOC_calloc(1, conFrameBufferSize));
  if (!hold.frame) return (int)SOC_VIDEO_ERROR_NO_FRAME;
  int r = front(CDMX_INIT, 0, const_cast<char*>(path), SOC_CDK_GetCoreAddr()->service);
  if (r < 0) {
    soc_log_error("[OMX_IL_CLIENT] [Err:%4d] demuxer init\n", r);
    // Closed by hand, since the holder does not know this front yet.
    front(CDMX_CLOSE, 0, nullptr, nullptr);
    return (int)SOC_VIDEO_ERROR_DMX_OPEN;
  }
  hold.dmx = front;
  if ((r = front(CDMX_GET_INFO, 0, nullptr, &ctx->info)) < 0) {
    soc_log_error("[OMX_IL_CLIENT] [Err:%4d] demuxer init\n", r);
    return (int)SOC_VIDEO_ERROR_DMX_INFO;
  }
  const cdmx_info_t& info = ctx->info;
  ctx->max_bitrate = (uint32_t)info.max_bitrate;
  ctx->avg_bitrate = (uint32_t)info.avg_bitrate;
  int video_codec = get_video_codec_type(info.video_fourcc);
  int audio_codec = get_audio_codec_type((uint32_t)info.audio_tag);
  // May change audio_codec and sets the context's no_audio flag, so it runs before both are used
  // below.
  int err = soc_video_omx_check_stream(&info, container, video_codec, &audio_codec, &ctx->no_audio);
  if (err) return err;
  // Must be set before store_media, which chooses the last key time and seekable rules by it.
  ctx->container = container;
  ctx->video_codec = video_codec;
  ctx->audio_codec = audio_codec;
  store_media(ctx, info);

  cdmx_output_t frame{};
  if ((err = find_frame(container, video_codec, front, hold.frame, &frame)) != 0) return err;

  cdk_vdec_func_t vdec = SOC_CDK_GetDECFunc(video_codec);
  void* init_info = SOC_CDK_GetVDecInfo();
  // This storage belongs to the kit, so values from an earlier use are cleared before the decoder
  // fills it.
  memset(init_info, 0, CDK_VDEC_INFO_SIZE);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  vdec_init_t init{};
  init.codec = video_codec;
  init.has_extra = info.video_extra_len > 0 ? 1 : 0;
  init.reg_base = SOC_CDK_GetRegBaseAddr();
  init.bs_phys = (uint32_t)SOC_CDK_GetBitstreamBufAddr(0);
  init.bs_virt = reinterpret_cast<uint8_t*>(SOC_CDK_GetBitstreamBufAddr(1));
  init.bs_size = (int32_t)SOC_CDK_GetBitstreamBufSize();
  init.width = info.width;
  init.height = info.height;
  init.cache = 1;
  init.cbcr_interleave = 1;
  init.mpeg4_deblock = core->vdec_option_a;
  init.gmc_skip = core->vdec_option_b;
  init.word15 = 1;
  init.memcpy = memcpy;
  init.memset = memset;
  init.extra = info.video_extra;
  init.fourcc = info.video_fourcc;
  init.extra_len = info.video_extra_len;
  // A codec without a decoder takes the same error path as a failed init; the close below is
  // skipped for it.
  r = vdec ? vdec(VDEC_INIT, nullptr, &init, core->service) : -1;
  if (r < 0) {
    soc_log_error("[%s] [Err:%4d] video decoder init\n", __func__, r);
    if (vdec) vdec(VDEC_CLOSE, nullptr, nullptr, nullptr);
    return (int)SOC_VIDEO_ERROR_VDEC_OPEN;
  }
  hold.vdec = vdec;
  // Guards the copy that follows: a negative length turned into size_t would be huge, and a frame
  // of exactly bs_size still fits.
  if (!init.bs_virt || frame.length < 0 || (uint32_t)frame.length > (uint32_t)init.bs_size)
    return (int)SOC_VIDEO_ERROR_SEQ_HEADER;
  memcpy(init.bs_virt, frame.data, (size_t)frame.length);
  // The length itself travels in the pointer argument, not its address; the frame's bytes are
  // already in the bitstream buffer.
  r = vdec(VDEC_DEC_SEQ_HEADER, nullptr, reinterpret_cast<void*>((intptr_t)frame.length), init_info);
  if (r < 0) {
    soc_log_error("[%s] [Err:%4d] video decoder VDEC_DEC_SEQ_HEADER\n", __func__, r);
    return (int)SOC_VIDEO_ERROR_SEQ_HEADER;
  }
  const vdec_initial_info_t* seq = static_cast<const vdec_initial_info_t*>(init_info);
  ctx->profile = (uint32_t)seq->profile;
  ctx->level = (uint32_t)seq->level;
  ctx->frame_buffer_delay = (uint32_t)seq->frame_delay;
  // Printed last because profile, level and frame delay are known just after the header is
  // decoded.
  print_information(ctx, path);
  return 0;
}
