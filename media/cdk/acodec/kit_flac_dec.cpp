// libFLAC behind the FLAC entry. The decoder reads a virtual stream: "fLaC" and a STREAMINFO
// block built from the extra data, then, call by call, the frames of the request. Every call
// starts afresh at the request (flush), so the decoder never keeps bytes the caller still holds;
// the decode position tells how many bytes the frame took.
#include <cstring>
#include <vector>

extern "C" {
#include <FLAC/stream_decoder.h>
#include <libavutil/samplefmt.h>
}

#include "cdk/acodec/kit_adec.h"

namespace {

constexpr size_t kStreamInfoBytes = 34;

struct flac_state_t {
  FLAC__StreamDecoder* dec = nullptr;
  kit_adec_t* d = nullptr;
  const uint8_t* feed = nullptr;  // bytes the read callback hands out next
  size_t feed_len = 0;
  uint64_t position = 0;  // bytes handed out so far
  bool frame = false;     // a frame was written in this call
  bool failed = false;
  std::vector<uint8_t> header;
  std::vector<int32_t> scaled;
};

flac_state_t* state_of(kit_adec_t* d) { return static_cast<flac_state_t*>(d->lib); }

FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* p) {
  flac_state_t* s = static_cast<flac_state_t*>(p);
  size_t n = *bytes < s->feed_len ? *bytes : s->feed_len;
  if (n == 0) {
    *bytes = 0;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  std::memcpy(buffer, s->feed, n);
  s->feed += n;
  s->feed_len -= n;
  s->position += n;
  *bytes = n;
  return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus on_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* p) {
  *offset = static_cast<flac_state_t*>(p)->position;
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const buffer[], void* p) {
  flac_state_t* s = static_cast<flac_state_t*>(p);
  const unsigned channels = frame->header.channels;
  const unsigned samples = frame->header.blocksize;
  const unsigned bits = frame->header.bits_per_sample;
  if (channels == 0 || channels > 8 || bits == 0 || bits > 32) {
    s->failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  // Samples scaled to the full 32-bit range, so the conversion keeps the top 16 bits.
  s->scaled.resize(static_cast<size_t>(channels) * samples);
  const uint8_t* planes[8];
  for (unsigned c = 0; c < channels; ++c) {
    int32_t* out = s->scaled.data() + static_cast<size_t>(c) * samples;
    for (unsigned i = 0; i < samples; ++i)
      out[i] = static_cast<int32_t>(static_cast<uint32_t>(buffer[c][i]) << (32 - bits));
    planes[c] = reinterpret_cast<const uint8_t*>(out);
  }
  if (kit_pcm_put(s->d, planes, AV_SAMPLE_FMT_S32P, static_cast<int>(channels), static_cast<int>(samples),
                  static_cast<int>(frame->header.sample_rate)) < 0)
    s->failed = true;
  s->frame = true;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void on_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*) {}
void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// "fLaC" and the metadata: the extra data as a whole stream header, or a bare STREAMINFO.
void build_header(flac_state_t* s, const std::vector<uint8_t>& extra) {
  if (extra.size() >= 4 && std::memcmp(extra.data(), "fLaC", 4) == 0) {
    s->header = extra;
    return;
  }
  if (extra.size() < kStreamInfoBytes) return;  // frames carry what the decoder needs
  static const uint8_t head[] = {'f', 'L', 'a', 'C', 0x80, 0, 0, kStreamInfoBytes};
  s->header.assign(head, head + sizeof head);
  s->header.insert(s->header.end(), extra.begin(), extra.begin() + kStreamInfoBytes);
}

void flac_close(kit_adec_t* d) {
  flac_state_t* s = state_of(d);
  if (!s) return;
  if (s->dec) FLAC__stream_decoder_delete(s->dec);
  delete s;
  d->lib = nullptr;
}

int flac_open(kit_adec_t* d) {
  flac_state_t* s = new flac_state_t;
  d->lib = s;
  s->d = d;
  s->dec = FLAC__stream_decoder_new();
  if (!s->dec) return -1;
  if (FLAC__stream_decoder_init_stream(s->dec, on_read, nullptr, on_tell, nullptr, nullptr, on_write,
                                       on_metadata, on_error, s) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return -1;
  build_header(s, d->extra);
  if (!s->header.empty()) {
    s->feed = s->header.data();
    s->feed_len = s->header.size();
    if (!FLAC__stream_decoder_process_until_end_of_metadata(s->dec)) return -1;
  }
  return 0;
}

int flac_decode(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  flac_state_t* s = state_of(d);
  *consumed = 0;
  FLAC__stream_decoder_flush(s->dec);
  const uint64_t base = s->position;
  s->feed = data;
  s->feed_len = len;
  s->frame = false;
  s->failed = false;
  const bool ok = FLAC__stream_decoder_process_single(s->dec);
  s->feed = nullptr;
  s->feed_len = 0;
  if (s->failed) {
    *consumed = len;
    return -1;
  }
  if (!s->frame) {
    if (!ok) return -1;
    return KIT_AUDIO_MORE_DATA;  // the frame goes on past the request
  }
  FLAC__uint64 end = 0;
  if (!FLAC__stream_decoder_get_decode_position(s->dec, &end) || end < base) {
    *consumed = len;
    return 0;
  }
  *consumed = static_cast<uint32_t>(end - base);
  return 0;
}

void flac_flush(kit_adec_t* d) { FLAC__stream_decoder_flush(state_of(d)->dec); }

}  // namespace

const kit_adec_backend_t conFlacDecBackend = {flac_open, flac_decode, flac_flush, flac_close};
