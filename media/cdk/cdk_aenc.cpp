// Audio encoder dispatch: picks the kit's encoder by codec number, sets rate, channels and bit
// rate from the recording quality index and encodes one PCM block per call.
#include <cstdio>
#include <cstring>

#include "cdk/cdk_audio.h"
#include "cdk/cdk_core.h"
#include "soc_log.h"

// Runs one encoder at a time, with its function, records and buffers held at file level.
// cdk_aenc_init_app picks the encoder, sets the recording format, allocates the stream and PCM
// buffers and calls AUDIO_INIT; each encode then fills the PCM buffer with one block and takes the
// stream bytes back. The _app functions exchange data through the caller's memory, while
// cdk_aenc_init, cdk_aenc_encode and cdk_aenc_close use the same state with files held in the
// core. For WMA, closing runs AUDIO_FINISH before AUDIO_CLOSE to obtain the header.
cdk_aenc_sync_t gCDSync = {{2000, 2000, 0, 0, 0}};

namespace {

cdk_aenc_input_t gsAEncInput;
cdk_aenc_output_t gsAEncOutput;
cdk_aenc_init_t gsAEncInit;
uint8_t* gpucPcmBuffer;
uint8_t* gpucStreamBuffer;
cdk_audio_service_t* gpsAEncService;
// Counts samples per channel, not bytes; cdk_aenc_get_rectime divides it by the sample rate.
uint32_t guiTimePos;
uint32_t guiRecTime;
cdk_audio_func_t gspfAEnc;

struct rec_info_t {
  int32_t rate, channels, bitrate;
};
// Indexes 1 to 16; index 0 is what every other index falls back to.
constexpr rec_info_t conAacRecInfo[17] = {
    {44100, 2, 128000}, {8000, 2, 16000},   {8000, 2, 24000},   {11025, 2, 32000}, {12000, 2, 40000},
    {12000, 2, 48000},  {16000, 2, 56000},  {22050, 2, 64000},  {24000, 2, 72000}, {32000, 2, 80000},
    {44100, 2, 96000},  {44100, 2, 128000}, {48000, 2, 160000}, {48000, 2, 192000}, {48000, 2, 224000},
    {48000, 2, 256000}, {48000, 2, 288000}};
// Rows 14 to 16 repeat the fallback row, so the highest bit rate, 192000, is at index 13.
constexpr rec_info_t conMp3RecInfo[17] = {
    {44100, 2, 128000}, {16000, 1, 16000},  {16000, 1, 24000},  {16000, 1, 32000},  {16000, 2, 40000},
    {22050, 2, 48000},  {22050, 2, 56000},  {22050, 2, 64000},  {22050, 2, 80000},  {22050, 2, 96000},
    {32000, 2, 112000}, {44100, 2, 128000}, {44100, 2, 160000}, {44100, 2, 192000}, {44100, 2, 128000},
    {44100, 2, 128000}, {44100, 2, 128000}};
// From index 6 on, the rows equal the fallback row.
constexpr rec_info_t conWmaRecInfo[17] = {
    {44100, 2, 128000}, {44100, 1, 32000},  {32100, 2, 48000},  {44100, 2, 64000},  {44100, 2, 80000},
    {44100, 2, 96000},  {44100, 2, 128000}, {44100, 2, 128000}, {44100, 2, 128000}, {44100, 2, 128000},
    {44100, 2, 128000}, {44100, 2, 128000}, {44100, 2, 128000}, {44100, 2, 128000}, {44100, 2, 128000},
    {44100, 2, 128000}, {44100, 2, 128000}};

// The array reference admits only tables of 17 rows, which keeps the bound of 16 valid; 0, -1 and
// 17 all give row 0.
const rec_info_t& rec_row(const rec_info_t (&table)[17], int index) {
  return table[index >= 1 && index <= 16 ? index : 0];
}

void apply(cdk_core_t* core, const rec_info_t& row) {
  core->aenc_rate = row.rate;
  core->aenc_channels = row.channels;
  core->aenc_bitrate = row.bitrate;
}

void cdk_aenc_set_aacinfo(cdk_core_t* core, int index) { apply(core, rec_row(conAacRecInfo, index)); }

void cdk_aenc_set_mp3info(cdk_core_t* core, int index) {
  const rec_info_t& row = rec_row(conMp3RecInfo, index);
  soc_log_info("%s\t%d bit_rate = %d \n", __func__, __LINE__, index);
  apply(core, row);
  soc_log_info("%s\t%d pCdk->m_iAudioBitRates = %d \n", __func__, __LINE__, core->aenc_bitrate);
  soc_log_info("%s\t%d pCdk->m_iAudioSamplePerSec = %d \n", __func__, __LINE__, core->aenc_rate);
}

void cdk_aenc_set_wmainfo(cdk_core_t* core, int index) { apply(core, rec_row(conWmaRecInfo, index)); }

// A missing allocator looks like a failed allocation, so callers need one null test for both.
void* service_alloc(size_t n) { return cdk_malloc ? cdk_malloc(n) : nullptr; }

void service_free(void* p) {
  if (p && cdk_free) cdk_free(p);
}

void clear(void* p, size_t n) {
  if (cdk_memset)
    cdk_memset(p, 0, n);
  else
    std::memset(p, 0, n);
}

// Resetting the pointers makes a repeated call harmless, which matters because both init and close
// call this. The encode functions also test them to see whether buffers exist.
void release_buffers() {
  service_free(gpucPcmBuffer);
  service_free(gpucStreamBuffer);
  service_free(gpsAEncService);
  gpucPcmBuffer = nullptr;
  gpucStreamBuffer = nullptr;
  gpsAEncService = nullptr;
}

}  // namespace

// Codecs other than these three keep the rate, channels and bit rate already in the core.
void cdk_aenc_set_recinfo(cdk_core_t* core, int codec, int bitrate_index) {
  soc_log_info("%s  %d enc_codec_type = %d \n", __func__, __LINE__, codec);
  if (codec == AUDIO_AAC) cdk_aenc_set_aacinfo(core, bitrate_index);
  if (codec == AUDIO_MP3) cdk_aenc_set_mp3info(core, bitrate_index);
  if (codec == AUDIO_WMA) cdk_aenc_set_wmainfo(core, bitrate_index);
}

int cdk_aenc_init_app(cdk_core_t* core, const cdmx_info_t* info, int codec, int aac_option, int bitrate_index) {
  gspfAEnc = codec >= 0 && codec < CDK_AENC_SLOTS ? gspfAEncList[codec] : nullptr;
  if (!gspfAEnc) {
    soc_log_info("[CDK_CORE] audio decoder not found (iAencType: %d) \n", codec);
    return -1;
  }
  guiTimePos = 0;
  clear(&gsAEncInput, sizeof gsAEncInput);
  clear(&gsAEncOutput, sizeof gsAEncOutput);
  clear(&gsAEncInit, sizeof gsAEncInit);
  // Overwrites the caller's mode, which is why cdk_aenc_init tests for mode 1 before coming here.
  core->audio_mode = 2;
  core->aenc_codec = codec;
  // Must run before the lines below, which copy the core's rate and bit rate into the encoder
  // records.
  cdk_aenc_set_recinfo(core, codec, bitrate_index);

  gsAEncInput.channels = 2;
  gsAEncInput.sample_rate = core->aenc_rate;
  gsAEncInput.bits_per_sample = core->aenc_unused ? core->aenc_unused : 16;
  gsAEncInput.word9 = 2;
  gsAEncInput.word18 = 2;
  gsAEncInput.word16 = 1;
  gsAEncInput.word8 = 0;
  gsAEncInput.word26 = 1;
  gsAEncOutput.bitrate = core->aenc_bitrate;
  gsAEncInit.input = &gsAEncInput;
  gsAEncInit.output = &gsAEncOutput;
  if (info) {
    gsAEncInit.src_sample_rate = info->sample_rate;
    gsAEncInit.src_bits_per_sample = info->bits_per_sample;
  }

  // Frees what an earlier init without a close left behind, before the pointers are overwritten.
  release_buffers();
  gpsAEncService = static_cast<cdk_audio_service_t*>(service_alloc(sizeof(cdk_audio_service_t)));
  if (gpsAEncService) {
    const cdk_service_table_t* t = core->service;
    *gpsAEncService = t ? cdk_audio_service_t{t->malloc, t->free, t->memcpy, t->memset, t->realloc, t->memmove}
                        : cdk_audio_service_t{};
  }
  gsAEncInit.service = gpsAEncService;

  switch (codec) {
    case AUDIO_AAC:
      gsAEncInit.aac_option = aac_option == 2 ? 2 : 0;
      gsAEncInit.stream_buffer_size = 2048;
      gsAEncOutput.channels = core->aenc_channels;
      gsAEncOutput.samples_per_channel = 1024;
      break;
    case AUDIO_MP3:
      gsAEncInit.mp3_sync = &gCDSync;
      gsAEncInit.stream_buffer_size = 2048;
      gsAEncOutput.channels = core->aenc_channels;
      gsAEncOutput.samples_per_channel = 1152;
      break;
    case AUDIO_EVRC:
      // EVRC presets its output rate. For AAC, MP3 and WMA the field is still zero here, so
      // AUDIO_INIT has to fill it or the format check below fails.
      gsAEncOutput.sample_rate = 8000;
      gsAEncOutput.channels = 2;
      gsAEncOutput.samples_per_channel = 160;
      gsAEncInit.stream_buffer_size = 24;
      break;
    case AUDIO_WMA:
      gsAEncInit.wma_sync = &gCDSync;
      gsAEncInit.stream_buffer_size = 12000;
      gsAEncOutput.channels = 2;
      gsAEncOutput.samples_per_channel = 2048;
      break;
    default:
      break;
  }

  gpucStreamBuffer = static_cast<uint8_t*>(service_alloc(gsAEncInit.stream_buffer_size));
  if (!gpucStreamBuffer) {
    soc_log_error("[CDK_CORE] cdk_aenc_init gpucStreamBuffer allocation fail");
    return -1;
  }
  gsAEncOutput.stream = gpucStreamBuffer;
  // Two bytes per sample: stereo AAC needs 2 * 1024 * 2 = 4096 bytes, mono MP3 1 * 1152 * 2 =
  // 2304.
  gsAEncInit.pcm_block_size =
      static_cast<uint32_t>(gsAEncOutput.channels * gsAEncOutput.samples_per_channel * 2);
  gpucPcmBuffer = static_cast<uint8_t*>(service_alloc(gsAEncInit.pcm_block_size));
  if (!gpucPcmBuffer) {
    soc_log_error("[CDK_CORE] cdk_aenc_init gpucPcmBuffer allocation fail");
    return -1;
  }
  gsAEncInput.pcm = gpucPcmBuffer;

  int ret = gspfAEnc(AUDIO_INIT, &core->audio_handle, &gsAEncInit, nullptr);
  soc_log_info("%s %d ret = %d \n", "cdk_aenc_init_app", 284, ret);
  if (ret < 0) {
    soc_log_error("[CDK_CORE:Err%d] gspfAEnc AUDIO_INIT failed \n", ret);
    // The close releases the encoder's side; the buffers and gspfAEnc remain until
    // cdk_aenc_close_app, cdk_aenc_close or the next init.
    gspfAEnc(AUDIO_CLOSE, &core->audio_handle, nullptr, nullptr);
    return ret;
  }
  const cdk_aenc_output_t& o = gsAEncOutput;
  if (o.channels == 0 || o.sample_rate == 0 || o.samples_per_channel == 0) {
    soc_log_error("[CDK_CORE] Error invalid paramters [ch:%d, samplerate: %d, bitPersample%d, samplePerchannel%d]\n",
                o.channels, o.sample_rate, gsAEncInput.bits_per_sample, o.samples_per_channel);
    return -1;
  }
  soc_log_info("[CDK_CORE] [channel:%4d, samplerate :%4d] \n", o.channels, o.sample_rate);
  // The input record takes over the format the encoder settled on, because cdk_aenc_get_readcnt
  // computes the block size from it.
  gsAEncInput.samples_per_channel = o.samples_per_channel;
  gsAEncInput.sample_rate = o.sample_rate;
  gsAEncInput.channels = o.channels;
  // An encoder that asks for a larger block than the one allocated gets a PCM buffer to match.
  const uint32_t need = cdk_aenc_get_readcnt();
  // For instance, a buffer sized for mono MP3 holds 2304 bytes, but an encoder that reports two
  // channels needs 4608.
  if (need > gsAEncInit.pcm_block_size) {
    uint8_t* bigger = static_cast<uint8_t*>(service_alloc(need));
    if (!bigger) {
      soc_log_error("[CDK_CORE] cdk_aenc_init gpucPcmBuffer allocation fail");
      return -1;
    }
    // The old buffer goes only once the new one exists. The owning pointer, the encoder's input
    // pointer and the size used as a limit by the encode functions must then change together.
    service_free(gpucPcmBuffer);
    gpucPcmBuffer = bigger;
    gsAEncInput.pcm = bigger;
    gsAEncInit.pcm_block_size = need;
  }
  return ret;
}

uint32_t cdk_aenc_get_readcnt() {
  return static_cast<uint32_t>(gsAEncInput.samples_per_channel * gsAEncInput.channels * 2);
}

// pcm must hold cdk_aenc_get_readcnt bytes, up to the allocated block size, and dst must have room
// for stream_buffer_size bytes, 2048 for AAC and MP3 or 12000 for WMA. Returns the bytes stored,
// which may be 0, or -1 on failure.
int cdk_aenc_encode_app(cdk_core_t* core, const uint8_t* pcm, uint8_t* dst) {
  if (!gspfAEnc || !gpucPcmBuffer) return -1;
  // The PCM buffer was sized at init; an encoder that changed the block keeps to that size.
  uint32_t n = cdk_aenc_get_readcnt();
  if (n > gsAEncInit.pcm_block_size) n = gsAEncInit.pcm_block_size;
  std::memcpy(gpucPcmBuffer, pcm, n);
  int ret = gspfAEnc(AUDIO_ENCODE, &core->audio_handle, &gsAEncInput, &gsAEncOutput);
  if (ret < 0) {
    soc_log_error("[CDK_CORE] cdk_audio_dec_run error");
    return -1;
  }
  uint32_t bytes = gsAEncOutput.bytes;
  if (bytes > gsAEncInit.stream_buffer_size) bytes = gsAEncInit.stream_buffer_size;
  if (bytes) std::memcpy(dst, gsAEncOutput.stream, bytes);
  // Time advances by a whole block after each successful encode, even if no stream bytes came out.
  guiTimePos += static_cast<uint32_t>(gsAEncInput.samples_per_channel);
  return static_cast<int>(bytes);
}

// wma_header_dst must hold CDK_AENC_WMA_HEADER_SIZE bytes, or be null to skip the copy. The header
// is copied before AUDIO_CLOSE because its pointer comes from the encoder.
int cdk_aenc_close_app(cdk_core_t* core, uint8_t* wma_header_dst, int finish_value) {
  if (!gspfAEnc) return 0;
  if (core->aenc_codec == AUDIO_WMA) {
    gsAEncInput.finish_value = finish_value;
    gspfAEnc(AUDIO_FINISH, &core->audio_handle, &gsAEncInput, &gsAEncOutput);
    if (gsAEncOutput.wma_header && wma_header_dst)
      std::memcpy(wma_header_dst, gsAEncOutput.wma_header, CDK_AENC_WMA_HEADER_SIZE);
  }
  int ret = gspfAEnc(AUDIO_CLOSE, &core->audio_handle, nullptr, nullptr);
  release_buffers();
  gsAEncInput.pcm = nullptr;
  gsAEncOutput.stream = nullptr;
  // Makes a second close return 0 and a later cdk_aenc_encode_app return -1.
  gspfAEnc = nullptr;
  return ret;
}

uint32_t cdk_aenc_get_rectime(uint32_t* out_ms) {
  const uint32_t rate = static_cast<uint32_t>(gsAEncInput.sample_rate);
  if (rate == 0) {
    if (out_ms) *out_ms = 0;
    guiRecTime = 0;
    return 0;
  }
  const uint32_t p = guiTimePos;
  // Whole seconds and remainder are scaled apart because position * 1000 would overflow 32 bits
  // after about 97 seconds at 44100 Hz. A position of 100000 gives 11800 * 1000 / 44100 = 267 plus
  // 2000, so 2267 ms, and the function returns 2.
  guiRecTime = (p % rate) * 1000 / rate + (p / rate) * 1000;
  if (out_ms) *out_ms = guiRecTime;
  return p / rate;
}

// Test-visible hook: how many samples per channel the encoder has taken so far.
uint32_t cdk_aenc_time_pos() { return guiTimePos; }
void cdk_aenc_set_time_pos(uint32_t samples) { guiTimePos = samples; }

// Stand-alone pass: PCM from the core's audio input file into its output file.
int cdk_aenc_init(cdk_core_t* core) {
  if (core->aenc_codec == AUDIO_EVRC) core->aenc_channels = 1;
  if (core->audio_mode == 1) {
    soc_log_error("[CDK_CORE] Error : alsa is supported in LINUX only");
    return -1;
  }
  // References into the core, so files opened here are found by cdk_aenc_encode and closed by
  // cdk_aenc_close, also after a later step fails.
  FILE*& in = core->enc_files[1];
  FILE*& out = core->enc_files[2];
  if (!cdk_fopen || !core->enc_audio_in || !(in = cdk_fopen(core->enc_audio_in, "rb"))) {
    soc_log_error("[CDK_CORE:file %s] cdk_aenc_init file open failed \n",
                core->enc_audio_in ? core->enc_audio_in : "");
    return -1;
  }
  // An output name is optional; without one the stream is encoded but not written.
  if (core->enc_output && !(out = cdk_fopen(core->enc_output, "wb"))) {
    soc_log_error("[CDK_CORE:file %s] cdk_aenc_init file open failed \n", core->enc_output);
    return -1;
  }
  // Read before cdk_aenc_init_app, which replaces aenc_channels with a table value for AAC, MP3
  // and WMA.
  const int channels = core->aenc_channels;
  int ret = cdk_aenc_init_app(core, nullptr, core->aenc_codec, 0, 0);
  if (ret < 0) return ret;
  if (channels > 0) gsAEncInput.channels = channels;
  if (core->aenc_codec == AUDIO_WMA && out) {
    // Reserves the header's space at the start of the file; cdk_aenc_close overwrites these zeros
    // with the finished header.
    uint8_t zero[CDK_AENC_WMA_HEADER_SIZE] = {};
    cdk_fwrite(zero, 1, sizeof zero, out);
  }
  return 0;
}

int cdk_aenc_encode(cdk_core_t* core, int write_output) {
  FILE* in = core->enc_files[1];
  FILE* out = core->enc_files[2];
  if (!in || !gpucPcmBuffer || !gpucStreamBuffer) return -1;
  uint32_t n = cdk_aenc_get_readcnt();
  if (n > gsAEncInit.pcm_block_size) n = gsAEncInit.pcm_block_size;
  size_t got = cdk_fread(gpucPcmBuffer, 1, n, in);
  // End of input gives -1, the same value as a failed encode.
  if (got == 0) return -1;
  // Pads the last block with silence: 1000 bytes read of 4096 are followed by 3096 zeros instead
  // of samples from the previous block.
  if (got < n) std::memset(gpucPcmBuffer + got, 0, n - got);
  int ret = gspfAEnc(AUDIO_ENCODE, &core->audio_handle, &gsAEncInput, &gsAEncOutput);
  if (ret < 0) return -1;
  uint32_t bytes = gsAEncOutput.bytes;
  if (bytes > gsAEncInit.stream_buffer_size) bytes = gsAEncInit.stream_buffer_size;
  if (write_output && out && bytes) cdk_fwrite(gsAEncOutput.stream, 1, bytes, out);
  guiTimePos += static_cast<uint32_t>(gsAEncInput.samples_per_channel);
  return static_cast<int>(bytes);
}

// Each resource is tested on its own, so this also cleans up after an init that stopped halfway.
int cdk_aenc_close(cdk_core_t* core) {
  FILE*& in = core->enc_files[1];
  FILE*& out = core->enc_files[2];
  int ret = 0;
  if (gspfAEnc && core->aenc_codec == AUDIO_WMA && out) {
    // The file position after the last write, so it includes the space reserved for the header.
    gsAEncInput.finish_value = static_cast<int32_t>(cdk_ftell(out));
    gspfAEnc(AUDIO_FINISH, &core->audio_handle, &gsAEncInput, &gsAEncOutput);
    if (gsAEncOutput.wma_header) {
      // The header has the same size as the reserved zeros, so writing it at the start leaves the
      // encoded data behind it intact.
      cdk_fseek(out, 0, SEEK_SET);
      cdk_fwrite(gsAEncOutput.wma_header, 1, CDK_AENC_WMA_HEADER_SIZE, out);
      cdk_fseek(out, 0, SEEK_END);
    }
  }
  if (gspfAEnc) ret = gspfAEnc(AUDIO_CLOSE, &core->audio_handle, nullptr, nullptr);
  release_buffers();
  gspfAEnc = nullptr;
  if (in) cdk_fclose(in);
  if (out) cdk_fclose(out);
  in = out = nullptr;
  return ret;
}
