// "OMX.soc.video_decoder.cdk": the filter that decodes the demuxer's compressed video access
// units through a video decode front into frame descriptors for the video renderer. The
// pictures stay in the decoder's frame buffers; shown ones come back as display indexes.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "cdk/cdk_core.h"
#include "cdk/cdk_disp_order.h"
#include "cdk/cdmx_types.h"
#include "omx/omx_base_filter.h"
#include "omx/omx_il.h"
#include "omx/omx_tsem.h"
#include "cdk/vdec_types.h"

inline constexpr uint32_t VDEC_INPUT_BUFFER_SIZE = 0x100000;
// Filled headers that gather on the input port before the buffer thread wakes (of four; the
// demuxer keeps one to fill).
inline constexpr OMX_U32 VDEC_INPUT_GATHER = 3;
inline constexpr uint32_t VDEC_OUTPUT_BUFFER_SIZE = 1024;
inline constexpr uint32_t VDEC_ROLE_MPEG4 = 4;
inline constexpr int VDEC_RELEASE_RING = 64;
inline constexpr int VDEC_CHECK_RING = 256;
inline constexpr int VDEC_MAX_INSTANCES = 4;
inline constexpr int VDEC_MAX_ERRORS = 3;  // more consecutive failures stop decoding
inline constexpr int VDEC_MEASURE_ENTRIES = 1000;
inline constexpr uint32_t VDEC_CHECK_VC1_SKIP = 0x40000000;

// The video decoder reads this index as its time-stamp fallback flag.
inline constexpr OMX_INDEXTYPE OMX_IndexVendorConfigTimeStampFallback = OMX_INDEXTYPE(0x7F000070);

struct omx_cdkvdec_component_Private : omx_base_filter_Private {
  std::atomic<uint32_t> ready;  // decoder opened at Idle to Executing
  uint8_t* position;
  uint32_t remaining;
  uint32_t firstBuffer;
  uint32_t newInput;
  uint32_t role;
  uint8_t* extra;
  uint32_t extraSize;
  cdmx_info_t info;
  vdec_init_t init;
  vdec_initial_info_t* initialInfo;
  vdec_input_t input;
  vdec_output_t output;
  cdk_disp_table_t dispTable;
  cdk_pic_record_t dispRecords[CDK_DISP_SLOTS];
  cdk_disp_ctrl_t dispCtrl;
  int32_t container;
  int32_t codec;
  cdk_vdec_func_t front;
  int32_t resync;  // 0 none, 1 waiting for a key frame, 2 skipping non-reference frames
  std::atomic<uint32_t> scan;
  std::atomic<int32_t> skipFrameNum;
  int32_t skipCounter;
  int64_t keyFrameMs;
  std::atomic<float> playSpeed;
  std::atomic<uint32_t> fallback;
  std::atomic<uint32_t> oneFrameMode;
  int64_t lastKeyFrameMs;  // of the file
  std::atomic<uint32_t> keepDecoder;
  std::atomic<uint32_t> checkFirstOutput;
  uint32_t errorRaised;  // OMX_EventError sent for the current run of failures
  tsem_t* readySem;
  bool counted;
};

// Module state shared by every instance (the engine creates one).
struct cdkvdec_module_t {
  pthread_mutex_t vpu_index_mutex = PTHREAD_MUTEX_INITIALIZER;
  int32_t disidx_queue[VDEC_RELEASE_RING];
  int disidx_queue_read, disidx_queue_write, disidx_queue_entry;
  uint32_t disidx_chk_queue[VDEC_CHECK_RING];
  int chk_queue_read, chk_queue_write, chk_queue_entry;
  std::atomic<int> number_of_vpu_error;
  int sequence_init_done;
  int32_t prev_vc1_skip_index, curr_vc1_skip_index;
  std::atomic<int> instances;
  // Measurement.
  std::atomic<uint32_t> measure_start;
  char measure_prefix[512];
  int32_t measure_type[VDEC_MEASURE_ENTRIES];
  int64_t measure_us[VDEC_MEASURE_ENTRIES];
  int measure_count;
  int64_t max_copy_us, max_decode_us;
};
extern cdkvdec_module_t g_cdkvdec;

OMX_ERRORTYPE omx_cdkvdec_component_Constructor(OMX_COMPONENTTYPE* component, const char* name);
OMX_ERRORTYPE omx_cdkvdec_component_Destructor(OMX_COMPONENTTYPE* component);
// Component-table entry: the constructor with "OMX.soc.video_decoder.cdk".
OMX_ERRORTYPE omx_cdkvdec_component_Init(OMX_COMPONENTTYPE* component);

// The decode step, the end-of-stream drain, and the decoder's opening and closing.
void omx_cdkvdec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* input,
                                              OMX_BUFFERHEADERTYPE* output);
bool omx_cdkvdec_component_Drain(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* output);
int omx_cdkvdec_component_LibInit(omx_cdkvdec_component_Private* priv);
void omx_cdkvdec_component_LibDeinit(omx_cdkvdec_component_Private* priv);

// Rings of display indexes: the release ring under vpu_index_mutex (true when pushed).
bool cdkvdec_release_push(int32_t index);
void cdkvdec_rings_clear();
// Writes the measurement log when one is pending ("%s_dec.txt" from the prefix).
void cdkvdec_measure_write();
// Starts a measurement; the prefix is cut at 511 characters.
void cdkvdec_measure_start(const char* prefix);
// True for the software decoders (WMV7/8, Sorenson H.263), whose frames are not indexed.
inline bool cdkvdec_is_software(int codec) { return codec == STD_WMV78 || codec == STD_SORENSON263; }
