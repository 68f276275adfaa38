// The command layer without a window: a play list of generated music played into the
// recording card one track after another, with pause, seek, A-B and the end of the list; the
// codec claim against a holder program; the fill buffer's edges, favourites, volume and the
// automatic power-off.
#include "msc_procmd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "consel_favo.h"
#include "msc_playlist.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "test_support.h"
#include "zarnof/zarnof.h"

namespace {

// Calls the command functions as the player's window would and checks what reaches the play list,
// the player, the recorded sound, the favourites file and the power-off timer. Each case calls
// MSC_ProCmd_Init, and TearDown closes a player that is still open. on_end raises g_ends on the
// sink's thread while the test thread waits for it, hence the atomic. Nothing sets g_ends back to
// 0, so the case that compares exact counts has to run before others that play tracks. The codec
// cases start holder programs and read their answers from a file.
std::atomic<int> g_ends{0};

// The window's end-of-track callback only posts; here it counts.
void on_end(ConselAudio*, uint32_t, OMX_Audio_Dec_AppPriv*) { ++g_ends; }

int task() { return GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF); }

// NUL-ended paths, an empty one last, in a buffer of the dialogs' size.
std::vector<char16_t> fill_buffer(const std::vector<std::u16string>& paths) {
  // The buffer starts as zeros, which supply both the terminators and the empty path at the end.
  std::vector<char16_t> b(MSC_FILL_BUFFER_BYTES / 2, 0);
  size_t at = 0;
  for (const std::u16string& p : paths) {
    std::copy(p.begin(), p.end(), b.begin() + at);
    // The extra 1 steps over the terminator: after a path of 250 units the next one starts at 251.
    at += p.size() + 1;
  }
  return b;
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/audio")); }
  void TearDown() override {
    // A case may have called MSC_ProCmd_Deinit itself; haudioctl is null then, and it is not
    // called twice.
    if (haudioctl) MSC_ProCmd_Deinit();
  }
  int32_t recorded_ms_since(const std::string& rec) {
    size_t bytes = 0;
    for (const sound_segment& s : sound_record_read(rec)) bytes += s.data.size();
    // Four bytes make a frame and 44.1 frames a millisecond, so 176400 bytes are 1000 ms. This
    // holds only for sound recorded at 44100 Hz.
    return int32_t(bytes / 4 / 44.1);
  }
};

TEST_F(Commands, PlaysTheListOneAfterAnotherWithPauseSeekAndABThenEnds) {
  for (const char* f : {"tone_12s.mp3", "tone.flac", "tone.wav"}) ASSERT_FALSE(test_media_on_device(f).empty());
  std::string rec = sound_record_begin();
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  std::vector<char16_t> list = fill_buffer({u"D:\\tone_12s.mp3", u"D:\\tone.flac", u"D:\\tone.wav"});
  MSC_ProCmd_FillTracklist(list.data(), MSC_PLAYMODE_IN_ORDER);
  ASSERT_EQ(MSC_ProCmd_Get_TotalNum(), 3);
  EXPECT_EQ(std::u16string(MSC_ProCmd_Get_FileName()), u"tone_12s.mp3");

  ASSERT_EQ(MSC_ProCmd_Play_Track(on_end), 0);
  EXPECT_EQ(task(), ZAR_TASK_SUSPEND);
  EXPECT_EQ(MSC_ProCmd_Get_State(), CONSEL_AUDIO_PLAYING);
  // Waiting for the first second puts the pause in the middle of the track.
  ASSERT_TRUE(test_within(4000, [] { return MSC_ProCmd_Get_NowTime() >= 1000; }, 20));

  MSC_ProCmd_Pause();
  EXPECT_EQ(MSC_ProCmd_Get_State(), CONSEL_AUDIO_PAUSED);
  EXPECT_EQ(task(), ZAR_TASK_RESTART);
  usleep(100000);
  // Measured 100 ms after the pause, so sound already on its way to the card is not counted
  // against it. The next 400 ms may then add 20 ms at most.
  const int32_t held = recorded_ms_since(rec);
  usleep(400000);
  EXPECT_LE(recorded_ms_since(rec), held + 20) << "nothing plays while paused";
  MSC_ProCmd_Rerume();
  EXPECT_EQ(task(), ZAR_TASK_SUSPEND);

  // A-B: back to A on the tick after B.
  MSC_ProCmd_Set_AB_Start(1500);
  MSC_ProCmd_Set_AB_End(2500);
  bool jumped = false;
  // Polls as the window's tick would; 0 is the jump back to A. jumped keeps that answer, so
  // looking at the condition again makes no further call.
  ASSERT_TRUE(test_within(8000, [&] { return jumped || (jumped = MSC_ProCmd_Process_AB() == 0); }, 50));
  EXPECT_LT(MSC_ProCmd_Get_NowTime(), 2500);
  EXPECT_EQ(MSC_ProCmd_Get_State(), CONSEL_AUDIO_PLAYING);
  MSC_ProCmd_Clear_AB();
  EXPECT_EQ(MSC_ProCmd_Process_AB(), 2);

  // Moves on to the late part of the track, so that its end comes within the wait below. The check
  // after it accepts a position up to 100 ms early.
  MSC_ProCmd_Seek(10500);
  EXPECT_GE(MSC_ProCmd_Get_NowTime(), 10400);

  // The window's part at each end: stop, step, play the next.
  int played = 1;
  for (;;) {
    // The count has to equal the number of tracks started, so a track that never reports its end
    // fails here.
    ASSERT_TRUE(test_within(8000, [&] { return g_ends.load() == played; }, 10)) << "track " << played;
    MSC_ProCmd_Stop();
    EXPECT_EQ(task(), ZAR_TASK_RESTART);
    // A result other than 0 means the list has no next track. With three tracks, played goes from
    // 1 to 3 and the third step ends the loop.
    if (MSC_ProCmd_Play_Done() != 0) break;
    ASSERT_EQ(MSC_ProCmd_Play_Track(on_end), 0);
    ++played;
  }
  EXPECT_EQ(played, 3);
  EXPECT_EQ(g_ends.load(), 3);
  std::vector<sound_segment> segs = sound_record_read(rec);
  ASSERT_GE(segs.size(), 3u);
  EXPECT_EQ(segs.back().rate, 44100u);
  // 44100 * 4 * 1.8 is 317520 bytes: the last segment must hold more than 1.8 seconds of sound.
  EXPECT_GT(segs.back().data.size(), size_t(44100 * 4 * 1.8));
}

TEST_F(Commands, MissingFailingAndNoTracks) {
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  EXPECT_EQ(MSC_ProCmd_Play_Track(on_end), -1) << "empty list";
  EXPECT_EQ(MSC_ProCmd_Get_FileName(), nullptr);
  // The extension is right but the content is not music, so the file passes the existence check
  // and fails only in the player.
  ASSERT_TRUE(test_write_file("/nand2/bad.mp3", std::string(4096, 'x')));
  std::vector<char16_t> list = fill_buffer({u"D:\\gone.mp3", u"D:\\bad.mp3"});
  MSC_ProCmd_FillTracklist(list.data(), MSC_PLAYMODE_IN_ORDER);
  // Puts the timer in a known state, so the checks below show whether a failed start changed it.
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  EXPECT_EQ(MSC_ProCmd_Play_Track(on_end), -1) << "deleted after the list was filled";
  EXPECT_EQ(task(), ZAR_TASK_RESTART);
  // Index 1 is the second entry, bad.mp3.
  MSC_ProCmd_Set_IndexNum(1);
  // The 2 is the player's own result; the -1 above comes from the command layer, before the player
  // is called.
  EXPECT_EQ(MSC_ProCmd_Play_Track(on_end), 2);
  EXPECT_EQ(task(), ZAR_TASK_RESTART) << "a failed start leaves the power-off running";
  EXPECT_EQ(MSC_ProCmd_Get_State(), CONSEL_AUDIO_STOPPED);
}

TEST_F(Commands, TheTagsOfTheTrackThatStarts) {
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  ASSERT_FALSE(test_media_on_device("tagged_v23.mp3").empty());
  ASSERT_FALSE(test_media_on_device("tone.mp3").empty());
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  std::vector<char16_t> list = fill_buffer({u"D:\\tagged_v23.mp3", u"D:\\tone.mp3"});
  MSC_ProCmd_FillTracklist(list.data(), MSC_PLAYMODE_IN_ORDER);
  ASSERT_EQ(MSC_ProCmd_Play_Track(on_end), 0);
  EXPECT_EQ(std::u16string(MSC_ProCmd_Get_Title()), u"Título");
  EXPECT_EQ(std::u16string(MSC_ProCmd_Get_Artist()), u"Artista");
  EXPECT_EQ(std::u16string(MSC_ProCmd_Get_Album()), u"Álbum");
  MSC_ProCmd_Stop();
  ASSERT_EQ(MSC_ProCmd_Next_Track(), 0);
  ASSERT_EQ(MSC_ProCmd_Play_Track(on_end), 0);
  EXPECT_EQ(MSC_ProCmd_Get_Title()[0], 0) << "a track without tags shows none";
}

TEST_F(Commands, TheFillBufferEndsAtItsLastByte) {
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  // Paths of 250 units fill the buffer but for 38 units; the last path takes those.
  const size_t units = MSC_FILL_BUFFER_BYTES / 2;
  const std::u16string each = u"D:\\" + std::u16string(243, u'p') + u".mp3";
  ASSERT_EQ(each.size(), 250u);
  // The buffer has 798720 units, which hold 3182 paths of 250 units with their terminators; 38
  // units are left.
  const size_t full = units / 251;
  ASSERT_EQ(units - full * 251, 38u);
  // With 37 letters the terminator takes the last unit and the path counts, giving 3183. With 38
  // there is no room for a terminator and the path is dropped, giving 3182.
  for (size_t last : {size_t(37), size_t(38)}) {
    // Filled with letters and not zeros, so the only terminators are those the case writes.
    std::vector<char16_t> b(units, u'x');
    for (size_t i = 0; i < full; ++i) {
      std::copy(each.begin(), each.end(), b.begin() + i * 251);
      b[i * 251 + 250] = 0;
    }
    std::fill(b.begin() + full * 251, b.begin() + full * 251 + last, u'q');
    if (last == 37) b[units - 1] = 0;  // ends with its terminator on the last unit
    MSC_ProCmd_FillTracklist(b.data(), MSC_PLAYMODE_IN_ORDER);
    EXPECT_EQ(size_t(MSC_ProCmd_Get_TotalNum()), last == 37 ? full + 1 : full) << last;
  }
  std::vector<char16_t> none(units, u'z');  // no terminator anywhere
  MSC_ProCmd_FillTracklist(none.data(), MSC_PLAYMODE_IN_ORDER);
  EXPECT_EQ(MSC_ProCmd_Get_TotalNum(), 0);
}

TEST_F(Commands, FavouritesVolumeAndEqualiser) {
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  MSC_ProCmd_Init_Favor();
  MSC_ProCmd_Set_Favor(-1);  // an empty list adds nothing
  std::vector<char16_t> list = fill_buffer({u"D:\\one.mp3", u"D:\\two.mp3"});
  MSC_ProCmd_FillTracklist(list.data(), MSC_PLAYMODE_IN_ORDER);
  MSC_ProCmd_Set_IndexNum(1);
  MSC_ProCmd_Set_Favor(-1);  // the current track
  MSC_ProCmd_Set_Favor(0);   // the first
  MSC_ProCmd_Set_Favor(2);   // beyond the list: nothing
  // Closed before the file is opened again below through a handle of its own.
  MSC_ProCmd_Deinit_Favor();
  ConselFavo* f = consel_favo_open();
  ASSERT_EQ(consel_favo_play(f, u"D:\\FAVO.BIN"), 0);
  char16_t path[256];
  std::vector<std::u16string> got;
  for (int i = 0; consel_favo_enumfile(f, i, path) > 0; ++i) got.emplace_back(path);
  consel_favo_close(f);
  // The favourites come in the order they were added, not in list order: first the current track,
  // then track 1.
  EXPECT_EQ(got, (std::vector<std::u16string>{u"D:\\two.mp3", u"D:\\one.mp3"}));

  for (int v : {0, 37, 100}) {
    MSC_ProCmd_Set_Volume(v);
    EXPECT_EQ(GetSystemMetrics(SM_ZAR_VOLUME), v);
    // The mixer has to match the hardware level the system gives for v, not v itself.
    EXPECT_EQ(sound_mixer_value(1, 0), GetSystemMetrics(SM_ZAR_HWVOLUME)) << v;
  }
  const int32_t bands[5] = {300, 1, 2, 3, 4};  // 300 reaches the player as 44
  MSC_ProCmd_Set_UserEq(bands);
  uint8_t back[5];
  EXPECT_EQ(consel_audio_geteqmode(haudioctl, back), 5);
  EXPECT_EQ(back[0], 44);
  MSC_ProCmd_Set_EqMode(3);
  EXPECT_EQ(MSC_ProCmd_Get_EqMode(), 3);
  MSC_ProCmd_Set_EqMode(5);  // the user mode comes with its bands only
  EXPECT_EQ(MSC_ProCmd_Get_EqMode(), 3);
}

// The holder's answer to its own claim, once it has one.
DWORD holder_claim() {
  std::string s;
  // A missing or empty file means that the holder has not answered yet.
  test_within(5000, [&] { return !(s = test_read_file("/nand2/codec_holder.txt")).empty(); }, 10);
  // Without an answer the result is the largest 32-bit value, which is neither 0 nor the process
  // id the cases compare with, so they fail.
  return DWORD(std::stoul(s.empty() ? "4294967295" : s));
}

TEST_F(Commands, TheCodecIsClaimedFromAHolderThatLetsGo) {
  pid_t holder = test_start_program("codec_holder", {"release"});
  ASSERT_GT(holder, 0);
  // The holder must have the codec before MSC_ProCmd_Init runs, or the player could get it at the
  // first claim and have nobody to ask.
  ASSERT_EQ(holder_claim(), 0u);
  testing::internal::CaptureStdout();
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("process (id=" + std::to_string(holder) + ") hold codec"), std::string::npos) << out;
  EXPECT_EQ(out.find("don't release"), std::string::npos) << out;
  EXPECT_GE(test_wait(holder, 3000), 0);
  // A second claimant is refused with our id; at the end the codec is given back.
  ASSERT_TRUE(test_write_file("/nand2/codec_holder.txt", ""));
  // The answer file was emptied first, so holder_claim waits for this program and does not read
  // the first one's 0.
  pid_t second = test_start_program("codec_holder", {"release"});
  EXPECT_EQ(holder_claim(), DWORD(getpid()));
  // Called here and not left to TearDown, because the checks below look at what it gives back.
  MSC_ProCmd_Deinit();
  EXPECT_EQ(haudioctl, nullptr);
  EXPECT_EQ(task(), ZAR_TASK_RESTART);
  // A refused program keeps its window open too, so it is closed before the third one starts.
  DestroyProcessWindow(DWORD(second));
  test_wait(second, 3000);
  ASSERT_TRUE(test_write_file("/nand2/codec_holder.txt", ""));
  pid_t third = test_start_program("codec_holder", {"release"});
  EXPECT_EQ(holder_claim(), 0u) << "released at the end";
  DestroyProcessWindow(DWORD(third));
  test_wait(third, 3000);
}

TEST_F(Commands, AHolderThatNeverLetsGoLeavesThePlayerWithoutTheCodec) {
  pid_t holder = test_start_program("codec_holder", {"never"});
  ASSERT_GT(holder, 0);
  ASSERT_EQ(holder_claim(), 0u);
  testing::internal::CaptureStdout();
  MSC_ProCmd_Init(MSC_PLAYMODE_IN_ORDER);
  std::string out = testing::internal::GetCapturedStdout();
  const std::string line = "process (id=" + std::to_string(holder) + ") don't release codec";
  const size_t at = out.find(line);
  EXPECT_NE(at, std::string::npos) << out;
  // A second search from just past the first match finds nothing: the holder is asked once, not in
  // a loop.
  EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "printed once";
  EXPECT_NE(haudioctl, nullptr);
  // A new claim still names the holder, although the player was opened.
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), DWORD(holder));
  test_wait(holder, 0);
}

}  // namespace
