// The process layer's seeks and scans, the A-B repeat, the play speed and the muting.
#include <cstdio>

#include "soc_video_dec.h"
#include "soc_video_dec_cmd.h"
#include "soc_video_dec_engine.h"
#include "soc_video_dec_process.h"
#include "sys/sys_volume.h"

namespace {

const soc_video_engine& engine() { return SOC_Video_Dec_Engine(); }

// Blocks the calling thread for conSeekSettleMs (200 ms) after a seek, before the position is read
// back or playback goes on. The wait goes through the engine's table, so an engine whose sleep
// does nothing makes it return at once.
void settle() { engine().sleep_ms(conSeekSettleMs); }

}  // namespace

void SOC_Video_Dec_Mute_On() {
  printf("mute on\n");
  // Only the mixer goes to 0. The stored volume is left alone, because Mute_Off reads it back to
  // restore the sound.
  socaudio_mix_control_volume(0, conMixerVolume);
  SOC_Set_Mute(1);
}

void SOC_Video_Dec_Mute_Off(bool quiet) {
  if (!quiet) printf("mute off\n");
  SOC_Set_Mute(0);
  socaudio_mix_control_volume(SOC_Get_Volume(), conMixerVolume);
}

int SOC_Video_Dec_Get_Current_Pts() {
  // Paused, stopped and ended all give 0, so a caller can't tell them from the start of a file by
  // this value.
  const int s = SOC_Video_Dec_Get_State();
  return s == SOC_VIDEO_STATE_PLAYING || s == SOC_VIDEO_STATE_SCANNING ? (int)engine().current_time() : 0;
}

void SOC_Video_Dec_Seek_Process(void* payload) {
  auto* p = static_cast<soc_video_seek_info*>(payload);
  if (!p) return;
  // Kept from before any change: it later decides whether to unmute and which state a finished
  // seek leaves.
  const int32_t before = SOC_Video_Dec_Get_State();
  p->result = 0;
  p->state = before;
  if (!engine().seekable()) {
    p->result = engine().no_audio() ? SOC_VIDEO_ERR_NO_AUDIO : SOC_VIDEO_ERR_SEEK_UNSEEKABLE;
    return;
  }
  if (p->kind == SOC_SEEK_SCAN) {
    SOC_Video_Dec_Mute_On();
    // The direction only gates the call and isn't passed on; the engine gets the speed alone.
    if (p->direction == SOC_SEEK_FORWARD || p->direction == SOC_SEEK_BACKWARD) engine().scan(p->speed, 0, 0);
    SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_SCANNING);
    p->state = SOC_VIDEO_STATE_SCANNING;
    SOC_Video_Dec_Init_AB_Repeat();
    p->time = (int32_t)engine().current_time();
    p->result = 1;
    return;
  }
  // Dropped before the seek, so a seek that fails also ends a running A-B repeat.
  SOC_Video_Dec_Init_AB_Repeat();
  const int r = engine().seek(p->time);
  settle();
  // A scan muted the sound, so leaving it by a seek has to give the volume back. This stands
  // before the result check so that a failed seek doesn't stay silent.
  if (before == SOC_VIDEO_STATE_SCANNING) {
    printf("SCAN -> SEEK : mute off\n");
    SOC_Video_Dec_Mute_Off(true);
  }
  if (r != 0) {
    // Nothing moved: the state stays.
    p->result = SOC_VIDEO_ERR_SEEK;
    return;
  }
  // The reply carries the position the engine reports after settling, in place of the time asked
  // for.
  p->time = (int32_t)engine().current_time();
  p->result = 1;
  // From paused the engine shows one frame and stays paused.
  const int32_t after = before == SOC_VIDEO_STATE_PAUSED ? SOC_VIDEO_STATE_PAUSED : SOC_VIDEO_STATE_PLAYING;
  SOC_Video_Dec_Set_State(after);
  p->state = after;
}

void SOC_Video_Dec_AB_Repeat_Process(void* payload) {
  auto* p = static_cast<soc_video_ab_info*>(payload);
  if (!p) return;
  p->result = 0;
  SOC_Video_Dec& d = g_SOC_Video_Dec;
  switch (p->command) {
    case SOC_AB_SET_A:
      SOC_Video_Dec_Init_AB_Repeat();
      d.point_a = engine().current_time();
      // A must lie at 10000 ms or later: 9999 is refused and 10000 is taken. A stored A is
      // therefore never 0, which lets SET_B read 0 as "no A set".
      if (d.point_a > 9999) {
        p->result = 1;
      } else {
        SOC_Video_Dec_Init_AB_Repeat();
        p->result = SOC_VIDEO_ERR_A_EARLY;
      }
      break;
    case SOC_AB_SET_B:
      if (d.point_a != 0) d.point_b = engine().current_time();
      // B must be strictly after A. With A at 10000, a B at 15000 starts the repeat and jumps back
      // to 10000, while a B at 10000 fails and resets the repeat, so A has to be set again.
      if (d.point_a != 0 && d.point_a < d.point_b) {
        d.ab_repeat = 1;
        engine().seek((int)d.point_a);
        settle();
        p->result = 1;
      } else {
        SOC_Video_Dec_Init_AB_Repeat();
        p->result = SOC_VIDEO_ERR_NO_A;
      }
      break;
    case SOC_AB_CLEAR:
      SOC_Video_Dec_Init_AB_Repeat();
      p->result = 1;
      break;
    default:
      return;
  }
  // Read after the switch, so the reply shows the points and mode as the command left them, also
  // after a refusal.
  p->a_time = (int32_t)d.point_a;
  p->b_time = (int32_t)d.point_b;
  p->mode = d.ab_repeat;
}

void SOC_Video_Dec_AB_Repeat_Function(int32_t time_ms) {
  const SOC_Video_Dec& d = g_SOC_Video_Dec;
  if (d.ab_repeat != 1 || SOC_Video_Dec_Get_State() != SOC_VIDEO_STATE_PLAYING) return;
  // B itself counts as reached: with A 10000 and B 15000, a time of 14999 does nothing and 15000
  // seeks to 10000.
  if ((uint32_t)time_ms < d.point_b) return;
  engine().seek((int)d.point_a);
  settle();
  SOC_Video_Dec_AB_Repeat_IND((int32_t)d.point_a, (int32_t)d.point_b, d.ab_repeat);
}

void SOC_Video_Dec_Set_PlaySpeed(void* payload) {
  auto* p = static_cast<soc_video_speed_info*>(payload);
  if (!p) return;
  if (!engine().seekable()) {
    p->result = engine().no_audio() ? SOC_VIDEO_ERR_NO_AUDIO : SOC_VIDEO_ERR_SPEED_UNSEEKABLE;
    return;
  }
  // Normal speed is the one case with sound; the exact compare works because 1.0 has an exact
  // float form. Any other speed, slower or faster, is muted before the engine changes pace.
  if (p->speed == 1.0f) {
    SOC_Video_Dec_Mute_Off(false);
  } else {
    SOC_Video_Dec_Mute_On();
  }
  engine().scan(p->speed, 0, 0);
  p->result = 1;
}
