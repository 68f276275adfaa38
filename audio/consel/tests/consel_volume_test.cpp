/*
 * Sets a control's volume with consel_audio_volumn and reads both channels back through
 * sound_mixer_value; a refused control number must leave the earlier value in place.
 */
#include "consel_volume.h"

#include <gtest/gtest.h>

#include "sound/sound.h"
#include "sound_fixture.h"

namespace {

TEST(ConselVolume, BothChannelsTakeTheValueAndOtherControlsStayUnchanged) {
  ASSERT_EQ(consel_audio_volumn(73, 1), 0);
  EXPECT_EQ(sound_mixer_value(1, 0), 73);
  EXPECT_EQ(sound_mixer_value(1, 1), 73);
  EXPECT_LT(consel_audio_volumn(10, 9), 0);  // no such control
  // The refused call must not have touched control 1.
  EXPECT_EQ(sound_mixer_value(1, 0), 73);

  sound_knob(SOUND_CONTROLS_ENV, "1:bool:2");
  ASSERT_EQ(consel_audio_volumn(1, 1), 0);
  EXPECT_EQ(sound_mixer_value(1, 0), 0);
  EXPECT_EQ(sound_mixer_value(1, 1), 0);
}

}  // namespace
