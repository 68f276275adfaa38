/*
 * Stands in for a real audio decoder by replaying scripted results from one global record that
 * tests fill in beforehand and read afterwards. Init copies its input there and reports the
 * configured format; each decode takes one script step, consumes input and writes a numbered ramp
 * of samples.
 */
#include "cdk_audio_fake.h"

#include <algorithm>

fake_adec_t g_fake_adec;

namespace {
// Only its address is used, as a non-null handle.
int dummy_handle;
}

int fake_adec_entry(int op, void** handle, void* input, void* output) {
  fake_adec_t& f = g_fake_adec;
  f.ops.push_back(op);
  if (op == AUDIO_INIT) {
    const auto* rec = static_cast<const cdk_adec_init_t*>(input);
    f.init = *rec;
    f.params.assign(rec->m_unAudioCodecParams, rec->m_unAudioCodecParams + 32);
    f.extra.assign(rec->m_pucExtraData, rec->m_pucExtraData + std::max(0, rec->m_iExtraDataLen));
    // Tested after the record was copied, so a refused init can still be inspected.
    if (f.init_result < 0) return f.init_result;
    rec->output->sample_rate = f.rate;
    rec->output->channels = f.channels;
    rec->output->bits_per_sample = f.bits;
    rec->output->samples_per_channel = f.frame_samples;
    *handle = &dummy_handle;
    return f.init_result;
  }
  if (op == AUDIO_CLOSE && handle) *handle = nullptr;  // a kit decoder opened next finds no handle
  if (op != AUDIO_DECODE) return 0;
  auto* in = static_cast<cdk_adec_input_t*>(input);
  auto* out = static_cast<cdk_adec_output_t*>(output);
  f.lengths.push_back(in->length);
  const fake_adec_step_t step = f.next < f.script.size() ? f.script[f.next++] : f.fallback;
  // A step never takes more than was given: consuming 500 of 300 bytes takes 300.
  const uint32_t take = step.consume < 0 ? in->length : std::min<uint32_t>(in->length, step.consume);
  in->data += take;
  in->length -= take;
  if (step.result == 0) {
    for (int32_t i = 0; i < step.samples * step.channels; ++i) out->pcm[i] = static_cast<int16_t>(f.base + i);
    out->samples_per_channel = step.samples;
    out->channels = step.channels;
  }
  if (step.rate) out->sample_rate = step.rate;
  return step.result;
}
