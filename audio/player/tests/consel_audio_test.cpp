// The player object over the engine: the extension table before the engine, the checked path,
// A-B points, the volume and the S/PDIF mode of the output block.
#include "consel_audio.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "sound_fixture.h"
#include "soc_audio_spdif_mode.h"
#include "test_support.h"

// Drives the player through its public calls and checks the outcome in its fields, the engine's
// record, the mixer and the recorded sound. The Player fixture opens a new player for each case
// and closes it afterwards. The output block test opens its own players, because the block has to
// exist before the open that reads it; outblock runs a separate program to create and remove that
// block.
extern char** environ;

namespace {

// The outside writer of the output block (a segment outlives the root: each case removes it).
int outblock(std::vector<std::string> args) {
  args.insert(args.begin(), AUDIO_OUTBLOCK);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the
  // program has been spawned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return test_wait(pid, 10000);
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(SOUND_NO_PACE_ENV, "1", 1);
    p = consel_audio_open();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override { consel_audio_close(p); }
  ConselAudio* p = nullptr;
};

TEST_F(Player, TheExtensionDecidesBeforeTheEngineAndTheContentAfter) {
  ASSERT_TRUE(test_write_file("/nand2/notes.txt", "not music"));
  // The file exists, so the 2 comes from its extension; a missing file would give 1, as the next
  // play shows.
  EXPECT_EQ(consel_audio_play(p, u"D:\\notes.txt", 0, -1, nullptr), 2);
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_NONE);
  EXPECT_EQ(g_pOMX_Audio_Dec_AppPriv->path[0], 0) << "the engine was not touched";
  EXPECT_EQ(consel_audio_play(p, u"D:\\missing.mp3", 0, -1, nullptr), 1);
  ASSERT_FALSE(test_media_on_device("tone.m4a").empty());
  EXPECT_EQ(consel_audio_play(p, u"D:\\tone.m4a", 0, -1, nullptr), 0);
  // The player keeps a codec number of its own beside the one in the engine's record, so both are
  // checked.
  EXPECT_EQ(p->codec, 8);
  EXPECT_EQ(g_pOMX_Audio_Dec_AppPriv->codec, SOC_AUDIO_CODEC_AAC);
  EXPECT_EQ(consel_audio_getstatus(p), CONSEL_AUDIO_PLAYING);
  EXPECT_EQ(consel_audio_getfrequence(p), 44100);
  consel_audio_stop(p);
  EXPECT_EQ(consel_audio_getstatus(p), CONSEL_AUDIO_STOPPED);
  EXPECT_EQ(consel_audio_gettotaltime(p), 0);
}

TEST_F(Player, APathTheEngineCannotHoldPlaysNothing) {
  // 1500 bytes of actual path to a file that exists: longer than the engine's field.
  std::string dir = "/nand2";
  while (dir.size() < 1400) dir += "/" + std::string(200, 'd');
  // Seven parts of 201 bytes bring dir from 6 to 1413 bytes; a slash, 82 letters and ".mp3" make
  // it 1500. It is split into parts because Linux file systems commonly limit one name to 255
  // bytes.
  std::string file = dir + "/" + std::string(1500 - dir.size() - 5, 'f') + ".mp3";
  ASSERT_EQ(file.size(), 1500u);
  // The file has to exist, or the play could fail with 1 for a missing file before the length
  // matters.
  ASSERT_TRUE(test_write_file(file.c_str(), "ID3"));
  std::string rec = sound_record_begin();
  EXPECT_EQ(consel_audio_playex(p, file.c_str(), 0, -1, nullptr), 2);
  EXPECT_EQ(consel_audio_getstatus(p), CONSEL_AUDIO_STOPPED);
  EXPECT_EQ(soc_audio_omx_socdec_get_state(), SOC_AUDIO_STATE_NONE);
  EXPECT_TRUE(sound_record_read(rec).empty());
  // A virtual path whose actual form does not fit the player's buffer.
  std::u16string longer = u"D:\\" + std::u16string(2100, u'a') + u".mp3";
  // The path has 3 + 2100 + 4 = 2107 units, more than the 2048 bytes of CONSEL_AUDIO_PATH_SIZE.
  EXPECT_EQ(consel_audio_play(p, longer.c_str(), 0, -1, nullptr), 2);
}

TEST_F(Player, ABPointsVolumeAndEqualiser) {
  ASSERT_FALSE(test_media_on_device("tone.mp3").empty());
  ASSERT_EQ(consel_audio_play(p, u"D:\\tone.mp3", 0, -1, nullptr), 0);
  const int32_t total = consel_audio_gettotaltime(p);
  struct Case {
    int32_t a, b;
    int result;
  };
  // The whole track is a valid interval; A after B, a negative A and a B 1 ms past the end are
  // each refused with 2.
  for (Case c : {Case{0, total, 0}, Case{5000, 4000, 2}, Case{-1, 1000, 2}, Case{0, total + 1, 2}})
    EXPECT_EQ(consel_audio_setab(p, c.a, c.b), c.result) << c.a << " " << c.b;
  EXPECT_EQ(consel_audio_clrab(p), 0);
  EXPECT_EQ(consel_audio_processab(p), 2) << "no interval";

  consel_audio_setvolumn(p, 126);
  EXPECT_EQ(sound_mixer_value(1, 0), 126);
  consel_audio_setvolumn(p, 127);
  // 127 is one above CONSEL_AUDIO_MAX_VOLUME, so the mixer and the stored value both stay at 126.
  EXPECT_EQ(sound_mixer_value(1, 0), 126);
  EXPECT_EQ(consel_audio_getvolumn(p), 126);
  consel_audio_setmute(p, 1);
  consel_audio_setvolumn(p, 20);
  EXPECT_EQ(sound_mixer_value(1, 0), 126) << "muted: stored only";

  const uint8_t bands[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(consel_audio_seteqmode(p, 5, bands, 1), 0);
  uint8_t back[5] = {};
  // The mode is the return value, and the bands come back through the array.
  EXPECT_EQ(consel_audio_geteqmode(p, back), 5);
  EXPECT_EQ(back[4], 5);
  consel_audio_stop(p);
  // Stored while stopped, applied at the next open.
  EXPECT_EQ(consel_audio_seteqmode(p, 2, nullptr, 1), 0);
  EXPECT_EQ(soc_audio_omx_socdec_get_eq_mode(), 2);
}

TEST(PlayerOutputBlock, TheBlockOfTheOutsideWriterIsReadAtOpen) {
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  ASSERT_FALSE(test_media_on_device("tone.mp3").empty());
  struct Case {
    uint32_t word;
    int mode;
  };
  // Words 2 and 3 select S/PDIF modes 1 and 2, while 7 falls back to mode 0. The player's
  // output_mode keeps the word as it was read, even 7.
  for (Case c : {Case{2, 1}, Case{3, 2}, Case{7, 0}}) {
    ASSERT_EQ(outblock({"create", std::to_string(c.word)}), 0);
    ConselAudio* p = consel_audio_open();
    EXPECT_EQ(p->output_mode, int32_t(c.word));
    EXPECT_EQ(SOC_Audio_Dec_Get_SpdifMode(), c.mode);
    if (c.mode == 1) {
      // The sink plays on "plug:soc" whatever the output mode.
      std::string rec = sound_record_begin();
      EXPECT_EQ(consel_audio_play(p, u"D:\\tone.mp3", 0, -1, nullptr), 0);
      consel_audio_stop(p);
      EXPECT_FALSE(sound_record_read(rec).empty());
    }
    consel_audio_close(p);
    EXPECT_EQ(outblock({"remove"}), 0);
  }
  ConselAudio* p = consel_audio_open();  // no block: analog
  EXPECT_EQ(p->output_mode, 0);
  EXPECT_EQ(SOC_Audio_Dec_Get_SpdifMode(), 0);
  consel_audio_close(p);
}

}  // namespace
