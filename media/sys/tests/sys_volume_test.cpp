/*
 * Checks the volume calls against the mixer elements themselves, read back through the ALSA
 * control API instead of through the code under test. SOC_Set_Volume and
 * socaudio_mix_control_volume change an element, and read_element returns its channels. sound_knob
 * swaps in other element layouts or a control that cannot be opened.
 */
#include "sys/sys_volume.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <vector>

#include "sound/sound.h"
#include "sound_fixture.h"

namespace {

// Every channel of element numid of card "default", read through the ALSA control API.
std::vector<long> read_element(unsigned numid) {
  std::vector<long> out;
  snd_ctl_t* ctl;
  // A failure returns an empty vector, which differs from the expected values and so fails the
  // comparison.
  if (snd_ctl_open(&ctl, "default", 0) < 0) return out;
  snd_ctl_elem_info_t* info;
  snd_ctl_elem_value_t* value;
  snd_ctl_elem_info_alloca(&info);
  snd_ctl_elem_value_alloca(&value);
  snd_ctl_elem_info_set_numid(info, numid);
  snd_ctl_elem_value_set_numid(value, numid);
  if (snd_ctl_elem_info(ctl, info) >= 0 && snd_ctl_elem_read(ctl, value) >= 0) {
    bool boolean = snd_ctl_elem_info_get_type(info) == SND_CTL_ELEM_TYPE_BOOLEAN;
    for (unsigned ch = 0; ch < snd_ctl_elem_info_get_count(info); ++ch)
      out.push_back(boolean ? snd_ctl_elem_value_get_boolean(value, ch) : snd_ctl_elem_value_get_integer(value, ch));
  }
  snd_ctl_close(ctl);
  return out;
}

// ASSERT_EQ returns from this helper only, so a caller carries on after a failed open.
void set_boolean_element(unsigned numid, unsigned channels) {
  snd_ctl_t* ctl;
  ASSERT_EQ(snd_ctl_open(&ctl, "default", 0), 0);
  snd_ctl_elem_value_t* value;
  snd_ctl_elem_value_alloca(&value);
  snd_ctl_elem_value_set_numid(value, numid);
  for (unsigned ch = 0; ch < channels; ++ch) snd_ctl_elem_value_set_boolean(value, ch, 1);
  EXPECT_GE(snd_ctl_elem_write(ctl, value), 0);
  snd_ctl_close(ctl);
}

TEST(Volume, WrittenVolumeReadsBackAndMutingWritesNothing) {
  EXPECT_EQ(SOC_Volume_Init(), 0);
  EXPECT_EQ(read_element(1), (std::vector<long>{90, 90}));

  SOC_Set_Mute(1);
  // While muted the call returns the value asked for and remembers it, but the element stays at
  // 90. After unmuting, a successful write returns 0 and both channels take the 50.
  EXPECT_EQ(SOC_Set_Volume(50), 50);
  EXPECT_EQ(SOC_Get_Volume(), 50);
  EXPECT_EQ(read_element(1), (std::vector<long>{90, 90}));

  SOC_Set_Mute(0);
  EXPECT_EQ(SOC_Set_Volume(SOC_Get_Volume()), 0);
  EXPECT_EQ(read_element(1), (std::vector<long>{50, 50}));
  EXPECT_EQ(socaudio_mix_control_volume(127, 1), 0);
  EXPECT_EQ(read_element(1), (std::vector<long>{127, 127}));
}

TEST(Volume, ElementsOfOtherShapes) {
  sound_knob(SOUND_CONTROLS_ENV, "1:bool:2,2:int:128:0:127");
  // The second argument is the numid: all 128 channels of element 2 must take the value 1.
  ASSERT_EQ(socaudio_mix_control_volume(1, 2), 0);
  EXPECT_EQ(read_element(2), std::vector<long>(128, 1));
  // A boolean element is written with every channel 0, whatever the value.
  set_boolean_element(1, 2);
  // The channels are set to 1 first, so the zeros below come from the write.
  ASSERT_EQ(read_element(1), (std::vector<long>{1, 1}));
  EXPECT_EQ(socaudio_mix_control_volume(1, 1), 0);
  EXPECT_EQ(read_element(1), (std::vector<long>{0, 0}));
}

TEST(Volume, FailuresReturnTheNegativeAlsaError) {
  ASSERT_EQ(socaudio_mix_control_volume(40, 1), 0);
  EXPECT_EQ(socaudio_mix_control_volume(128, 1), -EINVAL);  // outside the element's range
  EXPECT_EQ(read_element(1), (std::vector<long>{40, 40}));
  EXPECT_LT(socaudio_mix_control_volume(10, 9), 0);  // no such element
  sound_knob(SOUND_CONTROLS_ENV, "not a control");
  EXPECT_LT(socaudio_mix_control_volume(10, 1), 0);  // the control cannot be opened
  EXPECT_LT(SOC_Set_Volume(10), 0);
}

}  // namespace
