// Audio decoder dispatch: picks the kit's decoder by audio codec number, builds its init record
// from the stream information and turns the kit's results into the four outcomes of a decode.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cdk/cdk_audio.h"
#include "cdk/cdk_core.h"
#include "soc_log.h"

namespace {

// Drives one audio decoder at a time through file-level state: the chosen function in gspfADec and
// the records it reads and fills. cdk_adec_init resolves the function, fills the init record and
// lets set_codec_params add the codec's own values before AUDIO_INIT. The two decode functions
// then point the input record at the request, call AUDIO_DECODE and return the bytes left in
// request->length. Because the state is shared, a second init replaces the first stream's, and the
// getters report whatever the latest call left in gsADecOutput.
cdk_adec_input_t gsADecInput;
cdk_adec_output_t gsADecOutput;
cdk_adec_init_t gsADecInit;
uint32_t guiAuidoContinueThroughErrors;
uint32_t guiAudioMinDataSize;
uint32_t guiAudioInBufferSize;
int giAudioErrorCount;
cdk_audio_func_t gspfADec;

constexpr uint32_t kInBufferSize = 0x18000;

// A short result ends cdk_adec_decode, while cdk_adec_decode2 keeps going on the remaining bytes
// when request->go_on is 1.
bool is_short_result(int r) { return r == KIT_AUDIO_SHORT_A || r == KIT_AUDIO_SHORT_B; }
bool is_more_data(int r) { return r == KIT_AUDIO_MORE_DATA || r == KIT_AUDIO_NO_FRAME; }

// First position of the byte 1 followed by "vorbis", or the end of the data.
int32_t vorbis_header_start(const uint8_t* extra, int32_t len) {
  // The hex escape stops at v, which is no hex digit, so the array is byte 1, six letters and a
  // terminating zero that mark_len leaves out.
  static constexpr char kMark[] = "\x01vorbis";
  constexpr int32_t mark_len = 7;
  for (int32_t i = 0; extra && i + mark_len <= len; ++i)
    if (std::memcmp(extra + i, kMark, mark_len) == 0) return i;
  return len;
}

// Runs after cdk_adec_init has zeroed the parameters and the minimum size, so a codec without a
// case keeps zeros. It must also follow the extra-data assignment, because the Vorbis case moves
// that pointer.
void set_codec_params(const cdmx_info_t* info, int codec, int container) {
  intptr_t* p = gsADecInit.m_unAudioCodecParams;
  switch (codec) {
    case AUDIO_AAC:
      guiAudioMinDataSize = 4;
      p[2] = 1;
      p[3] = 1;
      // In RMFF, a value of twice the sample rate, such as 44100 against 22050, sets parameter 0
      // to 5.
      if (container == CONTAINER_TYPE_RMFF && info->ra_param348 == 2 * info->sample_rate) p[0] = 5;
      if (container == CONTAINER_TYPE_AUDIO && info->min_input_bytes != 0)
        guiAudioMinDataSize = static_cast<uint32_t>(info->min_input_bytes);
      break;
    case AUDIO_MP3:
    case AUDIO_MP2:
      guiAudioMinDataSize = 32;
      break;
    case AUDIO_AC3: {
      constexpr intptr_t v[] = {2, 0, 0, 2, 0, 0x40000000, 0x40000000, 3, 255};
      for (size_t i = 0; i < sizeof v / sizeof v[0]; ++i) p[i] = v[i];
      guiAudioMinDataSize = 64;
      break;
    }
    case AUDIO_DTS:
      p[0] = 2;
      p[1] = 1;
      break;
    case AUDIO_AMRWB:
      p[0] = 256;
      p[1] = info->sample_rate;
      p[2] = 1;
      break;
    case AUDIO_WMA:
      gsADecInput.wma_bitrate = info->avg_bytes_per_sec * 8;
      p[0] = info->block_align;
      p[1] = info->audio_tag;
      guiAudioMinDataSize = 0;
      break;
    case AUDIO_FLAC:
      p[0] = 1;
      guiAudioMinDataSize = 0;
      break;
    case AUDIO_COOK:
      // These seven values are in the order that prepare of the Rag2 entry reads its parameters.
      // The int16_t casts keep the sign, so 0xFFFF becomes -1 and fails the range checks there.
      p[0] = info->ra_codec[0];
      p[1] = info->channels;
      p[2] = static_cast<int16_t>(info->ra_codec16[2]);
      p[3] = info->ra_codec[1];
      p[4] = info->ra_codec[2];
      p[5] = static_cast<int16_t>(info->ra_codec16[0]);
      p[6] = static_cast<int16_t>(info->ra_codec16[1]);
      break;
    case AUDIO_APE:
      guiAudioMinDataSize = 0x18000;
      if (container == CONTAINER_TYPE_AUDIO && info->min_input_bytes != 0)
        guiAudioMinDataSize = static_cast<uint32_t>(info->min_input_bytes);
      break;
    case AUDIO_WAV:
      // The tag comes before the alignment here, the reverse of WMA; the WAV descriptor carries
      // KIT_ADEC_TAG_FIRST.
      p[0] = info->audio_tag;
      p[1] = info->block_align;
      break;
    case AUDIO_VORBIS: {
      // Drops bytes ahead of the identification header: a marker at 10 in 100 bytes leaves 90.
      // With no marker the length becomes 0.
      int32_t at = vorbis_header_start(gsADecInit.m_pucExtraData, gsADecInit.m_iExtraDataLen);
      if (gsADecInit.m_pucExtraData) gsADecInit.m_pucExtraData += at;
      gsADecInit.m_iExtraDataLen -= at;
      const cdk_service_table_t* t = SOC_CDK_GetCoreAddr()->service;
      // calloc travels as a parameter because the service record filled by fill_service has no
      // slot for it.
      p[0] = reinterpret_cast<intptr_t>(t ? t->calloc : nullptr);
      break;
    }
    default:
      break;
  }
}

void fill_service(cdk_audio_service_t* s, const cdk_service_table_t* t) {
  if (!t) {
    *s = {};
    return;
  }
  *s = {t->malloc, t->free, t->memcpy, t->memset, t->realloc, t->memmove};
}

}  // namespace

int cdk_adec_init(cdk_core_t* core, const cdmx_info_t* info, int codec, int container) {
  gspfADec = SOC_CDK_GetADecFunc(codec);
  if (!gspfADec) {
    soc_log_info("[CDK_CORE] audio decoder not found (iAdecType: %d) \n", codec);
    return -1;
  }
  // The clearing stops short of drc_mode, so that field and those behind it keep their values
  // across a new init.
  std::memset(&gsADecInput, 0, offsetof(cdk_adec_input_t, drc_mode));  // the first seven words
  std::memset(gsADecInit.m_unAudioCodecParams, 0, sizeof gsADecInit.m_unAudioCodecParams);
  gsADecInput.sample_rate = info->sample_rate;
  gsADecInput.channels = info->channels;
  gsADecInput.length = 0;
  gsADecOutput.bits_per_sample = info->bits_per_sample;
  gsADecOutput.channels = info->channels;
  gsADecOutput.sample_rate = info->sample_rate;
  gsADecOutput.word16 = 1;
  gsADecOutput.word18 = 2;
  gsADecOutput.word26 = 1;
  // Only the pointer is stored, so the extra data must stay valid at least through AUDIO_INIT; a
  // null pointer forces the length to 0.
  gsADecInit.m_pucExtraData = info->audio_extra;
  gsADecInit.m_iExtraDataLen = info->audio_extra ? info->audio_extra_len : 0;
  gsADecInit.input = &gsADecInput;
  gsADecInit.output = &gsADecOutput;
  gsADecInit.word4 = 1;
  fill_service(&gsADecInit.service, core->service);
  guiAuidoContinueThroughErrors = 1;
  guiAudioMinDataSize = 0;
  guiAudioInBufferSize = kInBufferSize;
  giAudioErrorCount = 0;
  set_codec_params(info, codec, container);

  int ret = 0;
  // Other modes get no decoder instance and return 0, though gspfADec is already set.
  if (core->audio_mode == 1 || core->audio_mode == 2) {
    ret = gspfADec(AUDIO_INIT, &core->audio_handle, &gsADecInit, nullptr);
    if (ret < 0) {
      soc_log_error("[CDK_CORE:Err%d] gspfADec AUDIO_INIT failed \n", ret);
      // An init can fail after attaching state to the handle, as the Vorbis open does, so it is
      // followed by a close.
      gspfADec(AUDIO_CLOSE, &core->audio_handle, nullptr, nullptr);
      return ret;
    }
  }
  if (core->audio_mode == 1) {
    const cdk_adec_output_t& o = gsADecOutput;
    // Mode 1 needs a complete output format. On -100 the decoder is still open and gspfADec still
    // set, so cdk_adec_close can release it.
    if (o.channels == 0 || o.bits_per_sample == 0 || o.sample_rate == 0 || o.samples_per_channel == 0) {
      soc_log_error("[CDK_CORE] Error__LINE(%d) SOC_Alsa_Sink_Open() invalid paramters [%d/%d/%d/%d]\n", 348,
                  o.channels, o.bits_per_sample, o.sample_rate, o.samples_per_channel);
      return -100;
    }
    soc_log_info("[CDK_CORE] [channel:%4d, samplerate :%4d] \n", o.channels, o.sample_rate);
  }
  return ret;
}

// Returns 0 for decoded audio, 1 when more input is needed, 2 when the loop ends on a tolerated
// short result, and the decoder's negative code on other errors. Mode 0 ignores the input and mode
// 3 writes it undecoded to the dump file. In mode 1 the call stops after one successful decode.
int cdk_adec_decode2(cdk_core_t* core, const cdmx_info_t* info, cdk_adec_request_t* request, int codec,
                     int flush, int16_t* pcm, uint32_t* produced, int drc_mode, int output_set) {
  if (core->audio_mode == 0) return 0;
  if (core->audio_mode == 3) {
    if (core->wav_dump_file && cdk_fwrite) cdk_fwrite(request->data, 1, request->length, core->wav_dump_file);
    return 0;
  }
  if (core->audio_mode != 1 && core->audio_mode != 2) return -1;
  if (!gspfADec) return -1;
  if (flush) {
    gsADecInput.length = 0;
    gspfADec(AUDIO_FLUSH, &core->audio_handle, &gsADecInput, &gsADecOutput);
  }
  if (codec == AUDIO_AC3) {
    gsADecInput.drc_mode = drc_mode;
    gsADecInput.output_set = output_set;
  }
  gsADecInput.data = request->data;
  gsADecInput.length = request->length;
  request->samples = 0;

  int ret = 0;
  for (;;) {
    gsADecOutput.pcm = pcm;
    ret = gspfADec(AUDIO_DECODE, &core->audio_handle, &gsADecInput, &gsADecOutput);
    // Saved before the next line zeroes the length for AMR-WB and COOK. The zero stops the loop
    // after one decode, while mode 1 and the more-data path still report the true remainder from
    // left.
    uint32_t left = gsADecInput.length;
    if (codec == AUDIO_AMRWB || codec == AUDIO_COOK) gsADecInput.length = 0;
    if (ret == 0) {
      request->samples += gsADecOutput.samples_per_channel;
      // The byte count is added to *produced, so the caller must set a start value: 1024 samples
      // in 2 channels add 4096.
      if (core->audio_mode == 1) {
        *produced += static_cast<uint32_t>(gsADecOutput.samples_per_channel * gsADecOutput.channels * 2);
        request->length = left;
        gsADecInput.length = 0;
        return 0;
      }
    } else if (is_more_data(ret) || (is_short_result(ret) && request->go_on != 1)) {
      request->length = left;
      gsADecInput.length = 0;
      *produced = 0;
      return 1;
    } else if (ret < 0 && !is_short_result(ret)) {
      soc_log_error("[CDK_CORE] cdk_audio_dec_run error: %d\n", ret);
      // Throws away the rest of the input, so the next request does not start on the same bad
      // bytes; the error code is still returned.
      if (guiAuidoContinueThroughErrors) {
        request->length = 0;
        gsADecInput.length = 0;
        *produced = 0;
      }
      return ret;
    }
    left = gsADecInput.length;
    // With a minimum of 32, a remainder of 20 bytes is decoded further when go_on is 1 and
    // otherwise handed back.
    if (!(left > guiAudioMinDataSize || (left > 0 && request->go_on == 1))) break;
  }
  request->length = gsADecInput.length;
  if (ret >= 0) return ret;
  if (guiAuidoContinueThroughErrors) {
    soc_log_error("Error Decoding 2\n");
    return 2;
  }
  return ret;
}

// Unlike cdk_adec_decode2 it recognises KIT_AUDIO_END and turns decoder errors into 2 while errors
// are tolerated. Codecs in the looped list may decode repeatedly from one request; the others get
// exactly one decode call.
int cdk_adec_decode(cdk_core_t* core, const cdmx_info_t* info, cdk_adec_request_t* request, int codec,
                    int flush, int16_t* pcm, uint32_t* produced) {
  if (core->audio_mode != 1 && core->audio_mode != 2) return -1;
  if (!gspfADec) return -1;
  if (flush) {
    gsADecInput.length = 0;
    gspfADec(AUDIO_FLUSH, &core->audio_handle, &gsADecInput, &gsADecOutput);
  }
  gsADecInput.data = request->data;
  gsADecInput.length = request->length;
  request->samples = 0;
  const bool looped = codec == AUDIO_AAC || codec == AUDIO_MP3 || codec == AUDIO_AC3 || codec == AUDIO_MP2 ||
                      codec == AUDIO_WMA || codec == AUDIO_EVRC || codec == AUDIO_FLAC;
  if (!looped) {
    if (codec == AUDIO_APE) gsADecInput.ape_word = request->ape_word;
    gsADecOutput.pcm = pcm;
    int ret = gspfADec(AUDIO_DECODE, &core->audio_handle, &gsADecInput, &gsADecOutput);
    request->length = gsADecInput.length;
    if (ret == KIT_AUDIO_END) {
      soc_log_info("End of File\n");
      *produced = 0;
      return ret;
    }
    if (ret < 0) {
      *produced = 0;
      if (is_more_data(ret) || is_short_result(ret)) return 1;
      return guiAuidoContinueThroughErrors ? 2 : ret;
    }
    request->samples = gsADecOutput.samples_per_channel;
    *produced = static_cast<uint32_t>(gsADecOutput.samples_per_channel * gsADecOutput.channels * 2);
    return ret;
  }
  int ret = 0;
  for (;;) {
    gsADecOutput.pcm = pcm;
    ret = gspfADec(AUDIO_DECODE, &core->audio_handle, &gsADecInput, &gsADecOutput);
    if (ret == KIT_AUDIO_END) {
      soc_log_info("End of File\n");
      request->length = gsADecInput.length;
      return ret;
    }
    if (ret == 0) {
      request->samples += gsADecOutput.samples_per_channel;
      // Mode 1 leaves after one decode and adds to *produced, whereas the single-call path above
      // assigns it.
      if (core->audio_mode == 1) {
        *produced += static_cast<uint32_t>(gsADecOutput.samples_per_channel * gsADecOutput.channels * 2);
        request->length = gsADecInput.length;
        return 0;
      }
    } else if (is_short_result(ret) || is_more_data(ret)) {
      soc_log_info("[CDK_CORE] need more data, bytes left: %d\n", static_cast<int>(gsADecInput.length));
      request->length = gsADecInput.length;
      return 1;
    } else if (ret < 0) {
      request->length = gsADecInput.length;
      return guiAuidoContinueThroughErrors ? 2 : ret;
    }
    // Stops at or below the minimum: for AAC with a minimum of 4, 4 bytes left end the loop and 5
    // decode again.
    if (gsADecInput.length <= guiAudioMinDataSize) break;
  }
  request->length = gsADecInput.length;
  return ret;
}

int cdk_adec_close(cdk_core_t* core) {
  // Clearing gspfADec below makes a second close return 0 and later decodes in modes 1 and 2
  // return -1.
  if (!gspfADec || (core->audio_mode != 1 && core->audio_mode != 2)) return 0;
  int ret = gspfADec(AUDIO_CLOSE, &core->audio_handle, nullptr, nullptr);
  gspfADec = nullptr;
  return ret;
}

int SOC_CDK_GetADecSampleRate() { return gsADecOutput.sample_rate; }
int SOC_CDK_GetADecChannel() { return gsADecOutput.channels; }
int SOC_CDK_GetADecSamplePerChannel() { return gsADecOutput.samples_per_channel; }
int SOC_CDK_GetADecBitsPerSample() { return gsADecOutput.bits_per_sample; }
void SOC_CDK_SetADecSamplePerChannel(int samples) { gsADecOutput.samples_per_channel = samples; }

// An out-of-range number gives null like an empty slot, which cdk_adec_init reports as decoder not
// found.
cdk_audio_func_t SOC_CDK_GetADecFunc(int codec) {
  if (codec < 0 || codec >= CDK_ADEC_SLOTS) return nullptr;
  return gspfADecList[codec];
}

// The positive result passes the ret < 0 test after AUDIO_INIT, so a codec mapped here initialises
// without a real decoder.
int SOC_NULL_DEC(int, void**, void*, void*) { return 1; }

const cdk_adec_init_t* cdk_adec_init_record() { return &gsADecInit; }
uint32_t cdk_adec_min_data_size() { return guiAudioMinDataSize; }
