// Audio codec dispatch: the kit's audio decoder and encoder records, the entry tables by audio
// codec number and the glue every audio component calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdk/cdk_types.h"
#include "cdk/cdmx_types.h"

// Kit audio entry: entry(operation, place of the handle, input record, output record).
using cdk_audio_func_t = int (*)(int op, void** handle, void* input, void* output);

enum cdk_audio_op_t : int {
  AUDIO_INIT = 0,    // init record as input
  AUDIO_DECODE = 1,  // decoder input and output records
  AUDIO_ENCODE = 2,  // encoder input and output records
  AUDIO_CLOSE = 3,
  AUDIO_FLUSH = 4,
  AUDIO_FINISH = 48,  // WMA encoder: the 512-byte header
};

// Kit results beyond 0 and plain failure.
inline constexpr int KIT_AUDIO_END = -99;        // end of the data
inline constexpr int KIT_AUDIO_MORE_DATA = -101;  // the frame is not complete yet
inline constexpr int KIT_AUDIO_NO_FRAME = -102;   // nothing decodable in the input yet
inline constexpr int KIT_AUDIO_SHORT_A = -13;     // short input (kit internal variants)
inline constexpr int KIT_AUDIO_SHORT_B = -4;
inline constexpr int KIT_AUDIO_NO_BACKEND = -200;  // no library decodes or encodes this

// Audio codec numbers (index into gspfADecList and gspfAEncList).
enum cdk_audio_codec_t : int {
  AUDIO_AAC = 0,
  AUDIO_MP3 = 1,
  AUDIO_AMRNB = 2,
  AUDIO_AC3 = 3,
  AUDIO_MP2 = 5,
  AUDIO_DTS = 6,
  AUDIO_QCELP = 7,
  AUDIO_AMRWB = 8,
  AUDIO_WMA = 9,
  AUDIO_EVRC = 10,
  AUDIO_FLAC = 11,
  AUDIO_COOK = 12,
  AUDIO_G722 = 13,
  AUDIO_G729 = 14,
  AUDIO_APE = 15,
  AUDIO_WAV = 16,
  AUDIO_VORBIS = 18,
  AUDIO_BSAC = 20,
};
inline constexpr int CDK_ADEC_SLOTS = 32;
inline constexpr int CDK_AENC_SLOTS = 12;

// The six memory functions the kit's audio records carry (service slots 0, 2, 4, 5, 6, 7).
struct cdk_audio_service_t {
  void* (*malloc)(size_t);
  void (*free)(void*);
  void* (*memcpy)(void*, const void*, size_t);
  void* (*memset)(void*, int, size_t);
  void* (*realloc)(void*, size_t);
  void* (*memmove)(void*, const void*, size_t);
};

// Decoder input (9 words on the device).
struct cdk_adec_input_t {
  uint8_t* data;        // 0 coded data; the kit advances it by what it consumes
  uint32_t length;      // 1 coded bytes available; the kit lowers it by what it consumes
  int32_t sample_rate;  // 2
  int32_t channels;     // 3
  int32_t wma_bitrate;  // 4 average bytes per second x 8
  int32_t reserved5;    // 5
  int32_t ape_word;     // 6 request word 8 for APE (older decode loop)
  int32_t drc_mode;     // 7 AC-3 dynamic-range mode
  int32_t output_set;   // 8 AC-3 output setting
};

// Decoder output (31 words on the device).
struct cdk_adec_output_t {
  int16_t* pcm;                 // 0 PCM output, set before every decode
  int32_t reserved1[15];        // 1-15
  int32_t word16;               // 16 = 1
  int32_t reserved17;           // 17
  int32_t word18;               // 18 = 2
  int32_t reserved19[5];        // 19-23
  int32_t sample_rate;          // 24
  int32_t reserved25;           // 25
  int32_t word26;               // 26 = 1
  int32_t channels;             // 27
  int32_t samples_per_channel;  // 28 of the last frame
  int32_t bits_per_sample;      // 29
  int32_t reserved30;           // 30
};

// Decoder init (49 words on the device). The codec parameter words are pointer-wide: Vorbis
// gets the calloc function in parameter 0.
struct cdk_adec_init_t {
  uint8_t* m_pucExtraData;        // 0
  int32_t m_iExtraDataLen;        // 1
  cdk_adec_input_t* input;        // 2
  cdk_adec_output_t* output;      // 3
  int32_t word4;                  // 4 = 1
  cdk_audio_service_t service;    // 5-10
  int32_t reserved11[5];          // 11-15
  const char* m_pcOpenFileName;   // 16, not set
  intptr_t m_unAudioCodecParams[32];  // 17-48
};

// Bounds of one decode: the component's PCM buffer and its two 102400-byte channel buffers.
inline constexpr uint32_t CDK_ADEC_MAX_PCM_BYTES = 204800;
inline constexpr uint32_t CDK_ADEC_MAX_SAMPLES = 51200;  // per channel

// Encoder input (31 words on the device).
struct cdk_aenc_input_t {
  uint8_t* pcm;                 // 0 PCM block
  int32_t reserved1[7];         // 1-7
  int32_t word8;                // 8 = 0
  int32_t word9;                // 9 = 2
  int32_t reserved10[6];        // 10-15
  int32_t word16;               // 16 = 1
  int32_t reserved17;           // 17
  int32_t word18;               // 18 = 2
  int32_t reserved19[5];        // 19-23
  int32_t sample_rate;          // 24
  int32_t reserved25;           // 25
  int32_t word26;               // 26 = 1
  int32_t channels;             // 27
  int32_t samples_per_channel;  // 28 per block
  int32_t bits_per_sample;      // 29
  int32_t finish_value;         // 30 handed to the WMA finish operation
};

// Encoder output (9 words on the device).
struct cdk_aenc_output_t {
  uint8_t* stream;              // 0 stream buffer
  uint32_t bytes;               // 1 produced by the last encode
  int32_t sample_rate;          // 2
  int32_t channels;             // 3
  int32_t bitrate;              // 4
  int32_t samples_per_channel;  // 5 per block
  uint8_t* wma_header;          // 6 the 512-byte header (after the finish operation)
  int32_t reserved7[2];         // 7-8
};

// Sync record of the MP3 and WMA encoders.
struct cdk_aenc_sync_t {
  int32_t word[5];
};
static_assert(sizeof(cdk_aenc_sync_t) == 20);
extern cdk_aenc_sync_t gCDSync;

// Encoder init (64 words on the device).
struct cdk_aenc_init_t {
  cdk_aenc_input_t* input;       // 0
  cdk_aenc_output_t* output;     // 1
  int32_t src_sample_rate;       // 2
  int32_t src_bits_per_sample;   // 3
  int32_t reserved4;             // 4
  uint32_t stream_buffer_size;   // 5
  uint32_t pcm_block_size;       // 6 bytes
  cdk_audio_service_t* service;  // 7
  int32_t reserved8[24];         // 8-31
  int32_t aac_option;            // 32
  cdk_aenc_sync_t* wma_sync;     // 33
  int32_t reserved34[11];        // 34-44
  cdk_aenc_sync_t* mp3_sync;     // 45
  int32_t reserved46[18];        // 46-63
};
inline constexpr size_t CDK_AENC_WMA_HEADER_SIZE = 512;

// Every slot is a kit entry or empty; the tables can be written so that a test can put a
// scripted entry into a slot.
extern cdk_audio_func_t gspfADecList[CDK_ADEC_SLOTS];
extern cdk_audio_func_t gspfAEncList[CDK_AENC_SLOTS];

// Decode request handed to cdk_adec_decode2 (the caller's record).
struct cdk_adec_request_t {
  uint8_t* data;     // 0
  uint32_t length;   // 1 on return: the bytes not consumed
  int32_t word2[4];  // 2-5
  int32_t go_on;     // 6 1: go on through "need more data" while bytes remain
  int32_t samples;   // 7 samples per channel decoded by this call
  int32_t ape_word;  // 8 passed to the APE decoder by the older loop
};

// Decoder side.
int cdk_adec_init(cdk_core_t* core, const cdmx_info_t* info, int codec, int container);
int cdk_adec_decode2(cdk_core_t* core, const cdmx_info_t* info, cdk_adec_request_t* request, int codec,
                     int flush, int16_t* pcm, uint32_t* produced, int drc_mode, int output_set);
// The older decode loop (the music player's APE reader): 0 or more with the PCM byte count in
// *produced, negative on failure, -99 at the end of the data.
int cdk_adec_decode(cdk_core_t* core, const cdmx_info_t* info, cdk_adec_request_t* request, int codec,
                    int flush, int16_t* pcm, uint32_t* produced);
int cdk_adec_close(cdk_core_t* core);
int SOC_CDK_GetADecSampleRate();
int SOC_CDK_GetADecChannel();
int SOC_CDK_GetADecSamplePerChannel();
int SOC_CDK_GetADecBitsPerSample();
void SOC_CDK_SetADecSamplePerChannel(int samples);
cdk_audio_func_t SOC_CDK_GetADecFunc(int codec);
int SOC_NULL_DEC(int op, void** handle, void* input, void* output);

// Records of the current decoder, for the components' own checks and for tests.
const cdk_adec_init_t* cdk_adec_init_record();
uint32_t cdk_adec_min_data_size();

// Encoder side.
int cdk_aenc_init_app(cdk_core_t* core, const cdmx_info_t* info, int codec, int aac_option, int bitrate_index);
int cdk_aenc_encode_app(cdk_core_t* core, const uint8_t* pcm, uint8_t* dst);
int cdk_aenc_close_app(cdk_core_t* core, uint8_t* wma_header_dst, int finish_value);
uint32_t cdk_aenc_get_readcnt();
uint32_t cdk_aenc_get_rectime(uint32_t* out_ms);
void cdk_aenc_set_recinfo(cdk_core_t* core, int codec, int bitrate_index);
// Stand-alone file-to-file pass (the core's input and output file names).
int cdk_aenc_init(cdk_core_t* core);
int cdk_aenc_encode(cdk_core_t* core, int write_output);
int cdk_aenc_close(cdk_core_t* core);
