// Input routing: a value to every channel of a boolean or enumerated control of a card.
#include <alsa/asoundlib.h>

#include "soc_audio_omx_socenc.h"
#include "soc_log.h"

// Looks the control up for its type and channel count, fills one value record for all channels and
// writes it in a single call. Once opened, the control handle is closed on each way out.
int soc_audio_omx_socenc_device_info(const char* device, unsigned numid, long value) {
  snd_ctl_t* ctl = nullptr;
  int err = snd_ctl_open(&ctl, device, 0);
  if (err < 0) {
    soc_log_error("Control %s open error: %s\n", device, snd_strerror(err));
    return err;
  }
  snd_ctl_elem_info_t* info;
  snd_ctl_elem_value_t* val;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_alloca(&val);
  snd_ctl_elem_info_set_numid(info, numid);
  if ((err = snd_ctl_elem_info(ctl, info)) < 0) {
    soc_log_error("Cannot find the given element from control %s\n", device);
    snd_ctl_close(ctl);
    return err;
  }
  snd_ctl_elem_type_t type = snd_ctl_elem_info_get_type(info);
  unsigned count = snd_ctl_elem_info_get_count(info);
  // An ALSA value record holds 128 entries of these types, so a larger count would index past it.
  if (count > 128) count = 128;
  snd_ctl_elem_value_set_numid(val, numid);
  // A control of another type is left unwritten, and the result is then 0 from the successful
  // lookup.
  if (type == SND_CTL_ELEM_TYPE_BOOLEAN || type == SND_CTL_ELEM_TYPE_ENUMERATED) {
    for (unsigned i = 0; i < count; ++i) {
      if (type == SND_CTL_ELEM_TYPE_BOOLEAN)
        snd_ctl_elem_value_set_boolean(val, i, value);
      else
        snd_ctl_elem_value_set_enumerated(val, i, unsigned(value));
    }
    if ((err = snd_ctl_elem_write(ctl, val)) < 0) soc_log_error(" snd_ctl_elem_write error  ");
  }
  snd_ctl_close(ctl);
  // ALSA may answer a positive number when the write changed the control; callers get 0 for that.
  return err < 0 ? err : 0;
}

void soc_audio_omx_socenc_route_input(int input) {
  constexpr const char* conControls = "default";
  // These numids belong to one particular sound card's controls; another card or driver may number
  // them differently.
  constexpr unsigned conNumidMic = 11, conNumidLineIn = 4, conNumidMicBoost = 6;
  if (input == SOC_ENC_INPUT_LINE_IN) {
    soc_audio_omx_socenc_device_info(conControls, conNumidMic, 0);
    soc_audio_omx_socenc_device_info(conControls, conNumidLineIn, 1);
  } else if (input == SOC_ENC_INPUT_MIC) {
    soc_audio_omx_socenc_device_info(conControls, conNumidMic, 1);
    soc_audio_omx_socenc_device_info(conControls, conNumidMicBoost, 1);
  }
}
