/*
 * Runs the recorder's commands against the recording engine and keeps the one state record they
 * share. A message's payload is both the request and the place for the answer, and each command
 * first checks whether the current state permits it. Starting a recording applies the settings,
 * picks the path, configures the engine and starts it, in that order. Low space only raises an
 * indication; the stop itself arrives later as a command. Initialisation must come before the
 * commands, because a record is accepted only in the stopped state.
 */
#include "soc_encodeprocess.h"

#include <cstdio>
#include <cstring>

#include "soc_audio_enc_cmd.h"
#include "soc_audio_omx_socenc.h"
#include "soc_mainframe.h"
#include "soc_message.h"
#include "sys/sys_volume.h"

namespace {

constexpr int32_t conStartCodec = 1, conStartInput = SOC_AUDIO_ENC_LINE_IN, conStartFileBitrate = 11;

SOC_Audio_Enc_Info g_enc;

bool live() { return g_enc.state == SOC_AUDIO_ENC_RECORDING || g_enc.state == SOC_AUDIO_ENC_PAUSED; }

// An inclusive range of typed indexes that share one sample rate.
struct BitrateRow {
  int32_t from, to, rate;
};
// Index 7 falls in the row 5 to 9 and gives 22050. Index 14 has no row.
constexpr BitrateRow conMp3Rates[] = {{1, 4, 16000}, {5, 9, 22050}, {10, 10, 32000}, {11, 13, 44100}};
constexpr BitrateRow conWavRates[] = {{1, 1, 44100}, {2, 2, 32000}, {3, 5, 44100}};
constexpr BitrateRow conAacRates[] = {{1, 2, 8000},   {3, 3, 11025},  {4, 5, 12000},  {6, 6, 16000},
                                      {7, 7, 22050},  {8, 8, 24000},  {9, 9, 32000},  {10, 10, 44100},
                                      {11, 16, 48000}};

// The row's rate for index, or 0.
template <size_t N>
int32_t rate_of(const BitrateRow (&rows)[N], int32_t index) {
  for (const BitrateRow& r : rows)
    if (index >= r.from && index <= r.to) return r.rate;
  // Zero can mean "no row" because no table holds a rate of 0.
  return 0;
}

// Reads the codec from the record, so the codec must be set first: index 3 means 16000 for MP3 but
// 11025 for AAC.
void update_file_bitrate(int32_t index) {
  int32_t rate = 0;
  int32_t bitrate = index;
  switch (g_enc.codec) {
    case 1:
      rate = rate_of(conMp3Rates, index);
      if (rate == 0) return;  // an index MP3 does not have changes nothing
      break;
    case 2:
    case 3:
    case 4:
      rate = rate_of(conWavRates, index);
      // An index outside 1 to 5 falls back to 44100 and bit-rate index 6. Typing 9 thus stores
      // file_bitrate 9 with bitrate_index 6.
      if (rate == 0) rate = 44100, bitrate = 6;
      break;
    case 5:
      rate = rate_of(conAacRates, index);
      // Index 11 is the 128 kbps entry of the AAC menu, and 48000 is the rate its own row gives.
      if (rate == 0) rate = 48000, bitrate = 11;
      break;
    default: return;
  }
  // Keeps the index as typed, even when the derived bit-rate index next to it was replaced by a
  // fallback.
  g_enc.file_bitrate = index;
  g_enc.bitrate_index = bitrate;
  g_enc.sample_rate = rate;
}

bool memory_full() { return soc_audio_omx_socenc_get_remain_size() < SOC_AUDIO_ENC_FULL_KB; }

// Copies text, cut to size - 1 bytes (the shown name is a prefix of the path).
void copy_text(char* out, size_t size, const char* text) {
  // strnlen stops at the limit, so the source is not read beyond size - 1 bytes. size must be at
  // least 1.
  const size_t n = strnlen(text, size - 1);
  memcpy(out, text, n);
  out[n] = '\0';
}

void recode(soc_audio_enc_record_info* r) {
  // Cleared first, so that every early return below reports a failure.
  r->result = 0;
  if (memory_full()) {
    printf("Memory FULL \n");
    SOC_Audio_Enc_Stop_IND();
    return;
  }
  // A recording runs already: its graph is live, nothing may change under it.
  if (g_enc.state != SOC_AUDIO_ENC_STOPPED) {
    r->state = g_enc.state;
    return;
  }
  // Set before the bit rate, whose derivation depends on it.
  g_enc.codec = r->codec;
  SOC_Audio_Enc_Set_Input_Mode(r->input_mode);
  SOC_Audio_Enc_Set_File_Bitrate(r->file_bitrate);
  char path[sizeof g_enc.path];
  if (r->kind == SOC_AUDIO_ENC_AUTO_NAME) {
    if (!SOC_Audio_Enc_Create_Path(g_enc.input_mode, g_enc.codec, path, sizeof path)) {
      printf("no name for the recording (input %d, codec %d)\n", g_enc.input_mode, g_enc.codec);
      r->state = g_enc.state;
      return;
    }
  } else {
    copy_text(path, sizeof path, r->path);
  }
  const char* slash = strrchr(path, '/');
  // For "/nand2/RECORD/AUDI_05140309.mp3" the name is the part after the last slash; a path
  // without a slash is its own name.
  copy_text(g_enc.name, sizeof g_enc.name, slash ? slash + 1 : path);
  copy_text(g_enc.path, sizeof g_enc.path, path);
  if (soc_audio_omx_socenc_set_filepath(path) < 0) {
    r->state = g_enc.state;
    return;
  }
  soc_audio_omx_socenc_set_codec(g_enc.codec);
  soc_audio_omx_socenc_set_bitrate(g_enc.bitrate_index);
  soc_audio_omx_socenc_set_frequency(g_enc.sample_rate);
  // The channel count follows from the capture format of this codec and bit-rate index, so both
  // must be final by now.
  soc_audio_omx_socenc_set_channel(
      static_cast<int32_t>(soc_audio_omx_socenc_capture_format(g_enc.codec, g_enc.bitrate_index).channels));
  if (soc_audio_omx_socenc_Start() != 1) {
    r->state = g_enc.state;
    return;
  }
  // Set only once the engine has started; a failure above leaves the recorder stopped and ready
  // for another request.
  g_enc.state = SOC_AUDIO_ENC_RECORDING;
  // The answer's field is shorter than the path, so a long path is cut to its first 127 bytes.
  copy_text(r->name, sizeof r->name, g_enc.path);
  soc_audio_omx_socenc_update_remain_time();
  r->current_ms = static_cast<int32_t>(soc_audio_omx_socenc_update_current_time());
  r->remain = static_cast<int32_t>(soc_audio_omx_socenc_get_remain_time());
  r->bitrate_index = g_enc.bitrate_index;
  r->sample_rate = g_enc.sample_rate;
  r->state = g_enc.state;
  r->result = 1;
}

void pause(soc_audio_enc_state_info* r) {
  r->result = 0;
  // Pausing twice, or while stopped, leaves result at 0, and the UI drops such an answer.
  if (g_enc.state != SOC_AUDIO_ENC_RECORDING) return;
  soc_audio_omx_socenc_pause();
  g_enc.state = SOC_AUDIO_ENC_PAUSED;
  r->state = g_enc.state;
  r->result = 1;
}

void resume(soc_audio_enc_state_info* r) {
  r->result = 0;
  if (g_enc.state != SOC_AUDIO_ENC_PAUSED) return;
  soc_audio_omx_socenc_resume();
  g_enc.state = SOC_AUDIO_ENC_RECORDING;
  r->state = g_enc.state;
  r->result = 1;
}

// r may be null, which the shutdown path uses because it has no message to answer.
void stop(soc_audio_enc_state_info* r) {
  if (r) r->result = 0;
  if (!live()) return;
  soc_audio_omx_socenc_stop();
  g_enc.state = SOC_AUDIO_ENC_STOPPED;
  if (r) {
    r->state = g_enc.state;
    r->result = 1;
  }
}

void info(soc_audio_enc_info* r) {
  r->codec = g_enc.codec;
  r->file_bitrate = g_enc.file_bitrate;
  r->bitrate_index = g_enc.bitrate_index;
  r->sample_rate = g_enc.sample_rate;
  r->input_mode = g_enc.input_mode;
  r->state = g_enc.state;
  r->valid = 1;
}

void current(soc_audio_enc_current_info* r) {
  r->valid = 0;
  if (soc_audio_omx_socenc_get_remain_size() <= SOC_AUDIO_ENC_FULL_KB) {
    SOC_Audio_Enc_Stop_IND();
    r->valid = 1;
    return;
  }
  if (!live()) return;
  r->current_ms = static_cast<int32_t>(soc_audio_omx_socenc_update_current_time());
  r->remain = static_cast<int32_t>(soc_audio_omx_socenc_get_remain_time());
  soc_audio_omx_socenc_get_pcmaverage();
  r->valid = 1;
}

void exit_console() {
  if (live()) {
    soc_audio_omx_socenc_stop();
    // No longer counts as live, so the stop in SOC_Audio_Enc_Deinit does not stop the engine a
    // second time.
    g_enc.state = SOC_AUDIO_ENC_ENDED;
  }
  SOC_Exit_Frame();
}

}  // namespace

SOC_Audio_Enc_Info* SOC_Audio_Enc_Get() { return &g_enc; }

int SOC_Audio_Enc_Init() {
  g_enc = SOC_Audio_Enc_Info{};
  g_enc.codec = conStartCodec;
  g_enc.input_mode = conStartInput;
  // Needs the codec set above, since codec 0 would derive nothing. MP3 with index 11 gives 44100
  // and bit-rate index 11.
  SOC_Audio_Enc_Set_File_Bitrate(conStartFileBitrate);
  g_enc.state = SOC_AUDIO_ENC_STOPPED;
  return soc_audio_omx_socenc_init();
}

void SOC_Audio_Enc_Deinit() {
  // Ends a running recording before the engine is taken down; it does nothing when none is live.
  stop(nullptr);
  soc_audio_omx_socenc_deinit();
  g_enc = SOC_Audio_Enc_Info{};
}

// Takes effect on the input routing at once. The record command calls it only after its state
// check, so a refused request does not reroute a running recording.
void SOC_Audio_Enc_Set_Input_Mode(int32_t mode) {
  g_enc.input_mode = mode;
  soc_audio_omx_socenc_route_input(mode);
}

void SOC_Audio_Enc_Set_File_Bitrate(int32_t index) { update_file_bitrate(index); }

// Leaves the state alone, so each call raises the indication again until the stop command has been
// handled. A paused recording is not checked here.
void SOC_Audio_Enc_Check_Space() {
  if (g_enc.state == SOC_AUDIO_ENC_RECORDING && soc_audio_omx_socenc_get_remain_size() <= SOC_AUDIO_ENC_FULL_KB)
    SOC_Audio_Enc_Stop_IND();
}

void SOC_Audio_Enc_Process(SOC_Message* m) {
  void* p = m->payload;
  switch (m->type) {
    case SOC_AUDIO_ENC_RECODE:
      // The handler writes its answer into this same payload; without one the command is skipped.
      if (p) recode(static_cast<soc_audio_enc_record_info*>(p));
      break;
    case SOC_AUDIO_ENC_PAUSE:
      if (p) pause(static_cast<soc_audio_enc_state_info*>(p));
      break;
    case SOC_AUDIO_ENC_RESUME:
      if (p) resume(static_cast<soc_audio_enc_state_info*>(p));
      break;
    case SOC_AUDIO_ENC_STOP:
      if (p) stop(static_cast<soc_audio_enc_state_info*>(p));
      break;
    case SOC_AUDIO_ENC_VOLUME:
      if (p) {
        auto* v = static_cast<soc_audio_enc_volume_info*>(p);
        SOC_Set_Volume(v->level);
        v->applied = 1;
      }
      break;
    case SOC_AUDIO_ENC_INFO:
      if (p) info(static_cast<soc_audio_enc_info*>(p));
      break;
    case SOC_AUDIO_ENC_CURRENT:
      if (p) current(static_cast<soc_audio_enc_current_info*>(p));
      break;
    case SOC_AUDIO_ENC_EXIT: exit_console(); break;
    default: break;
  }
  // Consumed on every path, unknown types included, and only after the handler has finished with
  // the payload.
  SOC_Consume_Message(m);
}
