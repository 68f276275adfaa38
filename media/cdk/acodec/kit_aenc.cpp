// The common part of the kit's audio encoders: init checks, the queue of coded bytes handed out
// at most one stream buffer per call, finish and close.
#include <algorithm>
#include <cstring>
#include <new>

#include "cdk/acodec/kit_aenc.h"

namespace {

// Routes the encoder operations from kit_aenc_entry to init, encode, finish or release, and
// reaches the library through the backend table in the descriptor. The handle slot owns one
// kit_aenc_t from a successful init until close. On encode the backend appends to the encoder's
// queue and the caller is then served from the front of it, so coded bytes may come out in a later
// call than their samples.
kit_aenc_t* handle_of(void** handle) { return handle ? static_cast<kit_aenc_t*>(*handle) : nullptr; }

void release(void** handle) {
  kit_aenc_t* e = handle_of(handle);
  if (!e) return;
  if (e->desc->backend && e->lib) e->desc->backend->close(e);
  delete e;
  *handle = nullptr;
}

int init(const kit_aenc_desc_t* desc, void** handle, const cdk_aenc_init_t* rec) {
  if (!handle || !rec || !rec->input || !rec->output) return -1;
  // An encoder left in the slot is closed first, so the slot must hold null or a live encoder, not
  // uninitialised memory.
  release(handle);
  if (!desc->backend) return KIT_AUDIO_NO_BACKEND;
  kit_aenc_t* e = new (std::nothrow) kit_aenc_t{};
  if (!e) return -1;
  *handle = e;
  e->desc = desc;
  e->input = rec->input;
  e->output = rec->output;
  e->stream_capacity = rec->stream_buffer_size;
  e->sample_rate = rec->output->sample_rate ? rec->output->sample_rate : rec->input->sample_rate;
  e->channels = rec->output->channels;
  e->bitrate = rec->output->bitrate;
  e->samples_per_channel = rec->output->samples_per_channel;
  e->aac_option = rec->aac_option;
  // The handle is already stored, so release can free the encoder; lib is still null here, which
  // makes it skip the backend's close.
  if (e->sample_rate < 8000 || e->sample_rate > 48000 || e->channels < 1 || e->channels > 2 || e->bitrate <= 0 ||
      e->stream_capacity == 0 || e->samples_per_channel <= 0) {
    release(handle);
    return -1;
  }
  int r = desc->backend->open(e);
  if (r < 0) {
    release(handle);
    return r;
  }
  // Written back only after open, since the backend may have replaced samples_per_channel and
  // encode cuts larger blocks down to that figure.
  cdk_aenc_output_t* o = e->output;
  o->sample_rate = e->sample_rate;
  o->channels = e->channels;
  o->samples_per_channel = e->samples_per_channel;
  o->bitrate = e->bitrate;
  return 0;
}

int encode(kit_aenc_t* e, cdk_aenc_input_t* in, cdk_aenc_output_t* out) {
  if (in) e->input = in;
  if (out) e->output = out;
  in = e->input;
  out = e->output;
  // The block holds what the init announced; a caller's larger figures are not trusted.
  const int samples = std::min(in->samples_per_channel, e->samples_per_channel);
  if (!in->pcm || samples <= 0 || in->channels != e->channels) return -1;
  if (e->desc->backend->encode(e, reinterpret_cast<const int16_t*>(in->pcm), samples) < 0) return -1;
  // With 1500 bytes queued and a capacity of 1024, this call takes 1024 and leaves 476 for the
  // next.
  const size_t n = std::min<size_t>(e->queue.size(), e->stream_capacity);
  if (out->stream && n) std::memcpy(out->stream, e->queue.data(), n);
  e->queue.erase(e->queue.begin(), e->queue.begin() + static_cast<std::ptrdiff_t>(n));
  out->bytes = static_cast<uint32_t>(out->stream ? n : 0);
  return 0;
}

}  // namespace

int kit_aenc_entry(const kit_aenc_desc_t* desc, int op, void** handle, void* input, void* output) {
  // Init and close are handled before the handle lookup because both accept an empty slot; closing
  // one returns 0.
  switch (op) {
    case AUDIO_INIT:
      return init(desc, handle, static_cast<const cdk_aenc_init_t*>(input));
    case AUDIO_CLOSE:
      release(handle);
      return 0;
    default:
      break;
  }
  kit_aenc_t* e = handle_of(handle);
  if (!e) return -1;
  switch (op) {
    case AUDIO_ENCODE:
      return encode(e, static_cast<cdk_aenc_input_t*>(input), static_cast<cdk_aenc_output_t*>(output));
    case AUDIO_FINISH: {
      if (!e->desc->backend->finish) return -1;
      const cdk_aenc_input_t* in = input ? static_cast<cdk_aenc_input_t*>(input) : e->input;
      e->desc->backend->finish(e, in->finish_value);
      cdk_aenc_output_t* out = output ? static_cast<cdk_aenc_output_t*>(output) : e->output;
      // The caller gets a pointer into the encoder's own vector, so it must not be used after
      // close.
      out->wma_header = e->header.data();
      return 0;
    }
    default:
      return -1;
  }
}
