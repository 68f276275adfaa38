// The common part of the kit's audio decoders: init checks of the stream values, handing out
// decoded PCM within the bounds of one decode, flush and close.
#include <algorithm>
#include <cstring>
#include <new>

#include "cdk/acodec/kit_adec.h"

namespace {

constexpr int32_t kMaxChannels = 8;
constexpr int32_t kMaxRate = 384000;
constexpr int32_t kMaxBlockAlign = 65535;
constexpr int32_t kMaxExtra = 1 << 20;

kit_adec_t* handle_of(void** handle) { return handle ? static_cast<kit_adec_t*>(*handle) : nullptr; }

// Also cleans up after an init that failed halfway: the backend is closed only if its open left a
// state in lib. Clearing the caller's handle makes a second close do nothing.
void release(void** handle) {
  kit_adec_t* d = handle_of(handle);
  if (!d) return;
  if (d->desc->backend && d->lib) d->desc->backend->close(d);
  kit_pcm_free(d);
  delete d;
  *handle = nullptr;
}

// Stream values come from the file: zero or absurd ones refuse the init.
int check_stream(kit_adec_t* d, const cdk_adec_init_t* init) {
  const kit_adec_desc_t* desc = d->desc;
  // A zero from the stream takes the entry's fixed value; if that is zero too, the range checks
  // below refuse it.
  if (d->sample_rate == 0) d->sample_rate = desc->fixed_rate;
  if (d->channels == 0) d->channels = desc->fixed_channels;
  if (d->sample_rate <= 0 || d->sample_rate > kMaxRate) return -1;
  if (d->channels <= 0 || d->channels > kMaxChannels) return -1;
  // Negative here is the mark init sets for an alignment parameter that was out of range.
  if (d->block_align < 0 || d->block_align > kMaxBlockAlign) return -1;
  if ((desc->flags & KIT_ADEC_NEEDS_BLOCK) && d->block_align == 0) return -1;
  if (init->m_iExtraDataLen < 0 || init->m_iExtraDataLen > kMaxExtra) return -1;
  return 0;
}

// The caller's handle must be null or an open decoder, because an old decoder found there is
// released first. That happens before the backend check, so even a refused init ends the old one.
int init(const kit_adec_desc_t* desc, void** handle, const cdk_adec_init_t* rec) {
  if (!handle || !rec || !rec->input || !rec->output) return -1;
  release(handle);
  if (!desc->backend) return KIT_AUDIO_NO_BACKEND;
  // The braces zero the plain members; release depends on that for lib when init stops before the
  // open.
  kit_adec_t* d = new (std::nothrow) kit_adec_t{};
  if (!d) return -1;
  d->desc = desc;
  d->input = rec->input;
  d->output = rec->output;
  d->sample_rate = rec->input->sample_rate;
  d->channels = rec->input->channels;
  d->bits_per_sample = rec->output->bits_per_sample;
  d->bitrate = rec->input->wma_bitrate;
  std::memcpy(d->params, rec->m_unAudioCodecParams, sizeof d->params);
  // The WMA and WAV entries carry block alignment and tag in the first two parameters.
  // (WMA: alignment, tag; WAV: tag, alignment).
  if (desc->flags & (KIT_ADEC_NEEDS_BLOCK | KIT_ADEC_BLOCKS)) {
    const bool tag_first = desc->flags & KIT_ADEC_TAG_FIRST;
    const intptr_t align = d->params[tag_first ? 1 : 0];
    // The range is checked at full pointer width before narrowing. Cut to 32 bits first,
    // 0x100000004 would pass as 4; here it becomes -1 and check_stream refuses it.
    d->block_align = align >= 0 && align <= kMaxBlockAlign ? static_cast<int32_t>(align) : -1;
    d->tag = static_cast<int32_t>(d->params[tag_first ? 0 : 1]);
  }
  *handle = d;
  // The handle is already stored at this point, so release can find and free the decoder.
  if (check_stream(d, rec) < 0) {
    release(handle);
    return -1;
  }
  if (rec->m_pucExtraData && rec->m_iExtraDataLen > 0)
    d->extra.assign(rec->m_pucExtraData, rec->m_pucExtraData + rec->m_iExtraDataLen);
  // These defaults are set before prepare and open, which receive d and can change them; the
  // output record is filled only afterwards. A 6-channel stream gets 2 output channels, or keeps 6
  // with KIT_ADEC_KEEP_LAYOUT.
  d->out_rate = d->sample_rate;
  d->out_channels = (desc->flags & KIT_ADEC_KEEP_LAYOUT) ? d->channels : std::min(d->channels, 2);
  d->out_bits = 16;
  int r = desc->prepare ? desc->prepare(d) : 0;
  if (r == 0) r = desc->backend->open(d);
  if (r < 0) {
    release(handle);
    return r;
  }
  cdk_adec_output_t* o = d->output;
  o->sample_rate = d->out_rate;
  o->channels = d->out_channels;
  o->bits_per_sample = d->out_bits;
  o->samples_per_channel = desc->frame_samples;
  return 0;
}

// Counts whole frames from the byte offset pending_pos on. In 16-bit stereo a frame is 4 bytes, so
// 6144 unread bytes are 1536 frames.
size_t pending_frames(const kit_adec_t* d) {
  const size_t frame = static_cast<size_t>(d->out_channels) * static_cast<size_t>(d->out_bits / 8);
  return frame ? (d->pending.size() - d->pending_pos) / frame : 0;
}

// Hands out at most one decode's worth of the pending PCM.
void emit(kit_adec_t* d) {
  // Callers check pending_frames first: a count above zero also proves that frame is not zero for
  // the division below.
  const size_t frame = static_cast<size_t>(d->out_channels) * static_cast<size_t>(d->out_bits / 8);
  size_t n = std::min<size_t>({pending_frames(d), CDK_ADEC_MAX_SAMPLES, CDK_ADEC_MAX_PCM_BYTES / frame});
  cdk_adec_output_t* o = d->output;
  if (o->pcm) std::memcpy(o->pcm, d->pending.data() + d->pending_pos, n * frame);
  d->pending_pos += n * frame;
  // The buffer is reset only once all of it is handed out; until then pending_pos marks where the
  // next call goes on.
  if (d->pending_pos >= d->pending.size()) {
    d->pending.clear();
    d->pending_pos = 0;
  }
  o->samples_per_channel = static_cast<int32_t>(n);
  o->channels = d->out_channels;
  o->sample_rate = d->out_rate;
  o->bits_per_sample = d->out_bits;
}

int decode(kit_adec_t* d, cdk_adec_input_t* in, cdk_adec_output_t* out) {
  if (in) d->input = in;
  if (out) d->output = out;
  in = d->input;
  // Leftover PCM goes out before any new input is decoded. The input is not touched in such a
  // call, so the caller must look at its remaining length and offer the rest again.
  if (pending_frames(d) > 0) {
    emit(d);
    return 0;
  }
  if (in->length == 0 || !in->data) return KIT_AUDIO_MORE_DATA;
  uint32_t consumed = 0;
  int r = d->desc->backend->decode(d, in->data, in->length, &consumed);
  // Without this limit a backend reporting too many bytes would wrap the unsigned length below.
  consumed = std::min(consumed, in->length);
  in->data += consumed;
  in->length -= consumed;
  // PCM takes precedence over an error: if an AC-3 frame fails in its fourth block, the three
  // blocks already queued are still handed out and the call returns 0.
  if (pending_frames(d) > 0) {
    emit(d);
    return 0;
  }
  return r < 0 ? r : KIT_AUDIO_MORE_DATA;
}

}  // namespace

int kit_decode_sync_frame(kit_adec_t* d, const kit_sync_frame_ops_t& ops, const uint8_t* data, uint32_t len,
                          uint32_t* consumed) {
  *consumed = 0;
  // consumed never passes len, so the unsigned difference cannot wrap. With a 7-byte header the
  // last 6 bytes stay unconsumed, as a header may begin in them.
  while (len - *consumed >= ops.header_bytes) {
    uint8_t* at = const_cast<uint8_t*>(data + *consumed);
    int rate = 0;
    const int size = ops.sync(d, at, &rate);
    if (size <= 0) {
      ++*consumed;
      continue;
    }
    // Only the bytes before the frame count as consumed. If a 1792-byte frame starts at offset 10
    // of 1000 bytes, 10 are taken and the next call must begin at the frame with more data behind
    // it.
    if (static_cast<uint32_t>(size) > len - *consumed) return KIT_AUDIO_MORE_DATA;
    *consumed += static_cast<uint32_t>(size);
    // The frame is already counted as consumed, so one that fails to decode is skipped and not
    // tried again.
    return ops.frame(d, at, rate);
  }
  return KIT_AUDIO_MORE_DATA;
}

int kit_adec_entry(const kit_adec_desc_t* desc, int op, void** handle, void* input, void* output) {
  // Init and close are handled before the handle is looked up because both accept an empty one;
  // the other operations answer -1 without an open decoder.
  switch (op) {
    case AUDIO_INIT:
      return init(desc, handle, static_cast<const cdk_adec_init_t*>(input));
    case AUDIO_CLOSE:
      release(handle);
      return 0;
    default:
      break;
  }
  kit_adec_t* d = handle_of(handle);
  if (!d) return -1;
  switch (op) {
    case AUDIO_DECODE:
      return decode(d, static_cast<cdk_adec_input_t*>(input), static_cast<cdk_adec_output_t*>(output));
    case AUDIO_FLUSH:
      // Queued PCM is dropped together with the backend's state, otherwise the next decode would
      // first hand out sound from before the flush.
      d->pending.clear();
      d->pending_pos = 0;
      d->desc->backend->flush(d);
      return 0;
    default:
      return -1;
  }
}
