// The video decoder's decode step: one access unit into the bitstream buffer, one decode run,
// the picture's time stamp back in display order, and a frame descriptor out. Shown frames come
// back through the release ring; a failed run is a step without a frame.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cdk/cdk_detect.h"
#include "components/omx_cdkvdec_component.h"
#include "omx/omx_component_util.h"
#include "soc_log.h"
#include "sys/sys_ckc.h"

namespace {

// Each call takes one access unit through one decode run, and a picture may come out in a
// different order from the one it went in. Time stamps therefore wait in a table: they are pushed
// under the decoded index and popped under the display index when the picture is shown. A shown
// hardware frame leaves as a small descriptor, and its buffer stays out of use until its index
// returns through the release ring, which is emptied before the next run. The consecutive failure
// count, both index rings and the sequence header flag live in g_cdkvdec and so are shared between
// instances, while resync and skip state belong to the component. LibInit must have succeeded
// before a unit is decoded or the drain is run.
constexpr OMX_U32 kVideoPort = 0x6000001;  // event data of the component's events
constexpr uint32_t kDescriptorSize = sizeof(vdec_disp_frame_t);

// Monotonic time in microseconds; the callers use differences between two readings, so the
// starting point does not matter.
int64_t now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void* as_arg(intptr_t v) { return reinterpret_cast<void*>(v); }

// The limit itself still decodes: with VDEC_MAX_ERRORS at 3, failures one to three are tolerated
// and the fourth in a row makes this true. From then on the decode step and the drain return
// before any run, so nothing in these functions brings the count back to 0.
bool failing() { return g_cdkvdec.number_of_vpu_error > VDEC_MAX_ERRORS; }

// One more consecutive failure; the error event goes out once when decoding stops.
void count_error(omx_cdkvdec_component_Private* p) {
  // errorRaised keeps later failures from repeating the event; LibInit clears it when a decoder is
  // opened again.
  if (++g_cdkvdec.number_of_vpu_error > VDEC_MAX_ERRORS && !p->errorRaised) {
    p->errorRaised = 1;
    omx_base_component_report(p, OMX_EventError, kVideoPort, 0, nullptr);
  }
}

// A frame that came out ends the run of failures, so isolated errors never add up to the limit.
void frame_out() { g_cdkvdec.number_of_vpu_error = 0; }

// Marks the unit as used up. The zero length says that nothing is left in the header, and newInput
// makes the next call load position and remaining afresh. A unit the decoder did not take must not
// pass through here, or its data would be lost.
void consume(omx_cdkvdec_component_Private* p, OMX_BUFFERHEADERTYPE* in) {
  in->nFilledLen = 0;
  p->remaining = 0;
  p->newInput = 1;
}

// Queues the record that release_pass later pairs with the index coming back, so entries must go
// in by the order in which frames are handed out. With 256 entries waiting, the new one is logged
// and dropped rather than written over the oldest.
void check_push(uint32_t entry) {
  cdkvdec_module_t& m = g_cdkvdec;
  if (m.chk_queue_entry >= VDEC_CHECK_RING) {
    soc_log_error("%s : %d : disp_queue check error\n", "is_full_vpu_displayindex_chk_queue", 240);
    soc_log_error("%s : %d : disp_queue check full error\n", "chk_queue_vpu_displayindex", 260);
    return;
  }
  m.disidx_chk_queue[m.chk_queue_write] = entry;
  m.chk_queue_write = (m.chk_queue_write + 1) % VDEC_CHECK_RING;
  ++m.chk_queue_entry;
}

// Hands the indexes the renderer gave back to the decoder, oldest first.
void release_pass(omx_cdkvdec_component_Private* p) {
  cdkvdec_module_t& m = g_cdkvdec;
  for (;;) {
    // The mutex is taken for one index at a time and dropped before the decoder is called, so a
    // thread pushing a release does not wait for the decoder.
    pthread_mutex_lock(&m.vpu_index_mutex);
    if (m.disidx_queue_entry == 0) {
      pthread_mutex_unlock(&m.vpu_index_mutex);
      return;
    }
    const int32_t index = m.disidx_queue[m.disidx_queue_read];
    // A release takes the oldest check entry with it. When there is none, that is logged and the
    // index still goes back to the decoder.
    if (m.chk_queue_entry > 0) {
      const uint32_t chk = m.disidx_chk_queue[m.chk_queue_read];
      if ((chk & VDEC_CHECK_VC1_SKIP) && static_cast<int32_t>(chk & ~VDEC_CHECK_VC1_SKIP) == index) {
        // A skipped VC-1 picture repeats the frame before it: that buffer is released once.
        if (index == m.prev_vc1_skip_index) {
          pthread_mutex_unlock(&m.vpu_index_mutex);
          return;
        }
        m.prev_vc1_skip_index = index;
      }
      m.chk_queue_read = (m.chk_queue_read + 1) % VDEC_CHECK_RING;
      --m.chk_queue_entry;
    } else {
      soc_log_error("%s : %d : disp_queue check error\n", "is_empty_vpu_displayindex_chk_queue", 250);
    }
    m.disidx_queue_read = (m.disidx_queue_read + 1) % VDEC_RELEASE_RING;
    --m.disidx_queue_entry;
    pthread_mutex_unlock(&m.vpu_index_mutex);
    // The index has already left the ring here. After an error the pass stops, and the indexes
    // behind it stay queued for the next pass.
    const int r = p->front(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(index), nullptr);
    if (r < 0) {
      soc_log_error("[[OMX_CDKVDEC]] VDEC_BUF_FLAG_CLEAR error %d\n", r);
      return;
    }
  }
}

// One pass is normally enough. If the ring still holds 64 entries afterwards, decoding is held
// back in 5 ms steps until there is room, because a full ring cannot take the next index given
// back.
void release_all_given_back(omx_cdkvdec_component_Private* p) {
  release_pass(p);
  for (;;) {
    pthread_mutex_lock(&g_cdkvdec.vpu_index_mutex);
    const bool full = g_cdkvdec.disidx_queue_entry >= VDEC_RELEASE_RING;
    pthread_mutex_unlock(&g_cdkvdec.vpu_index_mutex);
    if (!full) return;
    soc_log_info("[OMX_CDKVDEC]vpu_displayindex_full ");
    usleep(5000);
    release_pass(p);
  }
}

bool too_small(const OMX_BUFFERHEADERTYPE* out) {
  if (out->nAllocLen >= kDescriptorSize) return false;
  std::fprintf(stderr, "[OMX_CDKVDEC]Ouch!!!! Output buffer Alloc Len %d less than Frame Size %d\n",
               static_cast<int>(out->nAllocLen), static_cast<int>(kDescriptorSize));
  return true;
}

// The record already in the buffer is read first, so fields not set here go out unchanged. With
// full false, as for software frames, that includes the previous picture's planes and disp_index.
// Copying through a local also avoids relying on the buffer's alignment. The caller must have
// checked the size with too_small.
void write_descriptor(OMX_BUFFERHEADERTYPE* out, const vpu_dec_output_t& o, bool full) {
  vdec_disp_frame_t d{};
  std::memcpy(&d, out->pBuffer + out->nOffset, kDescriptorSize);
  d.y = o.disp.phys[0];
  d.cb = o.disp.phys[1];
  d.cr = o.disp.phys[2];
  if (full) {
    d.prev_y = o.prev.phys[0];
    d.prev_cb = o.prev.phys[1];
    d.prev_cr = o.prev.phys[2];
    d.disp_index = o.disp_index;
  }
  std::memcpy(out->pBuffer + out->nOffset, &d, kDescriptorSize);
}

// A hardware frame to show: its time stamp from the display-order table, then the descriptor.
// False when the output buffer cannot take it (the frame goes straight back to the decoder).
bool emit_hardware_frame(omx_cdkvdec_component_Private* p, OMX_BUFFERHEADERTYPE* out) {
  const vpu_dec_output_t& o = p->output.out;
  cdk_pic_record_t* rec = nullptr;
  // A copy is used because index changes with each lookup, while the codec and container settings
  // in p->dispCtrl must stay as LibInit made them.
  cdk_disp_ctrl_t ctrl = p->dispCtrl;
  ctrl.index = o.disp_index;
  disp_pic_info(CDK_DISP_POP, &p->dispTable, &rec, &ctrl);
  // The table holds milliseconds and the header wants microseconds. The cast comes before the
  // multiplication, so a stamp of 3,000,000 ms becomes 3,000,000,000 without overflowing 32 bits.
  // When no record is found the header keeps the stamp it had.
  if (rec) out->nTimeStamp = static_cast<OMX_TICKS>(p->codec == STD_RV ? rec->temporal_ref : rec->timestamp) * 1000;
  frame_out();
  if (p->checkFirstOutput) {
    p->checkFirstOutput = 0;
    omx_base_component_report(p, OMX_EVENTTYPE(OMX_EventVendorFirstFrameOutput), 0, 0, nullptr);
  }
  if (too_small(out)) {
    // Never shown: the buffer is not kept out of use.
    check_push(static_cast<uint32_t>(o.disp_index));
    cdkvdec_release_push(o.disp_index);
    return false;
  }
  write_descriptor(out, o, true);
  out->nFilledLen += kDescriptorSize;
  cdkvdec_module_t& m = g_cdkvdec;
  if (p->codec == STD_VC1 && o.pic_structure != 3 && (o.pic_type >> 3) == 4) m.curr_vc1_skip_index = o.decoded_index;
  // The mark shares the word with the index: display index 5 is queued as 0x40000005 when it
  // matches the remembered VC-1 skip index, and as 5 otherwise.
  uint32_t entry = static_cast<uint32_t>(o.disp_index);
  if (o.disp_index == m.curr_vc1_skip_index) entry |= VDEC_CHECK_VC1_SKIP;
  check_push(entry);
  return true;
}

// How long the picture stays up, counted in fields. A single field gives 1. In a progressive
// sequence a repeated frame lasts two or three whole frames, hence 4 or 6. In an interlaced one, a
// progressive frame with a repeated first field gives 3, as in 3:2 pulldown, and other frames give
// 2.
int32_t mpeg2_fields(const omx_cdkvdec_component_Private* p, const vpu_dec_output_t& o) {
  if (o.pic_structure != 3) return 1;
  if (p->initialInfo->interlace == 0) {
    if (!o.repeat_first_field) return 2;
    return o.top_field_first ? 6 : 4;
  }
  return (o.progressive == 0 || !o.repeat_first_field) ? 2 : 3;
}

// Files the unit's time stamp under the decoded index, where emit_hardware_frame finds it once
// that index is displayed. Stamps are stored in whole milliseconds: 40,040 us is kept as 40 and
// comes back as 40,000. RealVideo also stores its own temporal reference, which is the value read
// back for that codec.
void display_order_insert(omx_cdkvdec_component_Private* p, const OMX_BUFFERHEADERTYPE* in) {
  const vpu_dec_output_t& o = p->output.out;
  const bool mpeg2 = p->codec == STD_MPEG2;
  cdk_pic_record_t rec = {o.pic_type,
                          static_cast<int32_t>(in->nTimeStamp / 1000),
                          p->codec == STD_RV ? o.rv_tr : 0,
                          o.pic_structure,
                          mpeg2 ? o.field_order : 0,
                          mpeg2 ? mpeg2_fields(p, o) : 0,
                          o.disp_word};
  cdk_disp_ctrl_t ctrl = p->dispCtrl;
  ctrl.index = o.decoded_index;
  disp_pic_info(CDK_DISP_PUSH, &p->dispTable, &rec, &ctrl);
}

void skip_control(omx_cdkvdec_component_Private* p) {
  vdec_input_t& i = p->input;
  // Between 0 and 2, both excluded, the skip settings follow resync alone. Pause, reverse and
  // speeds from 2 up use the counter below.
  const float speed = p->playSpeed;
  if (speed > 0.0f && speed < 2.0f) {
    i.frame_search = p->resync == 1 ? 1 : 0;
    i.skip_mode = p->resync == 2 ? 2 : 0;
    i.skip_count = p->resync ? 1 : 0;
    return;
  }
  i.skip_count = 1;
  const int32_t n = p->skipFrameNum;
  // Starts a cycle of one searched frame followed by skipping runs. With skipFrameNum 4 the
  // counter goes 0, 1, 2, 3 and back to 0: one search, then three runs with skip_mode 3. With
  // skipFrameNum 0 each run is a search.
  if (p->skipCounter == 0 || n == 0) {
    ++p->skipCounter;
    i.frame_search = 1;
    i.skip_mode = 0;
    return;
  }
  if (p->skipCounter < n - 1)
    ++p->skipCounter;
  else
    p->skipCounter = 0;
  i.frame_search = 0;
  i.skip_mode = 3;
}

// Moves resync on by what the last run was asked to do and what it returned. A type 1 picture
// found by a search leads from 1 to 2, and a type 2 or 4 picture decoded under skip_mode 2 leads
// to 0. Since skip_control never sets the search together with skip_mode 2, the two steps need
// separate runs.
void resynchronise(omx_cdkvdec_component_Private* p) {
  const vpu_dec_output_t& o = p->output.out;
  if (p->resync == 0 || o.decoded_index < 0) return;
  const int type = get_frame_type_for_frame_skipping(p->codec, o.pic_type, o.pic_structure);
  if (p->input.frame_search && type == 1) p->resync = 2;
  if (p->input.skip_mode == 2 && (type == 2 || type == 4)) p->resync = 0;
}

void measure(int32_t pic_type, int64_t us) {
  cdkvdec_module_t& m = g_cdkvdec;
  if (!m.measure_start) return;
  m.measure_type[m.measure_count] = pic_type;
  m.measure_us[m.measure_count] = us;
  if (++m.measure_count >= VDEC_MEASURE_ENTRIES) cdkvdec_measure_write();
}

// The first unit after Loaded to Idle carries the sequence header: the frame buffers are made
// and a new size is announced. False when the header failed (the unit is dropped).
bool sequence_header(omx_cdkvdec_component_Private* p, OMX_BUFFERHEADERTYPE* in) {
  vdec_initial_info_t* info = p->initialInfo;
  // The old size is saved first because the decoder writes the new one into this same record.
  const int32_t w = info->width, h = info->height;
  // The header is read from the bitstream buffer, so the unit must already have been copied there;
  // just its length is passed.
  const int r = p->front(VDEC_DEC_SEQ_HEADER, nullptr, as_arg(p->input.size), info);
  if (r < 0) {
    count_error(p);
    soc_log_error("[OMX_CDKVDEC]:Err%d gspfVDec VDEC_DEC_SEQ_HEADER failed \n", r);
    consume(p, in);
    return false;
  }
  // Set on success alone, so after a failed header the next unit is tried as a header again. After
  // a good one, the same unit goes on to be decoded.
  g_cdkvdec.sequence_init_done = 1;
  if (info->width != w || info->height != h) {
    // Rounds up to whole 16-pixel macroblocks before the event goes out: 1080 lines become 1088,
    // while 720 stays 720.
    info->width = (info->width + 15) & ~15;
    info->height = (info->height + 15) & ~15;
    std::fprintf(stderr, "[OMX_CDKVDEC]DMX != VPU resolution or Resolution is changed!\n");
    omx_base_component_report(p, OMX_EventPortSettingsChanged, kVideoPort, 0, nullptr);
  }
  return true;
}

// A frame of a software decoder or of one-frame mode: only the planes of the frame to show,
// and the buffer goes back to the decoder at once.
void software_step(omx_cdkvdec_component_Private* p, OMX_BUFFERHEADERTYPE* in, OMX_BUFFERHEADERTYPE* out) {
  const vpu_dec_output_t& o = p->output.out;
  if (o.output_status == 1) {
    // Software decoders have no display indexes, so their buffer is cleared by its decoded index;
    // a hardware frame in one-frame mode uses the display index.
    const int32_t index = cdkvdec_is_software(p->codec) ? o.decoded_index : o.disp_index;
    if (p->front(VDEC_BUF_FLAG_CLEAR, nullptr, as_arg(index), nullptr) < 0) {
      soc_log_error("[OMX_CDKVDEC] VDEC_BUF_FLAG_CLEAR error: Decoded IDX:%d\n", static_cast<int>(index));
      return;
    }
    frame_out();
    if (!too_small(out)) {
      write_descriptor(out, o, false);
      out->nFilledLen = kDescriptorSize;
    }
    // One-frame mode ends with the first frame that is shown; until then units are consumed
    // without output.
    p->oneFrameMode = 0;
  }
  consume(p, in);
}

}  // namespace

// Picks the decoder for the stream's fourcc, opens it on the core's bitstream buffer and prepares
// the time-stamp table. Returns 0, or a negative value when the codec is unsupported or the
// decoder refuses to open.
int omx_cdkvdec_component_LibInit(omx_cdkvdec_component_Private* p) {
  p->codec = get_video_codec_type(p->info.video_fourcc);
  p->front = p->codec >= 0 ? SOC_CDK_GetDECFunc(p->codec) : nullptr;
  if (!p->front) {
    soc_log_info("[OMX_CDKVDEC] unsupported video 0x%08x\n", static_cast<unsigned>(p->info.video_fourcc));
    return -1;
  }
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  vdec_init_t& i = p->init;
  i = {};
  i.codec = p->codec;
  i.has_extra = p->info.video_extra_len > 0 ? 1 : 0;
  i.reg_base = SOC_CDK_GetRegBaseAddr();
  i.bs_phys = static_cast<uint32_t>(SOC_CDK_GetBitstreamBufAddr(0));
  i.bs_virt = reinterpret_cast<uint8_t*>(SOC_CDK_GetBitstreamBufAddr(1));
  i.bs_size = static_cast<int32_t>(SOC_CDK_GetBitstreamBufSize());
  i.width = p->info.width;
  i.height = p->info.height;
  i.user_data = 0;
  i.cache = 1;
  i.cbcr_interleave = 1;
  i.mpeg4_deblock = core ? core->vdec_option_a : 0;
  i.gmc_skip = core ? core->vdec_option_b : 0;
  i.word15 = 1;
  i.memcpy = std::memcpy;
  i.memset = std::memset;
  i.extra = p->info.video_extra;
  i.fourcc = p->info.video_fourcc;
  i.extra_len = p->info.video_extra_len;

  // This record belongs to the core. Clearing it removes the size of an earlier stream, which
  // sequence_header would otherwise compare with.
  p->initialInfo = static_cast<vdec_initial_info_t*>(SOC_CDK_GetVDecInfo());
  std::memset(p->initialInfo, 0, sizeof(vdec_initial_info_t));
  const int r = p->front(VDEC_INIT, nullptr, &i, core ? core->service : nullptr);
  if (r < 0) {
    soc_log_error("[CDK_CORE] [Err:%4d] video decoder init\n", r);
    p->front(VDEC_CLOSE, nullptr, nullptr, nullptr);
    return r;
  }
  if (p->codec == STD_MPEG2) SOC_CDK_InitMpeg2PTSCtrl(p->info.frame_rate);
  std::memset(&p->dispTable, 0, sizeof p->dispTable);
  std::memset(p->dispRecords, 0, sizeof p->dispRecords);
  const int c = p->container;
  p->dispCtrl = {0, p->codec,
                 c == CONTAINER_TYPE_MP4 || c == CONTAINER_TYPE_AVI || c == CONTAINER_TYPE_FLV ? 1 : 0};
  // The table works on the component's own dispRecords, so both are cleared before this call and
  // must live as long as the decoder is used.
  disp_pic_info(CDK_DISP_INIT, &p->dispTable, p->dispRecords, &p->dispCtrl);
  p->errorRaised = 0;
  return 0;
}

void omx_cdkvdec_component_LibDeinit(omx_cdkvdec_component_Private* p) {
  // front is null when LibInit found no decoder for the codec, and then there is nothing to close.
  if (p->front) p->front(VDEC_CLOSE, nullptr, nullptr, &p->output);
}

void omx_cdkvdec_component_BufferMgmtCallback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* in,
                                              OMX_BUFFERHEADERTYPE* out) {
  auto* p = omx_component_private<omx_cdkvdec_component_Private>(c);
  // The output starts empty, so each early return below means a step without a frame.
  out->nFilledLen = 0;
  out->nOffset = 0;
  // The first buffer can arrive while the decoder is still being opened, so it waits for readySem.
  // firstBuffer is then cleared, so a decoder that did not open cannot block later units here.
  if (!p->ready && p->firstBuffer) {
    tsem_down(p->readySem);
    p->firstBuffer = 0;
  }
  // Without a decoder, or after too many failures, inputs pass undecoded so the end of the
  // stream still reaches the renderer.
  if (!p->ready || failing()) {
    consume(p, in);
    return;
  }
  p->firstBuffer = 0;
  const bool software = cdkvdec_is_software(p->codec);
  cdkvdec_module_t& m = g_cdkvdec;

  // Records from before the jump must go before this unit is decoded, or its pictures could take
  // old time stamps. Output then resumes through a search for a key frame.
  if (in->nFlags & (OMX_BUFFERFLAG_STARTTIME | OMX_BUFFERFLAG_SYNCFRAME)) {
    if (p->codec == STD_MPEG2) SOC_CDK_InitMpeg2PTSCtrl(p->info.frame_rate);
    disp_pic_info(CDK_DISP_RESET, &p->dispTable, p->dispRecords, &p->dispCtrl);
    p->resync = 1;
  }
  if (p->newInput) {
    p->position = in->pBuffer + in->nOffset;
    p->remaining = in->nFilledLen;
    p->newInput = 0;
  }

  // The peer's length is bounded by the bitstream buffer.
  vdec_input_t& vin = p->input;
  vin.bs_phys = p->init.bs_phys;
  vin.bs_virt = p->init.bs_virt;
  // The inner max matters: a bs_size of -1 cast to unsigned would become 4294967295 and lift the
  // limit altogether.
  const uint32_t len = std::min<uint32_t>(in->nFilledLen, static_cast<uint32_t>(std::max(p->init.bs_size, 0)));
  vin.size = static_cast<int32_t>(len);
  int64_t t0 = now_us();
  std::memcpy(vin.bs_virt, in->pBuffer + in->nOffset, len);
  m.max_copy_us = std::max(m.max_copy_us, now_us() - t0);

  if (!m.sequence_init_done && !sequence_header(p, in)) return;

  skip_control(p);
  // Done before the run so that the decoder has as many free frame buffers as possible. Software
  // frames were cleared when they were shown.
  if (!software) release_all_given_back(p);

  t0 = now_us();
  set_ckc_vpu_start(0);
  const int r = p->front(VDEC_DECODE, nullptr, &vin, &p->output);
  set_ckc_vpu_end(0);
  const int64_t took = now_us() - t0;
  if (took > m.max_decode_us) {
    m.max_decode_us = took;
    soc_log_info("[OMX_CDKVDEC]vdec : %8d, %8lldus\n", static_cast<int>(len), static_cast<long long>(took));
  }
  if (r < 0) {
    // A step without a frame: the output record still holds the previous picture.
    soc_log_info("[[OMX_CDKVDEC]]ret:%d \n", r);
    count_error(p);
    consume(p, in);
    return;
  }
  const vpu_dec_output_t& o = p->output.out;
  // While scanning, a run that shows no picture still consumes its unit and reports the step, so
  // the client can send the next one.
  if (p->scan && o.output_status != 1) {
    consume(p, in);
    omx_base_component_report(p, OMX_EVENTTYPE(OMX_EventVendorScanFrameDone), 0, 0, nullptr);
    return;
  }
  if (o.pic_type == 0) {
    p->keyFrameMs = in->nTimeStamp / 1000;
    if (p->keyFrameMs == p->lastKeyFrameMs)
      omx_base_component_report(p, OMX_EventBufferFlag, 1, OMX_BUFFERFLAG_LASTKEYFRAME, nullptr);
  }
  out->nKeyFramePTS = p->keyFrameMs;
  out->fPlaySpeed = in->fPlaySpeed;
  const bool taken = o.decoding_status != 4;  // 4: no free frame buffer, the unit waits
  const bool shown = o.output_status == 1;
  measure(o.pic_type, took);
  // Must come before emit_hardware_frame: a picture decoded and shown by the same run needs its
  // record pushed before it is popped.
  if (o.decoding_status == 1 && o.decoded_index >= 0) display_order_insert(p, in);
  resynchronise(p);

  if (software || p->oneFrameMode) {
    software_step(p, in, out);
    return;
  }
  // A unit that was not taken keeps its length and stays available for another try. The run may
  // still have shown an earlier picture, so output is handled separately below.
  if (taken) {
    if (o.error) {
      soc_log_error("%s %d CDK VDEC Failed : %d\n", "omx_cdkvdec_component_BufferMgmtCallback", shown ? 1432 : 1437,
                  static_cast<int>(o.error));
    }
    consume(p, in);
  }
  const bool emitted = shown && emit_hardware_frame(p, out);
  if (!shown && !taken) usleep(1000);  // every buffer is held: wait for a release
  if (in->nFlags & OMX_BUFFERFLAG_DECODEONLY) {
    // The frame is not passed on, so its index is released here in place of the renderer. When
    // emit_hardware_frame returned false it had already released the index, and a second push
    // would free the buffer twice.
    if (emitted) cdkvdec_release_push(o.disp_index);
    out->nFilledLen = 0;
    in->nFlags &= ~static_cast<OMX_U32>(OMX_BUFFERFLAG_DECODEONLY);
  }
}

// Gives at most one held picture per call and returns true when out carries it, so the caller
// repeats until false. False also covers a missing decoder, a stream without a sequence header,
// and software codecs.
bool omx_cdkvdec_component_Drain(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* out) {
  auto* p = omx_component_private<omx_cdkvdec_component_Private>(c);
  out->nFilledLen = 0;
  out->nOffset = 0;
  if (!p->ready || failing() || cdkvdec_is_software(p->codec) || !g_cdkvdec.sequence_init_done) return false;
  release_all_given_back(p);
  vdec_input_t& vin = p->input;
  vin.size = 0;
  // Skip settings left by the last unit could discard the pictures that are still to come out.
  vin.frame_search = vin.skip_mode = vin.skip_count = 0;
  // A 0-byte run hands out one picture still held for reordering; none left answers -1.
  if (p->front(VDEC_DECODE, nullptr, &vin, &p->output) < 0 || p->output.out.output_status != 1) return false;
  return emit_hardware_frame(p, out);
}
