// Display-order and time-stamp helpers (one video stream per process: part of the state is
// module-wide).
#include "cdk/cdk_disp_order.h"

#include <cstring>
#include <utility>

#include "cdk/cdmx_types.h"

namespace {

// RealVideo times B pictures from the reference before them. The state keeps number and time
// pairs: ref is the pair B pictures are measured from, pending and next are later pictures waiting
// to take that place. A number and its time move together, or the sums in rv_display_time mix two
// pictures.
struct rv_state_t {
  int first;
  int refs;  // reference pictures counted, 0..2
  int32_t ref_tr, ref_time, pending_tr, pending_time, next_tr, next_time;
};
rv_state_t gsRvState = {1, 0, 0, 0, 0, 0, 0, 0};

// Stamp last handed out, frame period and field count of that picture; disp_pop extends the time
// line from these when a stamp does not advance.
struct mpeg2_pts_t {
  int32_t last;
  int32_t period_ms;
  int32_t last_fields;
};
mpeg2_pts_t gsMPEG2PtsInfo;

// A null store keeps the record pointers set earlier, so the first call for a table needs a real
// store. The RealVideo state is cleared for any codec; the MPEG-2 state is left to
// SOC_CDK_InitMpeg2PTSCtrl.
void disp_reset(cdk_disp_table_t* t, cdk_pic_record_t* store) {
  for (int i = 0; i < CDK_DISP_SLOTS; ++i) {
    if (store) t->record[i] = &store[i];
    t->index[i] = -1;
  }
  t->count = 0;
  if (t->ring_mode) {
    t->ring_write = t->ring_read = 0;
    std::memset(t->ring, 0, sizeof t->ring);
  }
  gsRvState = {1, 0, 0, 0, 0, 0, 0, 0};
}

// Must see pictures in decode order, once each, because every call moves the reference state.
// Pictures other than type 2 keep their own stamp; a type 2 picture gets the reference time plus
// the distance in temporal references, so reference 100 at 1000 ms puts number 140 at 1040 ms.
int32_t rv_display_time(const cdk_pic_record_t& p) {
  rv_state_t& s = gsRvState;
  int32_t d;
  if (s.first) {
    s.first = 0;
    s.ref_time = p.timestamp;
    s.next_tr = p.temporal_ref;
    s.next_time = p.timestamp;
    d = p.timestamp;
  } else {
    int32_t diff = p.temporal_ref - s.ref_tr;
    // Temporal references wrap at 8192: from 8180 to 20 is -8160, which becomes 32.
    if (diff < 0) diff += 8192;
    if (p.pic_type == 2) {
      d = s.ref_time + diff;
    } else {
      d = p.timestamp;
      ++s.refs;
    }
  }
  if (s.refs == 1) {
    s.pending_tr = p.temporal_ref;
    s.ref_tr = s.next_tr;
    s.ref_time = s.next_time;
    s.pending_time = d;
  } else if (s.refs == 2) {
    s.ref_tr = s.pending_tr;
    s.ref_time = s.pending_time;
    s.next_tr = p.temporal_ref;
    s.next_time = d;
    s.refs = 0;
  }
  return d;
}

void disp_push(cdk_disp_table_t* t, const cdk_pic_record_t* pic, int32_t n) {
  // Compact the pending entries to the front; swapping keeps every record owned by one slot.
  int c = 0;
  for (int i = 0; i < CDK_DISP_SLOTS; ++i) {
    if (t->index[i] == -1) continue;
    if (i != c) {
      std::swap(t->index[i], t->index[c]);
      std::swap(t->record[i], t->record[c]);
    }
    ++c;
  }
  if (c >= CDK_DISP_SLOTS) c = CDK_DISP_SLOTS - 1;  // cannot happen: a full table is emptied
  t->index[c] = n;
  *t->record[c] = *pic;
  // The display time is worked out here, in decode order, and replaces temporal_ref in the stored
  // copy; the caller's record stays as it was.
  if (t->codec == STD_RV) t->record[c]->temporal_ref = rv_display_time(*pic);
  t->count = c + 1;
  if (t->count > CDK_DISP_SLOTS - 1)
    for (int32_t& idx : t->index) idx = -1;
  // A picture without a frame buffer (negative index) is not shown, so its stamp stays out of the
  // ring.
  if (t->ring_mode && n >= 0) {
    t->ring[t->ring_write] = pic->timestamp;
    t->ring_write = (t->ring_write + 1) % CDK_DISP_SLOTS;
  }
}

// Returns the table's own record, which a later push may overwrite. An index that is not held
// yields record[0] and leaves the count alone.
cdk_pic_record_t* disp_pop(cdk_disp_table_t* t, int32_t n) {
  cdk_pic_record_t* result = nullptr;
  int found = -1;
  for (int i = 0; i < CDK_DISP_SLOTS && t->count > 0; ++i)
    if (t->index[i] != -1 && t->index[i] == n) {
      found = i;
      break;
    }
  if (found >= 0) {
    result = t->record[found];
    if (t->codec == STD_MPEG2) {
      mpeg2_pts_t& m = gsMPEG2PtsInfo;
      // Two fields make one frame, hence the halving: with a 40 ms period and 3 fields, a picture
      // after 1000 ms gets 1060.
      if (result->timestamp <= m.last) result->timestamp = m.last + ((m.period_ms * m.last_fields) >> 1);
      m.last = result->timestamp;
      m.last_fields = result->mpeg2_fields;
    }
    t->index[found] = -1;
    --t->count;
  } else {
    result = t->record[0];
  }
  // A picture the table does not hold was decoded before the last reset (held for reordering
  // across a seek): it takes no stamp from the ring, or every later picture would carry the
  // stamp of one shown after it.
  if (t->ring_mode && result && found >= 0) {
    // Stamps leave in the order they were pushed while pictures leave in display order, so the
    // first picture shown takes the first stamp.
    result->timestamp = result->temporal_ref = t->ring[t->ring_read];
    t->ring_read = (t->ring_read + 1) % CDK_DISP_SLOTS;
  }
  return result;
}

}  // namespace

// INIT must come first, as it sets the codec and ring mode that RESET keeps. RESET does not read
// ctrl.
int disp_pic_info(int op, cdk_disp_table_t* table, void* pic, const cdk_disp_ctrl_t* ctrl) {
  switch (op) {
    case CDK_DISP_INIT:
      table->codec = ctrl->codec;
      table->ring_mode = ctrl->ring_mode;
      disp_reset(table, static_cast<cdk_pic_record_t*>(pic));
      return 0;
    case CDK_DISP_RESET:
      disp_reset(table, static_cast<cdk_pic_record_t*>(pic));
      return 0;
    case CDK_DISP_PUSH:
      disp_push(table, static_cast<const cdk_pic_record_t*>(pic), ctrl->index);
      return 0;
    case CDK_DISP_POP:
      *static_cast<cdk_pic_record_t**>(pic) = disp_pop(table, ctrl->index);
      return 0;
    default:
      return -1;
  }
}

void SOC_CDK_InitMpeg2PTSCtrl(int frame_rate) {
  gsMPEG2PtsInfo.last = 0;
  gsMPEG2PtsInfo.last_fields = 0;
  // Scaling by 1024 and shifting back truncates to whole milliseconds: 25000 gives 40960 >> 10 =
  // 40, 29970 gives 33. A rate of zero or less gives period 0.
  gsMPEG2PtsInfo.period_ms = frame_rate > 0 ? (1024000000 / frame_rate) >> 10 : 0;
}

// VC-1 packs two 3-bit codes into pic_type. Structure 3 uses the low one if it is at most 4,
// otherwise bits 3-5 decide: 10 (001 010) is B with structure 3 and P without.
int get_frame_type_for_frame_skipping(int codec, int pic_type, int pic_structure) {
  auto plain = [](int t) { return t == 0 ? 1 : t == 1 ? 2 : t == 2 ? 3 : 0; };
  if (codec == STD_VC1) {
    auto vc1 = [](int code) { return code == 0 ? 1 : code == 1 ? 2 : code <= 4 ? 3 : 0; };
    int second = pic_type & 7;
    if (pic_structure == 3 && second <= 4) return vc1(second);
    return vc1((pic_type >> 3) & 7);
  }
  if (codec == STD_MPEG4) return pic_type == 258 ? 4 : plain(pic_type);
  return plain(pic_type);
}
