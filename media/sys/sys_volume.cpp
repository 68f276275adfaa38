// The control interface is opened for every write: nothing is cached between calls.
#include "sys/sys_volume.h"

#include <alsa/asoundlib.h>

namespace {

constexpr unsigned kMaxChannels = 128;
constexpr int kVolumeElement = 1;

SOC_Volume g_Volume;

}  // namespace

// The element is looked up by numid alone, then written under the full id that the lookup returns.
// Each failure before the write closes whatever was opened and passes the ALSA error on.
int socaudio_mix_control_volume(int value, int numid) {
  snd_ctl_elem_id_t* id;
  snd_ctl_elem_info_t* info;
  snd_ctl_elem_value_t* elem;
  snd_ctl_elem_id_alloca(&id);
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_alloca(&elem);
  snd_ctl_elem_id_set_numid(id, numid);
  snd_ctl_elem_info_set_id(info, id);

  snd_ctl_t* ctl;
  int err = snd_ctl_open(&ctl, "default", 0);
  if (err < 0) return err;
  err = snd_ctl_elem_info(ctl, info);
  if (err < 0) {
    snd_ctl_close(ctl);
    return err;
  }
  // The value carries the element's full id as the info found it.
  snd_ctl_elem_info_get_id(info, id);
  snd_ctl_elem_value_set_id(elem, id);
  snd_ctl_elem_type_t type = snd_ctl_elem_info_get_type(info);
  unsigned count = snd_ctl_elem_info_get_count(info);
  // An ALSA element value has room for 128 integers, so the channel count is capped there.
  for (unsigned ch = 0; ch < count && ch < kMaxChannels; ++ch)
    if (type == SND_CTL_ELEM_TYPE_INTEGER) snd_ctl_elem_value_set_integer(elem, ch, value);
  err = snd_ctl_elem_write(ctl, elem);
  snd_ctl_close(ctl);
  // ALSA returns a positive number when the write changed the value, and callers see that as 0
  // too.
  return err < 0 ? err : 0;
}

int SOC_Volume_Init() {
  g_Volume.volume = 90;
  // Mute is cleared first, or SOC_Set_Volume would return before writing the element.
  g_Volume.mute = 0;
  return SOC_Set_Volume(90);
}

int SOC_Set_Volume(int volume) {
  g_Volume.volume = volume;
  if (g_Volume.mute) return volume;
  return socaudio_mix_control_volume(volume, kVolumeElement);
}

int SOC_Get_Volume() { return g_Volume.volume; }

// Only the flag changes here. The element keeps its level until a later SOC_Set_Volume.
void SOC_Set_Mute(int flag) { g_Volume.mute = flag; }

int SOC_Get_Mute() { return g_Volume.mute; }
