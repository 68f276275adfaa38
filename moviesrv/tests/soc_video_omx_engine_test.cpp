// The engine without a playing graph: the operations refused by application state, the
// current time from the renderer's readings, the bounded command waits, and an open that
// fails after some components exist giving every one of them back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "board/board.h"
#include "engine_context_fixture.h"
#include "media_fixture.h"
#include "player_cs.h"
#include "soc_video_omx.h"

#include "omx_fbdev_sink_component.h"

namespace {

using SocVideoEngine = EngineContextTest;

TEST_F(SocVideoEngine, OperationsNotAllowedInTheStateChangeNothing) {
  enum Op { PLAY, PAUSE, SEEK, STOP };
  struct {
    int state;
    Op op;
  } const refused[] = {{3, PLAY}, {5, PLAY}, {0, PAUSE}, {4, PAUSE}, {0, SEEK}, {5, SEEK}, {0, STOP}, {5, STOP}};
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " op " << c.op);
    ctx_->app_state = c.state;
    ctx_->play_speed = 0.5f;
    int r = 0;
    switch (c.op) {
      case PLAY: r = soc_video_omx_socdec_play(100); break;
      case PAUSE: r = soc_video_omx_socdec_pause(100); break;
      case SEEK: r = soc_video_omx_socdec_seek(100); break;
      case STOP: soc_video_omx_socdec_stop(); r = (int)SOC_VIDEO_ERROR_NOT_ALLOWED; break;
    }
    EXPECT_EQ((uint32_t)r, SOC_VIDEO_ERROR_NOT_ALLOWED);
    EXPECT_EQ(ctx_->app_state, c.state);
    EXPECT_EQ(ctx_->play_speed, 0.5f);
  }
  // A negative seek target while playing or paused is ignored and answered as done.
  for (int state : {3, 4}) {
    ctx_->app_state = state;
    EXPECT_EQ(soc_video_omx_socdec_seek(-1), 0);
    EXPECT_EQ(ctx_->app_state, state);
  }
  ctx_->app_state = 0;
  EXPECT_EQ(soc_video_omx_socdec_close(), 1);
  // Play from closed opens the path: a missing one answers before any component exists.
  ASSERT_EQ(soc_video_omx_socdec_set_filepath("/nand1/none.mp4"), 15);
  EXPECT_EQ((uint32_t)soc_video_omx_socdec_play(0), SOC_VIDEO_ERROR_CONTAINER);
  EXPECT_EQ(ctx_->app_state, 0);
  EXPECT_EQ(ctx_->graph_state, 0);
}

TEST_F(SocVideoEngine, PathsOfTheFieldSize) {
  std::string path(1023, 'a');
  EXPECT_EQ(soc_video_omx_socdec_set_filepath(path.c_str()), 1023);
  EXPECT_EQ(std::string(ctx_->path), path);
  path += 'b';
  EXPECT_EQ(soc_video_omx_socdec_set_filepath(path.c_str()), -1);
  EXPECT_EQ(strlen(ctx_->path), 1023u);
}

TEST_F(SocVideoEngine, CurrentTimeFromTheRenderersReadings) {
  struct {
    uint32_t start;
    std::vector<uint32_t> readings, current;
  } const cases[] = {
      {0, {0, 0, 40, 80}, {0, 0, 0, 40}},
      {0, {40, 80, 0}, {0, 40, 0}},             // a seek back before the first reading never wraps
      {5000, {0, 5040, 5080, 10}, {5000, 5000, 5040, 5000}},  // times count from the start
  };
  for (const auto& c : cases) {
    ctx_->first_media_time = -1;
    ctx_->current_time = c.start;
    ctx_->start_time = c.start;
    for (size_t i = 0; i < c.readings.size(); ++i)
      EXPECT_EQ(soc_video_omx_current_from_reading(ctx_, c.readings[i]), c.current[i]) << c.start << " " << i;
  }
}

TEST_F(SocVideoEngine, CommandWaitsEndOnCompletionErrorOrTimeOut) {
  // A completion that comes before the wait is kept.
  ctx_->in_flight[SOC_SLOT_RENDERER] = 1;
  soc_video_omx_event_common(ctx_, SOC_SLOT_RENDERER, OMX_EventCmdComplete, OMX_CommandStateSet, OMX_StateIdle);
  EXPECT_EQ(soc_video_omx_wait(SOC_SLOT_RENDERER), OMX_ErrorNone);
  // A failed command reports its error instead of completing: the waiter takes it.
  ctx_->in_flight[SOC_SLOT_RENDERER] = 1;
  soc_video_omx_event_common(ctx_, SOC_SLOT_RENDERER, OMX_EventError, OMX_ErrorHardware, 0);
  EXPECT_EQ(soc_video_omx_wait(SOC_SLOT_RENDERER), OMX_ErrorHardware);
  // An error while nothing is in flight posts nothing; a component that never answers ends the
  // wait at the bound.
  soc_video_omx_event_common(ctx_, SOC_SLOT_SINK, OMX_EventError, OMX_ErrorHardware, 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(soc_video_omx_wait(SOC_SLOT_SINK), OMX_ErrorTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(SOC_VIDEO_WAIT_SECONDS - 1));
}

// A component record that only counts its life.
std::atomic<int> g_stub_live{0};
OMX_ERRORTYPE stub_callbacks(OMX_HANDLETYPE, OMX_CALLBACKTYPE*, OMX_PTR) { return OMX_ErrorNone; }
OMX_ERRORTYPE stub_deinit(OMX_HANDLETYPE) {
  --g_stub_live;
  return OMX_ErrorNone;
}
OMX_ERRORTYPE stub_init(OMX_COMPONENTTYPE* c) {
  c->SetCallbacks = stub_callbacks;
  c->ComponentDeInit = stub_deinit;
  ++g_stub_live;
  return OMX_ErrorNone;
}
OMX_ERRORTYPE refuse_init(OMX_COMPONENTTYPE*) { return OMX_ErrorComponentNotFound; }

TEST_F(SocVideoEngine, FailedCreationGivesEverythingBack) {
  // Creation order: video decoder, audio decoder, demuxer, clock, renderer, ALSA sink.
  const ComponentListEntry table[] = {
      {1, "OMX.soc.video_decoder.cdk", stub_init},
      {2, "OMX.soc.audio_decoder.cdk", stub_init},
      {0, "OMX.soc.demuxer.cdk", stub_init},
      {6, "OMX.soc.clocksrc", ComponentList[6].init},
      {4, "OMX.soc.fbdev.fbdev_sink", ComponentList[4].init},
      {5, "OMX.soc.alsa.alsasink", refuse_init},
      {-1, "", nullptr},
  };
  g_soc_video_component_table = table;
  std::string path = soc_test_media("h264_aac.mp4");
  ASSERT_FALSE(path.empty());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((uint32_t)soc_video_omx_socdec_open(path.c_str(), 0), SOC_VIDEO_ERROR_COMPONENTS);
    EXPECT_EQ(g_stub_live.load(), 0);
    EXPECT_EQ(nofbdev_sinkInstance.load(), 0);
    EXPECT_EQ(ctx_->app_state, 0);
    EXPECT_EQ(ctx_->graph_state, 0);
    EXPECT_EQ(ctx_->clock, nullptr);
  }
  // The clock, one instance per process, was given back: a new one can be made.
  OMX_HANDLETYPE clock = nullptr;
  OMX_CALLBACKTYPE none{};
  ASSERT_EQ(soc_video_omx_socdec_gethandle(&clock, "OMX.soc.clocksrc", nullptr, &none), OMX_ErrorNone);
  soc_video_omx_socdec_freehandle(clock);
  // The container and the kit were given back too: the file opens on the server's own table.
  g_soc_video_component_table = ComponentList;
  EXPECT_EQ(soc_video_omx_socdec_open(path.c_str(), 0), 0);
  EXPECT_EQ(ctx_->app_state, SOC_APP_OPENED);
  EXPECT_EQ(soc_video_omx_socdec_close(), 0);
  EXPECT_EQ(ctx_->app_state, SOC_APP_CLOSED);
}

}  // namespace
