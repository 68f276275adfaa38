// The device's voice: espeak-ng in synchronous mode (one synthesis at a time in the process),
// its 22050 Hz resampled to 16000 Hz; its callback aborts when ours asks to stop.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}
#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "ivtts_internal.h"

namespace {

// Guards the rate below and the voice and parameters espeak-ng keeps for the whole process. It is
// held while the output callback runs, so that callback must not start another espeak synthesis:
// the mutex is not recursive.
std::mutex g_espeak_mutex;
int g_espeak_rate = 0;  // its output rate once initialised; -1 when it cannot start

// State of one synthesis, handed to on_samples as user data. It lives on the stack of
// espeak_speak, which works because espeak_Synth returns only after the last callback.
struct SpeakCall {
  IvttsInstance* in;
  SwrContext* swr;
  std::vector<int16_t> out;
  ivStatus result;
};

// Voices by speaker role; the resource's default voice where the role names none.
const char* voice_for(const IvttsInstance* in) {
  switch (ivtts_param(in, 0x500)) {
    case 3: return "cmn";
    case 19: return "cmn+m3";
    case 14: return "en";
    case 11: return "en-us";
    case 15: return "en+f3";
    default: return in->voice == 1 ? "en" : "cmn";
  }
}

int on_samples(short* wav, int count, espeak_EVENT* events) {
  auto* call = events ? static_cast<SpeakCall*>(events->user_data) : nullptr;
  if (!call) return 0;
  // The first failure sticks: later blocks are dropped and espeak-ng is told again to abort.
  if (call->result != ivTTS_ERR_OK) return 1;
  if (!wav || count <= 0) return 0;
  // An upper bound that includes samples still held in the resampler. At 22050 Hz, 441 samples
  // become about 320; only the count really converted is sent on.
  int room = swr_get_out_samples(call->swr, count);
  if (room <= 0) return 0;
  call->out.resize((size_t)room);
  auto* dst = reinterpret_cast<uint8_t*>(call->out.data());
  auto* src = reinterpret_cast<const uint8_t*>(wav);
  int got = swr_convert(call->swr, &dst, room, &src, count);
  if (got < 0) {
    call->result = ivTTS_ERR_FAILED;
    return 1;
  }
  call->result = ivtts_emit(call->in, call->out.data(), (size_t)got, 0);
  return call->result != ivTTS_ERR_OK ? 1 : 0;
}

// The caller owns the result and frees it with swr_free; on failure it is null.
SwrContext* open_resampler(int rate) {
  SwrContext* swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, 16000, &mono, AV_SAMPLE_FMT_S16, rate, 0,
                          nullptr) < 0 ||
      swr_init(swr) < 0) {
    swr_free(&swr);
    return nullptr;
  }
  return swr;
}

ivStatus espeak_speak(IvttsInstance* in, const std::string& utf8) {
  std::lock_guard lock(g_espeak_mutex);
  // Started once per process. A failed start is remembered as -1, so later calls fail at once
  // without trying again.
  if (g_espeak_rate == 0) {
    int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
    g_espeak_rate = rate > 0 ? rate : -1;
    if (rate > 0) espeak_SetSynthCallback(on_samples);
  }
  if (g_espeak_rate < 0) {
    puts("ivTTS: espeak-ng cannot start");
    return ivTTS_ERR_FAILED;
  }
  if (utf8.empty()) return ivTTS_ERR_OK;
  espeak_SetVoiceByName(voice_for(in));
  long speed = ivtts_param(in, 0x502), pitch = ivtts_param(in, 0x503);
  // Speed 20480 adds 100 words a minute to the normal rate and -20480 takes 100 off. Pitch runs
  // likewise from 10 to 90 around 50.
  espeak_SetParameter(espeakRATE, (int)(espeakRATE_NORMAL + speed * 100 / 20480), 0);
  espeak_SetParameter(espeakPITCH, (int)(50 + pitch * 40 / 20480), 0);
  SpeakCall call{in, open_resampler(g_espeak_rate), {}, ivTTS_ERR_OK};
  if (!call.swr) return ivTTS_ERR_FAILED;
  // The size includes the string's terminating zero.
  espeak_ERROR e = espeak_Synth(utf8.data(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                nullptr, &call);
  // A code already set by the callback, such as ivTTS_ERR_EXIT, wins over espeak-ng's own error.
  if (e != EE_OK && call.result == ivTTS_ERR_OK) call.result = ivTTS_ERR_FAILED;
  if (call.result == ivTTS_ERR_OK) {  // what the resampler still holds
    int room = swr_get_out_samples(call.swr, 0);
    if (room > 0) {
      call.out.resize((size_t)room);
      auto* dst = reinterpret_cast<uint8_t*>(call.out.data());
      // Null input flushes the tail, without which the last samples of the speech would be lost.
      int got = swr_convert(call.swr, &dst, room, nullptr, 0);
      if (got > 0) call.result = ivtts_emit(in, call.out.data(), (size_t)got, 0);
    }
  }
  swr_free(&call.swr);
  return call.result;
}

}  // namespace

const IvttsBackend con_ivtts_espeak = {"espeak", espeak_speak};
