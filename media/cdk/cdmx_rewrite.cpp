// Frame rewriting shared by the container fronts.
#include "cdk/cdmx_rewrite.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdmx_front.h"
#include "soc_log.h"

// Rebuilds compressed video frames in place so that they carry the headers and unit markers a
// decoder expects. H.264 goes through cdmx_h264_setup once, then cdmx_h264_rewrite per frame, and
// cdmx_h264_free at the end; VC-1 and RealVideo build a small head and join it to the frame with
// frame_compose. The first-frame flags are shared with the fronts: a set flag makes the next frame
// carry the sequence header, and the rewrite then clears it. Frames grow, so the caller passes the
// buffer's capacity as well as the frame's length.
int gsMp4DmxFirst, gs_iMkvDmxFirst, gs_slAsfDmxFirst, gs_slAviDmxFirst, gsRMFFDmxFirst, gsFlvDmxFirst;
cdmx_seq_header_t gsCDmxSeqHeader;

uint8_t* cdmx_put_be(uint8_t* p, uint32_t v, int bytes) {
  // The highest of the wanted bytes goes first: 0x0140 in 2 bytes gives 01 40. Higher bits of v
  // are dropped when bytes is below 4, and bytes must not pass 4 or the shift would exceed the
  // 32-bit value.
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
  return p + bytes;
}

void SOC_CDK_ADD_SeqHDR() {
  // Arms all six fronts at once, so the next frame each of them rewrites is treated as a first
  // frame again.
  gsMp4DmxFirst = gs_iMkvDmxFirst = gs_slAsfDmxFirst = gs_slAviDmxFirst = gsRMFFDmxFirst = gsFlvDmxFirst = 1;
}

namespace {

constexpr uint8_t conStartCode[4] = {0, 0, 0, 1};
constexpr uint32_t FIRST_FRAME_WORK = 512000;

uint32_t be_read(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

void le32_write(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void be32_write(uint8_t* p, uint32_t v) { cdmx_put_be(p, v, 4); }

// Length-prefixed units to Annex B: the converted length, or -1 when a length runs past the
// frame. With dst null only the length is computed.
int64_t units_to_annexb(const uint8_t* src, int len, int nal, uint8_t* dst) {
  // With 2-byte lengths, units of 3 and 1 bytes take 2+3+2+1 = 8 bytes on the way in and 4+3+4+1 =
  // 12 on the way out. The sum is 64-bit because short length fields make the output larger than
  // the input.
  int64_t out = 0;
  int pos = 0;
  while (pos < len) {
    if (len - pos < nal) return -1;
    uint32_t l = be_read(src + pos, nal);
    pos += nal;
    // Compared unsigned, so a length with its top bit set is refused instead of turning negative.
    // The check above keeps len - pos from going below zero.
    if (l > static_cast<uint32_t>(len - pos)) return -1;
    if (dst) {
      std::memcpy(dst + out, conStartCode, 4);
      std::memcpy(dst + out + 4, src + pos, l);
    }
    out += 4 + l;
    pos += static_cast<int>(l);
  }
  return out;
}

// Grows a work buffer through the service table to at least need bytes.
bool work_reserve(uint8_t** work, uint32_t* size, uint32_t need, uint32_t minimum) {
  if (*work && *size >= need) return true;
  uint32_t want = need > minimum ? need : minimum;
  // When this fails, the old buffer and its size stay in place and still belong to the caller.
  void* p = *work ? cdk_realloc(*work, want) : cdk_malloc(want);
  if (!p) return false;
  *work = static_cast<uint8_t*>(p);
  *size = want;
  return true;
}

// Replaces frame[0..len) by head[0..head_len) + tail[0..tail_len) through a temporary copy.
int frame_compose(uint8_t* frame, int* len, uint32_t cap, const uint8_t* head, int head_len, const uint8_t* tail,
                  int tail_len) {
  int64_t total = static_cast<int64_t>(head_len) + tail_len;
  if (total > cap) return -1;
  // The copy is needed because callers pass a tail that lies inside frame itself; writing the head
  // straight into frame would overwrite the tail before it was moved.
  uint8_t* tmp = static_cast<uint8_t*>(cdk_malloc(static_cast<size_t>(total ? total : 1)));
  if (!tmp) return -1;
  std::memcpy(tmp, head, head_len);
  std::memcpy(tmp + head_len, tail, tail_len);
  std::memcpy(frame, tmp, static_cast<size_t>(total));
  cdk_free(tmp);
  *len = static_cast<int>(total);
  return 0;
}

bool starts_with_start_code(const uint8_t* p, int len) { return len >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace

int avcc_spspps_annexb_size(const uint8_t* avcc, int avcc_len) {
  // Five fixed bytes, an SPS count, and at least one more byte; the first byte is the record
  // version.
  if (avcc_len < 7 || avcc[0] != 1) return -1;
  int pos = 5, out = 0;
  for (int group = 0; group < 2; ++group) {
    if (pos >= avcc_len) return group ? out : -1;  // a record may end before its PPS count
    // The SPS count sits in the low five bits, so 0xE1 means one set, while the PPS count uses its
    // whole byte.
    int count = group ? avcc[pos] : (avcc[pos] & 31);
    ++pos;
    for (int i = 0; i < count; ++i) {
      if (avcc_len - pos < 2) return -1;
      int l = static_cast<int>(be_read(avcc + pos, 2));
      pos += 2;
      if (l > avcc_len - pos) return -1;
      pos += l;
      // Each 2-byte length is replaced by a 4-byte start code. One SPS of 10 bytes and one PPS of
      // 4 give 14 + 8 = 22 from a 25-byte record.
      out += 4 + l;
    }
  }
  return out;
}

int avcc_spspps_to_annexb_spspps(const uint8_t* avcc, int avcc_len, uint8_t* out, int out_cap, int* out_len) {
  if (avcc_len < 7) {
    soc_log_info("[CDMX] avcC too short length is 0x%x \n", avcc_len);
    return -1;
  }
  if (avcc[0] != 1) {
    soc_log_info("[CDMX] Unknown avcC version %d\n", avcc[0]);
    return -1;
  }
  // This pass checks every length in the record, which is why the copying loop below has no bounds
  // checks of its own. Keep the two walks in step.
  int need = avcc_spspps_annexb_size(avcc, avcc_len);
  if (need < 0 || need > out_cap) return -1;
  int pos = 5, w = 0;
  for (int group = 0; group < 2 && pos < avcc_len; ++group) {
    int count = group ? avcc[pos] : (avcc[pos] & 31);
    ++pos;
    for (int i = 0; i < count; ++i) {
      int l = static_cast<int>(be_read(avcc + pos, 2));
      pos += 2;
      std::memcpy(out + w, conStartCode, 4);
      std::memcpy(out + w + 4, avcc + pos, l);
      w += 4 + l;
      pos += l;
    }
  }
  *out_len = w;
  // The low two bits hold the length size minus one, so 0xFF gives 4.
  return (avcc[4] & 3) + 1;
}

int avcc_to_annexb(uint8_t* frame, int* len, uint32_t cap, uint8_t** work, uint32_t* work_size, int nal_size) {
  // Prefix and start code are both 4 bytes here, so the frame keeps its length and needs no work
  // buffer.
  if (nal_size == 4) {  // in place: each 4-byte length becomes a start code
    int pos = 0;
    while (pos < *len) {
      int left = *len - pos;
      if (left < 4) return -11;
      int32_t l = static_cast<int32_t>(be_read(frame + pos, 4));
      // The signed test refuses zero and also lengths of 0x80000000 and above, which read as
      // negative.
      if (l <= 0 || l > left - 4) return -11;
      std::memcpy(frame + pos, conStartCode, 4);
      pos += 4 + l;
    }
    return 0;
  }
  // Other prefix sizes change the frame's length, so it is measured first; nothing is written
  // until the result is known to fit in cap.
  int64_t out = units_to_annexb(frame, *len, nal_size, nullptr);
  if (out < 0 || out > cap) return -11;
  uint32_t need = static_cast<uint32_t>(out);
  if (!work_reserve(work, work_size, need, static_cast<uint32_t>(*len) + 20)) {
    soc_log_error("[CDMX:Err%d] avcc_to_annexb realloc failed \n", -2);
    return -2;
  }
  units_to_annexb(frame, *len, nal_size, *work);
  std::memcpy(frame, *work, need);
  *len = static_cast<int>(need);
  return 0;
}

int set_first_frame_with_seqheader(const uint8_t* hdr, int hdr_len, uint8_t* frame, int* len, uint32_t cap,
                                   uint8_t** work, uint32_t* work_size, int convert, int nal_size) {
  // The length the frame will have behind the header: measured when converting, otherwise
  // unchanged.
  int64_t body = convert ? units_to_annexb(frame, *len, nal_size, nullptr) : *len;
  if (body < 0 || hdr_len < 0) return -1;
  int64_t need = hdr_len + body;
  if (need > cap) return -1;
  // The large minimum means later avcc_to_annexb calls, which share this work buffer, seldom have
  // to grow it.
  if (!work_reserve(work, work_size, static_cast<uint32_t>(need), FIRST_FRAME_WORK)) {
    soc_log_error("[CDMX:Err%d] set_first_frame_with_seqheader malloc failed \n", -1);
    return -1;
  }
  // A stream without a header passes a null hdr with length 0, and then only the body is written.
  if (hdr_len) std::memcpy(*work, hdr, hdr_len);
  if (convert)
    units_to_annexb(frame, *len, nal_size, *work + hdr_len);
  else
    std::memcpy(*work + hdr_len, frame, *len);
  std::memcpy(frame, *work, static_cast<size_t>(need));
  *len = static_cast<int>(need);
  return 0;
}

int cdmx_h264_setup(cdmx_h264_state_t* s, uint8_t* extra, int extra_len, int is_avcc) {
  // The state must be zeroed before its first setup, since work_reserve reads the work pointer.
  // Call cdmx_h264_free before setting up the same state again, because seq_buf is overwritten.
  s->avcc = is_avcc && extra_len > 0;
  s->nal_size = 4;
  if (!s->avcc) {
    // Borrowed, not copied: extra has to outlive the state.
    s->seq = extra;
    s->seq_len = extra_len;
    soc_log_info("[CDMX] SeqHeader Len = %d, \n", extra_len);
    return 0;
  }
  int need = avcc_spspps_annexb_size(extra, extra_len);
  if (need < 0) {  // refused with its message; the frames go on unconverted
    avcc_spspps_to_annexb_spspps(extra, extra_len, nullptr, 0, &need);
    s->avcc = 0;
    s->seq = nullptr;
    s->seq_len = 0;
    return 0;
  }
  // The stream information keeps the avcC length beside the converted bytes, so the buffer
  // holds at least that many (zero-filled) bytes: a reader of that length stays inside it.
  int size = need > extra_len ? need : extra_len;
  s->seq_buf = static_cast<uint8_t*>(cdk_malloc(size));
  if (!s->seq_buf) return -1;
  cdk_memset(s->seq_buf, 0, size);
  int out_len = 0;
  s->nal_size = avcc_spspps_to_annexb_spspps(extra, extra_len, s->seq_buf, need, &out_len);
  soc_log_info("[CDMX] giNalLengthSize = %d, \n", s->nal_size);
  s->seq = s->seq_buf;
  // The converted length, not the allocated size, so the zero padding never reaches a frame.
  s->seq_len = out_len;
  return 0;
}

void cdmx_h264_rewrite(cdmx_h264_state_t* s, int* first, uint8_t* frame, int* len, uint32_t cap) {
  if (*first) {
    *first = 0;
    // With avcc clear the header is still put in front, but the frame body is copied as it is;
    // later frames of such a stream are not touched.
    set_first_frame_with_seqheader(s->seq, s->seq_len, frame, len, cap, &s->work, &s->work_size, s->avcc,
                                   s->nal_size);
  } else if (s->avcc) {
    avcc_to_annexb(frame, len, cap, &s->work, &s->work_size, s->nal_size);
  }
}

void cdmx_h264_free(cdmx_h264_state_t* s) {
  // seq is not freed itself, since it is either this buffer or the borrowed extra data.
  if (s->seq_buf) cdk_free(s->seq_buf);
  if (s->work) cdk_free(s->work);
  *s = {};
}

int cdmx_vc1_kind(uint32_t fourcc) {
  if (fourcc == cdk_fourcc("WMV3") || fourcc == cdk_fourcc("wmv3")) return 1;
  // The three-letter names carry a trailing space to fill the four characters of the code.
  for (const char* f : {"WMVA", "wmva", "WVC1", "wvc1", "VC1 ", "vc1 "})
    if (fourcc == cdk_fourcc(f)) return 2;
  return 0;
}

bool cdmx_is_realvideo(uint32_t fourcc) {
  for (const char* f : {"RV30", "rv30", "RV40", "rv40", "TROM"})
    if (fourcc == cdk_fourcc(f)) return true;
  return false;
}

bool cdmx_is_avc_fourcc(uint32_t fourcc) {
  for (const char* f : {"AVC1", "avc1", "H264", "h264", "X264", "x264"})
    if (fourcc == cdk_fourcc(f)) return true;
  return false;
}

int set_first_frame_with_seqheader_VC1_SP_MP(const cdmx_vc1_seq_t* seq, uint8_t* frame, int* len, uint32_t cap,
                                             int32_t timestamp) {
  int hl = seq->hdr_len > 0 ? seq->hdr_len : 0;
  // 8 bytes before the sequence data and 32 after it. A 4-byte header makes a 44-byte head, so a
  // 1000-byte frame becomes 1044.
  int head_len = 40 + hl;
  uint8_t* head = static_cast<uint8_t*>(cdk_malloc(head_len));
  if (!head) return -1;
  le32_write(head, 0xC5000000u);
  le32_write(head + 4, static_cast<uint32_t>(hl));
  if (hl) std::memcpy(head + 8, seq->hdr, hl);
  uint8_t* p = head + 8 + hl;
  // Height comes before width. The frame length shares its word with the top bit: 1000 bytes gives
  // 0x800003E8. It is read here, before frame_compose changes *len.
  const uint32_t words[8] = {static_cast<uint32_t>(seq->height), static_cast<uint32_t>(seq->width), 12u,
                             0xF0000000u, 0u, static_cast<uint32_t>(seq->frame_rate),
                             static_cast<uint32_t>(*len) | 0x80000000u, static_cast<uint32_t>(timestamp)};
  for (int i = 0; i < 8; ++i) le32_write(p + 4 * i, words[i]);
  int r = frame_compose(frame, len, cap, head, head_len, frame, *len);
  cdk_free(head);
  return r;
}

int set_frame_VC1_SP_MP(uint8_t* frame, int* len, uint32_t cap, int32_t timestamp) {
  uint8_t head[8];
  // Later frames get just length and timestamp, both little-endian: 1000 is written E8 03 00 00.
  le32_write(head, static_cast<uint32_t>(*len));
  le32_write(head + 4, static_cast<uint32_t>(timestamp));
  return frame_compose(frame, len, cap, head, 8, frame, *len);
}

namespace {
// How an advanced-profile first frame begins: 1 with a start code (no frame code needed),
// 0 without, -1 already carrying the sequence (AVI: left as it is).
int vc1_ap_first_code(const uint8_t* frame, int len, bool avi_rules) {
  bool has_code = starts_with_start_code(frame, len);
  if (!avi_rules) return has_code ? 1 : 0;
  // Under AVI rules the fourth byte decides: 00 00 01 0F leaves the frame alone, 00 00 01 0D needs
  // no extra code, and anything else gets a frame code.
  if (has_code && len >= 4 && frame[3] == 0x0F) return -1;
  return has_code && len >= 4 && frame[3] == 0x0D ? 1 : 0;
}
}  // namespace

int64_t cdmx_vc1_grown_length(int kind, const cdmx_vc1_seq_t* seq, bool first, const uint8_t* frame, int len,
                              bool avi_rules) {
  // These sums must match what cdmx_vc1_rewrite really adds, so a change to a head layout has to
  // be made here too.
  if (kind == 1) return first ? int64_t{len} + 40 + (seq->hdr_len > 0 ? seq->hdr_len : 0) : int64_t{len} + 8;
  if (kind != 2) return len;
  if (!first) return starts_with_start_code(frame, len) ? len : int64_t{len} + 4;
  int code = vc1_ap_first_code(frame, len, avi_rules);
  if (code < 0) return len;
  // A 36-byte header adds 35 bytes, and a frame without a start code 4 more: 1000 bytes become
  // 1039.
  return int64_t{len} + (seq->hdr_len > 1 ? seq->hdr_len - 1 : 0) + (code ? 0 : 4);
}

int set_first_frame_with_seqheader_VC1_AP(const cdmx_vc1_seq_t* seq, uint8_t* frame, int* len, uint32_t cap,
                                          bool avi_rules) {
  static constexpr uint8_t frame_code[4] = {0, 0, 1, 0x0D};
  int code = vc1_ap_first_code(frame, *len, avi_rules);
  if (code < 0) return 0;  // already carries the sequence
  bool has_code = code == 1;
  // The first header byte is skipped, so a header of one byte or less adds nothing.
  const uint8_t* hdr = seq->hdr_len > 1 ? seq->hdr + 1 : nullptr;
  int hl = seq->hdr_len > 1 ? seq->hdr_len - 1 : 0;
  int head_len = hl + (has_code ? 0 : 4);
  uint8_t* head = static_cast<uint8_t*>(cdk_malloc(head_len ? head_len : 1));
  if (!head) return -1;
  if (hl) std::memcpy(head, hdr, hl);
  if (!has_code) std::memcpy(head + hl, frame_code, 4);
  int r = frame_compose(frame, len, cap, head, head_len, frame, *len);
  cdk_free(head);
  return r;
}

int set_frame_VC1_AP(uint8_t* frame, int* len, uint32_t cap) {
  static constexpr uint8_t frame_code[4] = {0, 0, 1, 0x0D};
  if (starts_with_start_code(frame, *len)) return 0;
  return frame_compose(frame, len, cap, frame_code, 4, frame, *len);
}

void cdmx_vc1_rewrite(int kind, const cdmx_vc1_seq_t* seq, int* first, uint8_t* frame, int* len, uint32_t cap,
                      int32_t timestamp, bool avi_rules) {
  // The flag is cleared for kind 0 as well, although the frame then stays as it is.
  if (*first) {
    *first = 0;  // cleared as if written when the rewrite fails
    if (kind == 1 && set_first_frame_with_seqheader_VC1_SP_MP(seq, frame, len, cap, timestamp) < 0)
      soc_log_error("[CDMX:Err%d] set_first_frame_with_seqheader_VC1_SP_MP malloc failed \n", -1);
    if (kind == 2 && set_first_frame_with_seqheader_VC1_AP(seq, frame, len, cap, avi_rules) < 0)
      soc_log_error("[CDMX:Err%d] set_first_frame_with_seqheader_VC1_AP malloc failed \n", -1);
    return;
  }
  if (kind == 1 && set_frame_VC1_SP_MP(frame, len, cap, timestamp) < 0)
    soc_log_error("[CDMX:Err%d] set_frame_VC1_SP_MP malloc failed \n", -1);
  if (kind == 2 && set_frame_VC1_AP(frame, len, cap) < 0)
    soc_log_error("[CDMX:Err%d] set_frame_VC1_AP malloc failed \n", -1);
}

int cdmx_rv_rewrite(uint8_t* frame, int* len, uint32_t cap, const uint8_t* hdr, int hdr_len) {
  if (*len < 1) return -1;
  // The first byte holds the slice count minus one, followed by 8 bytes per slice. With 1 there
  // and 1017 bytes in all, n is 2, the table 16 and the payload 1017 - 16 - 1 = 1000; without hdr
  // the result is 20 + 16 + 1000 = 1036 bytes.
  int n = frame[0] + 1;
  int table = 8 * n;
  if (1 + table > *len) return -1;
  int payload = *len - table - 1;
  int hl = hdr && hdr_len > 0 ? hdr_len : 0;
  int head_len = hl + 20 + table;
  uint8_t* head = static_cast<uint8_t*>(cdk_malloc(head_len));
  if (!head) return -1;
  if (hl) std::memcpy(head, hdr, hl);
  uint8_t* p = head + hl;
  be32_write(p, static_cast<uint32_t>(payload));
  std::memset(p + 4, 0, 12);
  be32_write(p + 16, static_cast<uint32_t>(n));
  for (int i = 0; i < 2 * n; ++i) {
    const uint8_t* w = frame + 1 + 4 * i;
    // Read little-endian and written big-endian, so each table word ends up byte-reversed.
    uint32_t v = static_cast<uint32_t>(w[0]) | w[1] << 8 | w[2] << 16 | static_cast<uint32_t>(w[3]) << 24;
    be32_write(p + 20 + 4 * i, v);
  }
  int r = frame_compose(frame, len, cap, head, head_len, frame + 1 + table, payload);
  cdk_free(head);
  return r;
}
