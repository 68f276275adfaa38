// The S/PDIF mode from word 6 of the audio output block.
#include "soc_audio_spdif_mode.h"

#include "soc_log.h"

ConselScreenCtl* pconsel_screen_ctl = nullptr;

int SOC_Audio_Dec_Get_SpdifMode() {
  const ConselScreenCtl* block = pconsel_screen_ctl;
  if (!block) return 0;
  const uint32_t word = block->audio_output;
  soc_log_info("spdifmode=%d\n", int(word));
  return word == 2 ? 1 : word == 3 ? 2 : 0;
}
