// Frame rewriting shared by the container fronts: H.264 from length-prefixed form to Annex B
// with the sequence header on the first frame, VC-1 sequence layers and RealVideo slices.
// Every rewrite stays inside the frame's buffer (cap bytes); a frame that would not fit, or
// whose lengths run past its end, is left as it came and the call answers a negative code.
#pragma once

#include <cstdint>

// Converted length of an avcC record's parameter sets in Annex B form; -1 when malformed.
int avcc_spspps_annexb_size(const uint8_t* avcc, int avcc_len);
// Writes the parameter sets as Annex B into out (out_cap bytes) and answers the frames' NAL
// length size (1 to 4), or -1.
int avcc_spspps_to_annexb_spspps(const uint8_t* avcc, int avcc_len, uint8_t* out, int out_cap, int* out_len);
// Converts one frame after the first: 0, -2 (work buffer), -11 (lengths past the frame).
int avcc_to_annexb(uint8_t* frame, int* len, uint32_t cap, uint8_t** work, uint32_t* work_size, int nal_size);
// Puts the sequence header in front of the first frame (converting it when convert is 1).
int set_first_frame_with_seqheader(const uint8_t* hdr, int hdr_len, uint8_t* frame, int* len, uint32_t cap,
                                   uint8_t** work, uint32_t* work_size, int convert, int nal_size);

// The H.264 state of one front: the sequence header, its own buffer and the work buffer.
struct cdmx_h264_state_t {
  uint8_t* seq;       // the sequence header in use (own buffer when converted, else the kit's)
  int seq_len;
  uint8_t* seq_buf;   // converted parameter sets (at least as long as the avcC record)
  uint8_t* work;      // conversion work buffer
  uint32_t work_size;
  int avcc;           // the extra data is an avcC record
  int nal_size;
};
// Takes the video extra data as the sequence header, converting an avcC record; 0 or -1.
int cdmx_h264_setup(cdmx_h264_state_t* s, uint8_t* extra, int extra_len, int is_avcc);
// Rewrites a video frame: the first one (when *first is set; cleared) gets the header.
void cdmx_h264_rewrite(cdmx_h264_state_t* s, int* first, uint8_t* frame, int* len, uint32_t cap);
void cdmx_h264_free(cdmx_h264_state_t* s);

// VC-1: 0 not VC-1, 1 simple/main profile, 2 advanced profile.
int cdmx_vc1_kind(uint32_t fourcc);
// RealVideo FourCCs of Matroska.
bool cdmx_is_realvideo(uint32_t fourcc);
// H.264 FourCCs whose extra data in Matroska is an avcC record.
bool cdmx_is_avc_fourcc(uint32_t fourcc);

struct cdmx_vc1_seq_t {
  const uint8_t* hdr;
  int hdr_len;
  int32_t width, height, frame_rate;
};
int set_first_frame_with_seqheader_VC1_SP_MP(const cdmx_vc1_seq_t* seq, uint8_t* frame, int* len, uint32_t cap,
                                             int32_t timestamp);
int set_frame_VC1_SP_MP(uint8_t* frame, int* len, uint32_t cap, int32_t timestamp);
// avi_rules: AVI's reading of which first frames already carry a start code.
int set_first_frame_with_seqheader_VC1_AP(const cdmx_vc1_seq_t* seq, uint8_t* frame, int* len, uint32_t cap,
                                          bool avi_rules);
int set_frame_VC1_AP(uint8_t* frame, int* len, uint32_t cap);
// The length a frame will have after cdmx_vc1_rewrite (kind 0: unchanged).
int64_t cdmx_vc1_grown_length(int kind, const cdmx_vc1_seq_t* seq, bool first, const uint8_t* frame, int len,
                              bool avi_rules);
// Rewrites one VC-1 frame for the hardware decoder (first frame when *first; cleared). The
// messages name the failing step; a frame that cannot be rewritten goes on as it came.
void cdmx_vc1_rewrite(int kind, const cdmx_vc1_seq_t* seq, int* first, uint8_t* frame, int* len, uint32_t cap,
                      int32_t timestamp, bool avi_rules);

// Writes v big-endian in bytes bytes; answers the place after them.
uint8_t* cdmx_put_be(uint8_t* p, uint32_t v, int bytes);

// RealVideo slices to the decoder's layout; hdr (may be null) goes first on the first frame.
int cdmx_rv_rewrite(uint8_t* frame, int* len, uint32_t cap, const uint8_t* hdr, int hdr_len);

// First-frame flags of the fronts that rewrite frames, and the MP4/FLV sequence header.
extern int gsMp4DmxFirst, gs_iMkvDmxFirst, gs_slAsfDmxFirst, gs_slAviDmxFirst, gsRMFFDmxFirst, gsFlvDmxFirst;
struct cdmx_seq_header_t {
  uint8_t* addr;
  int len;
};
extern cdmx_seq_header_t gsCDmxSeqHeader;
