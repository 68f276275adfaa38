// The video console's process layer on a recording engine: results, states, the play list,
// muting on mixer control 1, and which engine calls each command makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_engine.h"
#include "soc_mainframe.h"
#include "soc_playlist.h"
#include "soc_video_dec.h"
#include "soc_video_dec_process.h"
#include "soc_cmd.h"
#include "sound_fixture.h"
#include "sys/soc_mem.h"
#include "sys/sys_volume.h"
#include "test_support.h"

namespace {

using Calls = std::vector<std::string>;

// Runs the process layer against a fake engine that logs the calls it gets, so no file is decoded.
// Before each test the list holds three items, numbered from 1 (a, b, c), the state is stopped and
// repeat is off. The static helpers fill one request, pass it to a process function and return it,
// so a test reads result, state and name from the returned struct.
class VideoDecProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_engine_install();
    // The decoder's global outlives a test, so it is zeroed here, before the state is set, to keep
    // values left by one test out of the next.
    memset(static_cast<void*>(&g_SOC_Video_Dec), 0, sizeof g_SOC_Video_Dec);
    SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
    ASSERT_EQ(SOC_Common_UI_Playlist_Init(), 0);
    for (const char* f : {"/nand2/video/a.avi", "/nand2/video/b.avi", "/nand2/video/c.avi"}) {
      // The files must exist, because a play by path of an absent one is refused with
      // SOC_VIDEO_ERR_FILE. One byte is enough, as the engine is fake.
      ASSERT_TRUE(test_write_file(f, "x"));
      SOC_Common_UI_Playlist_Add_File(f, SOC_MEDIA_VIDEO);
    }
    SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_NONE);
    sound_record_begin();
  }
  void TearDown() override {
    SOC_Common_UI_Playlist_Deinit();
    fake_engine_remove();
  }
  static soc_video_play_info play(int32_t kind, int32_t index = 0, const char* path = "") {
    soc_video_play_info p{};
    p.kind = kind;
    p.index = index;
    snprintf(p.path, sizeof p.path, "%s", path);
    SOC_Video_Dec_Play_Process(&p);
    return p;
  }
  static soc_video_seek_info seek(int32_t kind, int32_t time, int32_t direction = SOC_SEEK_NONE) {
    // The struct takes direction before time, the reverse of this helper's parameters.
    soc_video_seek_info p{kind, direction, time, 0, 2.0f, 0, nullptr};
    SOC_Video_Dec_Seek_Process(&p);
    return p;
  }
  static soc_video_ab_info ab(int32_t command) {
    // The request carries only the command. Point A has to be remembered between calls by the
    // process layer, which is why a test can set A in one call and B in the next.
    soc_video_ab_info p{command, 0, 0, 0, 0};
    SOC_Video_Dec_AB_Repeat_Process(&p);
    return p;
  }
};

// Track numbers run from 1 to 3, so 0 and 4 are both refused, and a refused request must reach the
// engine with no call at all. The order of the cases matters: the last one plays the current item
// and gets c.avi only because the case before it made that current.
TEST_F(VideoDecProcess, PlayByKindAndItsRefusals) {
  struct Case {
    int32_t kind, index;
    const char* path;
    int32_t result;
    const char* name;
    Calls calls;
  };
  const Case cases[] = {
      {SOC_PLAY_INDEX, 4, "", SOC_VIDEO_ERR_NO_CONTENT, "", {}},
      {SOC_PLAY_INDEX, 0, "", SOC_VIDEO_ERR_NO_CONTENT, "", {}},
      {SOC_PLAY_PATH, 0, "/nand2/video/none.avi", SOC_VIDEO_ERR_FILE, "none.avi", {}},
      {SOC_PLAY_INDEX, 2, "", 1, "b.avi", {"path /nand2/video/b.avi", "play 0"}},
      {SOC_PLAY_PATH, 0, "/nand2/video/c.avi", 1, "c.avi", {"path /nand2/video/c.avi", "play 0"}},
      {SOC_PLAY_CURRENT, 0, "", 1, "c.avi", {"path /nand2/video/c.avi", "play 0"}},
  };
  for (const Case& c : cases) {
    fake_engine_clear_calls();
    // An earlier success leaves the state playing, so each case is put back to stopped first.
    SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
    const soc_video_play_info p = play(c.kind, c.index, c.path);
    EXPECT_EQ(p.result, c.result) << c.kind << " " << c.index;
    EXPECT_EQ(fake_engine_calls(), c.calls) << c.kind << " " << c.index;
    if (c.result == 1) {
      EXPECT_STREQ(p.name, c.name);
      EXPECT_EQ(p.state, SOC_VIDEO_STATE_PLAYING);
    }
  }
  // The item played by its path is the list's current one.
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track_Index(), 3);
  // A failing engine: its code, the state stays.
  fake_engine().play = (int)0x90001002;
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_STOPPED);
  // The engine's failure code comes back unchanged as the result, negative once cast to int32_t. A
  // failed seek differs: it is turned into SOC_VIDEO_ERR_SEEK.
  EXPECT_EQ(play(SOC_PLAY_CURRENT).result, (int32_t)0x90001002);
  EXPECT_EQ(SOC_Video_Dec_Get_State(), SOC_VIDEO_STATE_STOPPED);
}

// Covers the three outcomes at the end of a file: step on from item 2 to 3, end the list at item
// 3, or wrap from 3 to 1 under repeat all.
TEST_F(VideoDecProcess, EndOfFileStepsOnOrEndsTheList) {
  SOC_Common_UI_Playlist_Set_Current_Track(2);
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  soc_video_play_info p{};
  SOC_Video_Dec_EOF_Process(&p);
  EXPECT_EQ(p.result, 1);
  EXPECT_STREQ(p.name, "c.avi");
  // The order is part of the check: the finished file is stopped before the next path is set and
  // played.
  EXPECT_EQ(fake_engine_calls(), (Calls{"stop", "path /nand2/video/c.avi", "play 0"}));

  // The last item without repeat: stopped, item 1 current, the end of the list.
  fake_engine_clear_calls();
  p = soc_video_play_info{};
  // The step above left item 3 current and playing, so this call meets the end of the list. The
  // name returned is that of item 1, although nothing is played.
  SOC_Video_Dec_EOF_Process(&p);
  EXPECT_EQ(p.result, SOC_VIDEO_ERR_END_OF_LIST);
  EXPECT_EQ(SOC_Common_UI_Playlist_Get_Current_Track_Index(), 1);
  EXPECT_STREQ(p.name, "a.avi");
  EXPECT_EQ(SOC_Video_Dec_Get_State(), SOC_VIDEO_STATE_STOPPED);
  EXPECT_EQ(fake_engine_calls(), (Calls{"stop"}));

  // With repeat all the last item goes on to the first.
  SOC_Common_UI_Playlist_Set_Repeat_Mode(SOC_REPEAT_ALL);
  // The end of the list left item 1 current and the state stopped, so both are set back before the
  // wrap is tried.
  SOC_Common_UI_Playlist_Set_Current_Track(3);
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  p = soc_video_play_info{};
  SOC_Video_Dec_EOF_Process(&p);
  EXPECT_EQ(p.result, 1);
  EXPECT_STREQ(p.name, "a.avi");
}

TEST_F(VideoDecProcess, ABRepeatPoints) {
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  // Point A is accepted from 10000 ms on: 9999 is refused and stores nothing, 10000 is taken.
  fake_engine().current_ms = 9999;
  soc_video_ab_info r = ab(SOC_AB_SET_A);
  EXPECT_EQ(r.result, SOC_VIDEO_ERR_A_EARLY);
  EXPECT_EQ(r.a_time, 0);
  fake_engine().current_ms = 10000;
  EXPECT_EQ(ab(SOC_AB_SET_A).result, 1);
  // B not above A: cleared.
  r = ab(SOC_AB_SET_B);
  EXPECT_EQ(r.result, SOC_VIDEO_ERR_NO_A);
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.a_time, 0);
  // The refused B dropped A as well, so A must be set again before a B can be accepted.
  EXPECT_EQ(ab(SOC_AB_SET_A).result, 1);
  fake_engine().current_ms = 12000;
  fake_engine_clear_calls();
  // With A at 10000 and B at 12000 the repeat starts at once, shown by the seek back to A.
  r = ab(SOC_AB_SET_B);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.b_time, 12000);
  EXPECT_EQ(fake_engine_calls(), (Calls{"seek 10000"}));

  // The current-time request's check: before B nothing, at B back to A and the indication.
  SOC_Init_Message_Queue();
  SOC_Set_Video_Dec_Opcode(0);
  fake_engine_clear_calls();
  SOC_Video_Dec_AB_Repeat_Function(11999);
  EXPECT_TRUE(fake_engine_calls().empty());
  SOC_Video_Dec_AB_Repeat_Function(12000);
  EXPECT_EQ(fake_engine_calls(), (Calls{"seek 10000"}));
  // The message taken from the queue is the test's to delete. Its payload is read first, since it
  // may not be used after SOC_Delete_Message.
  SOC_Message* m = SOC_Get_UI_Message();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, SOC_VIDEO_AB_REPEAT);
  EXPECT_EQ(m->direction, SOC_MSG_INDICATION);
  EXPECT_EQ(static_cast<soc_video_ab_info*>(m->payload)->a_time, 10000);
  SOC_Delete_Message(m);
  EXPECT_EQ(ab(SOC_AB_CLEAR).mode, 0);
}

// A scan writes 0 to the mixer and the seek that ends it writes the volume back, so the two steps
// have to run in this order.
TEST_F(VideoDecProcess, SeeksScansAndTheMixer) {
  SOC_Volume_Init();
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  fake_engine().current_ms = 4000;
  soc_video_seek_info s = seek(SOC_SEEK_SCAN, 0, SOC_SEEK_FORWARD);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.state, SOC_VIDEO_STATE_SCANNING);
  EXPECT_EQ(sound_mixer_value(1, 0), 0);
  // Capturing starts just before the seek, so the text found can only come from ending the scan.
  testing::internal::CaptureStdout();
  s = seek(SOC_SEEK_TIME, 2000);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("SCAN -> SEEK : mute off"), std::string::npos);
  EXPECT_EQ(sound_mixer_value(1, 0), 90);
  EXPECT_EQ(s.state, SOC_VIDEO_STATE_PLAYING);

  // From paused the file stays paused; a failed seek changes nothing.
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PAUSED);
  EXPECT_EQ(seek(SOC_SEEK_TIME, 3000).state, SOC_VIDEO_STATE_PAUSED);
  fake_engine().seek = (int)0x90001013;
  // The engine's own code is not passed on here: the caller sees SOC_VIDEO_ERR_SEEK, and the state
  // stays paused.
  s = seek(SOC_SEEK_TIME, 3000);
  EXPECT_EQ(s.result, SOC_VIDEO_ERR_SEEK);
  EXPECT_EQ(SOC_Video_Dec_Get_State(), SOC_VIDEO_STATE_PAUSED);

  // Not seekable: the codes, nothing asked of the engine.
  for (int no_audio : {0, 1}) {
    fake_engine().seekable = 0;
    fake_engine().no_audio = no_audio;
    fake_engine_clear_calls();
    // When the file is both unseekable and without audio, the missing audio decides the code.
    EXPECT_EQ(seek(SOC_SEEK_TIME, 1000).result, no_audio ? SOC_VIDEO_ERR_NO_AUDIO : SOC_VIDEO_ERR_SEEK_UNSEEKABLE);
    EXPECT_TRUE(fake_engine_calls().empty());
  }
}

TEST_F(VideoDecProcess, PlaySpeedOnAnUnseekableFileWritesNoMixer) {
  fake_engine().seekable = 0;
  for (int no_audio : {0, 1}) {
    fake_engine().no_audio = no_audio;
    soc_video_speed_info p{2.0f, 0};
    SOC_Video_Dec_Set_PlaySpeed(&p);
    EXPECT_EQ(p.result, no_audio ? SOC_VIDEO_ERR_NO_AUDIO : SOC_VIDEO_ERR_SPEED_UNSEEKABLE);
  }
  // A value of -1 stands for a control that was not written, which tells a refusal apart from a
  // mute, where it would read 0.
  EXPECT_EQ(sound_mixer_value(1, 0), -1);
  EXPECT_TRUE(fake_engine_calls().empty());
}

TEST_F(VideoDecProcess, PauseAndResumeOnlyWhenTheEngineTookThem) {
  fake_engine().pause = (int)0x90001013;  // the engine's answer while closed
  soc_video_state_info s{};
  SOC_Video_Dec_Pause_Process(&s);
  EXPECT_EQ(s.result, SOC_VIDEO_ERR_STATE);
  EXPECT_EQ(s.state, SOC_VIDEO_STATE_STOPPED);
  // Resume of a file that is not paused does not start the stored path.
  SOC_Video_Dec_Resume_Process(&s);
  EXPECT_EQ(s.result, SOC_VIDEO_ERR_STATE);
  // Only the pause was asked of the engine, so the resume was turned down on the state alone.
  EXPECT_EQ(fake_engine_calls(), (Calls{"pause"}));

  fake_engine().pause = 0;
  // The refused pause left the state stopped. Pause followed by resume needs a playing file, so
  // the state is set by hand.
  SOC_Video_Dec_Set_State(SOC_VIDEO_STATE_PLAYING);
  SOC_Video_Dec_Pause_Process(&s);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.state, SOC_VIDEO_STATE_PAUSED);
  SOC_Video_Dec_Resume_Process(&s);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.state, SOC_VIDEO_STATE_PLAYING);
}

// The engine is stopped once from each of the four active states and left alone when already
// stopped. In all five rounds the state becomes ended and the frame loop is told to finish.
TEST_F(VideoDecProcess, ExitStopsARunningEngineAndEndsTheFrame) {
  for (int32_t state : {SOC_VIDEO_STATE_OPENED, SOC_VIDEO_STATE_PLAYING, SOC_VIDEO_STATE_PAUSED,
                        SOC_VIDEO_STATE_SCANNING, SOC_VIDEO_STATE_STOPPED}) {
    // Each exit ends the frame, so it is started anew, or SOC_Frame_Running would already be false
    // from the round before.
    SOC_Init_Frame();
    fake_engine_clear_calls();
    SOC_Video_Dec_Set_State(state);
    SOC_Message m{SOC_OPCODE_VIDEO_DEC, SOC_VIDEO_EXIT, SOC_MSG_COMMAND, 0, 0, nullptr, nullptr};
    // The message is built on the SOC heap and not touched again after SOC_Video_Dec_Process has
    // been given it.
    auto* message = static_cast<SOC_Message*>(SOC_calloc(1, sizeof m));
    *message = m;
    SOC_Video_Dec_Process(message);
    EXPECT_EQ(fake_engine_calls(), state == SOC_VIDEO_STATE_STOPPED ? Calls{} : Calls{"stop"}) << state;
    EXPECT_EQ(SOC_Video_Dec_Get_State(), SOC_VIDEO_STATE_ENDED);
    EXPECT_FALSE(SOC_Frame_Running());
  }
}

}  // namespace
