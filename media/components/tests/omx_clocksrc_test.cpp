// The media clock with three client stubs tunnelled to its ports: start, frame-time requests,
// trick play, speed changes and the waits that must end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "omx/omx_base_port_kinds.h"
#include "omx_audio_test_support.h"
#include "omx_clock_client_stub.h"
#include "components/omx_clocksrc_component.h"
#include "omx_test_fixtures.h"
#include "omx/omx_vendor.h"

namespace {

const ComponentListEntry conComponents[] = {
    {0, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {1, "OMX.test.clockclient", clock_client_stub_Init},
    {-1, "", nullptr},
};

using ms = std::chrono::milliseconds;

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A sleep may run late on a loaded machine, never early.
::testing::AssertionResult slept(double took_ms, double expected_ms) {
  if (took_ms > expected_ms - 5 && took_ms < expected_ms + 100) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "took " << took_ms << " ms, expected " << expected_ms;
}

class ClockTest : public ::testing::Test {
 protected:
  OmxEventRecorder rec;
  OmxTestComponent clock{conComponents, "OMX.soc.clocksrc", &rec};
  std::unique_ptr<OmxTestComponent> client[3];
  bool running = false;

  // Tunnels the given clock ports to client stubs, disables the others, and runs the graph.
  void run(std::initializer_list<OMX_U32> ports) {
    ASSERT_EQ(clock.init_result(), OMX_ErrorNone);
    for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) {
      if (std::find(ports.begin(), ports.end(), i) == ports.end()) {
        ASSERT_EQ(clock->SendCommand(clock, OMX_CommandPortDisable, i, nullptr), OMX_ErrorNone);
        ASSERT_TRUE(rec.wait_for(clock, OMX_EventCmdComplete, OMX_CommandPortDisable, i));
        continue;
      }
      client[i] = std::make_unique<OmxTestComponent>(conComponents, "OMX.test.clockclient", &rec);
      ASSERT_EQ(OMX_SetupTunnel(clock, i, *client[i], 0), OMX_ErrorNone);
    }
    for_all([](OMX_HANDLETYPE c) { return send_state(c, OMX_StateIdle); });
    wait_all(OMX_StateIdle);
    for_all([](OMX_HANDLETYPE c) { return send_state(c, OMX_StateExecuting); });
    wait_all(OMX_StateExecuting);
    running = true;
  }

  void TearDown() override {
    if (!running) return;
    for_all([](OMX_HANDLETYPE c) { return send_state(c, OMX_StateIdle); });
    wait_all(OMX_StateIdle);
    for_all([](OMX_HANDLETYPE c) { return send_state(c, OMX_StateLoaded); });
    wait_all(OMX_StateLoaded);
  }

  static OMX_ERRORTYPE send_state(OMX_HANDLETYPE c, OMX_STATETYPE s) {
    return static_cast<OMX_COMPONENTTYPE*>(c)->SendCommand(c, OMX_CommandStateSet, s, nullptr);
  }
  // Clients first: they wait for the clock's buffers, which the clock hands them.
  template <typename F>
  void for_all(F f) {
    for (auto& c : client) {
      if (c) {
        ASSERT_EQ(f(*c), OMX_ErrorNone);
      }
    }
    ASSERT_EQ(f(clock), OMX_ErrorNone);
  }
  void wait_all(OMX_STATETYPE s) {
    for (auto& c : client) {
      if (c) {
        ASSERT_TRUE(rec.wait_state(*c, s));
      }
    }
    ASSERT_TRUE(rec.wait_state(clock, s));
  }

  OMX_ERRORTYPE set(OMX_U32 index, void* config) { return clock->SetConfig(clock, OMX_INDEXTYPE(index), config); }

  OMX_ERRORTYPE wait_for_start_times(OMX_U32 mask) {
    OMX_TIME_CONFIG_CLOCKSTATETYPE s{};
    setHeader(&s, sizeof s);
    s.eState = OMX_TIME_ClockStateWaitingForStartTime;
    s.nWaitMask = mask;
    return set(OMX_IndexConfigTimeClockState, &s);
  }
  OMX_ERRORTYPE set_time(OMX_U32 index, OMX_U32 port, OMX_TICKS t) {
    OMX_TIME_CONFIG_TIMESTAMPTYPE ts{};
    setHeader(&ts, sizeof ts);
    ts.nPortIndex = port;
    ts.nTimestamp = t;
    return set(index, &ts);
  }
  OMX_ERRORTYPE request(OMX_U32 index, OMX_U32 port, OMX_TICKS t) {
    OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE r{};
    setHeader(&r, sizeof r);
    r.nPortIndex = port;
    r.nMediaTimestamp = t;
    return set(index, &r);
  }
  OMX_ERRORTYPE request_at_speed(OMX_TICKS t, float speed) {
    OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE r{};
    setHeader(&r, sizeof r);
    r.nMediaTimestamp = t;
    r.fPlaySpeed = speed;
    return set(OMX_IndexVendorConfigClockSyncWithSpeed, &r);
  }
  OMX_ERRORTYPE set_scale(OMX_S32 q16) {
    OMX_TIME_CONFIG_SCALETYPE s{};
    setHeader(&s, sizeof s);
    s.xScale = q16;
    return set(OMX_IndexConfigTimeScale, &s);
  }
  // Starts the clock on the video client alone at media time t.
  void start_on_video(OMX_TICKS t) {
    ASSERT_EQ(wait_for_start_times(0x1), OMX_ErrorNone);
    ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 0, t), OMX_ErrorNone);
  }
  // An update stays pending on the clock while the client still holds the port's buffer
  // (a busy machine); it goes out when the buffer is back.
  bool pending_on_clock(OMX_U32 port) {
    auto* p = static_cast<omx_clocksrc_component_Private*>(omx_base_private(clock.get()));
    pthread_mutex_lock(&p->updateMutex);
    OMX_U32 type = reinterpret_cast<base_clock_port_Record*>(p->ports[port])->mediaTime.eUpdateType;
    pthread_mutex_unlock(&p->updateMutex);
    return type != CLOCKSRC_NO_UPDATE;
  }
  // Nothing pending and the port's one buffer back on the clock: the client records an update
  // before it returns the buffer, so every update sent to it is recorded.
  bool settled(OMX_U32 port) {
    auto* p = static_cast<omx_clocksrc_component_Private*>(omx_base_private(clock.get()));
    return !pending_on_clock(port) && omx_tsem_count(p->ports[port]->queueSem) > 0;
  }
  void wait_settled(OMX_U32 port) {
    auto t0 = std::chrono::steady_clock::now();
    while (!settled(port) && ms_since(t0) < 2000) std::this_thread::sleep_for(ms(1));
    EXPECT_TRUE(settled(port)) << port;
  }
  size_t updates(OMX_U32 port) {
    wait_settled(port);
    return clock_client_updates(*client[port]).size();
  }
  OMX_TIME_MEDIATIMETYPE last(OMX_U32 port) {
    wait_settled(port);
    auto all = clock_client_updates(*client[port]);
    EXPECT_FALSE(all.empty()) << port;
    return all.empty() ? OMX_TIME_MEDIATIMETYPE{} : all.back().time;
  }
};

TEST_F(ClockTest, StartsWhenTheLastAwaitedClientReports) {
  run({0, 1, 2});
  ASSERT_EQ(wait_for_start_times(0x3), OMX_ErrorNone);
  EXPECT_EQ(wait_for_start_times(0x3), OMX_ErrorSameState);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 0, 5000000), OMX_ErrorNone);
  OMX_TIME_CONFIG_CLOCKSTATETYPE state{};
  clock->GetConfig(clock, OMX_IndexConfigTimeClockState, &state);
  EXPECT_EQ(state.eState, OMX_TIME_ClockStateWaitingForStartTime);
  EXPECT_EQ(updates(0) + updates(1) + updates(2), 0u);

  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 1, 4800000), OMX_ErrorNone);
  clock->GetConfig(clock, OMX_IndexConfigTimeClockState, &state);
  EXPECT_EQ(state.eState, OMX_TIME_ClockStateRunning);
  EXPECT_EQ(state.nStartTime, 4800000);
  OMX_U32 started = 0;
  clock->GetConfig(clock, OMX_IndexVendorConfigClockStarted, &started);
  EXPECT_EQ(started, 1u);
  for (OMX_U32 port = 0; port < 3; ++port) {
    ASSERT_EQ(updates(port), 1u) << port;
    EXPECT_EQ(last(port).eUpdateType, OMX_TIME_UpdateClockStateChanged);
    EXPECT_EQ(last(port).eState, OMX_TIME_ClockStateRunning);
  }
  EXPECT_EQ(wait_for_start_times(0x3), OMX_ErrorIncorrectStateTransition);
}

TEST_F(ClockTest, WithoutAudioTheVideoClientAloneStartsIt) {
  run({0, 2});
  OMX_U32 yes = 1;
  ASSERT_EQ(set(OMX_IndexVendorConfigNoAudio, &yes), OMX_ErrorNone);
  ASSERT_EQ(wait_for_start_times(0x1), OMX_ErrorNone);
  EXPECT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 1, 0), OMX_ErrorBadParameter);  // disabled
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 0, 1000), OMX_ErrorNone);
  EXPECT_EQ(updates(0), 1u);
  EXPECT_EQ(updates(2), 1u);
  // Running and Stopped reach the enabled ports only, and the pass is not held by port 1.
  OMX_TIME_CONFIG_CLOCKSTATETYPE stop{};
  setHeader(&stop, sizeof stop);
  stop.eState = OMX_TIME_ClockStateStopped;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(set(OMX_IndexConfigTimeClockState, &stop), OMX_ErrorNone);
  EXPECT_LT(ms_since(t0), 80);
  EXPECT_EQ(last(2).eState, OMX_TIME_ClockStateStopped);
}

TEST_F(ClockTest, VideoRequestSleepsUntilFiftyMsBeforeItsFrame) {
  run({0});
  start_on_video(0);
  struct {
    int64_t early_us;
    double sleep_ms;
    OMX_TICKS offset;
  } const cases[] = {
      {120000, 70, 50000},
      {30000, 0, 30000},
      {-10000, 0, OMX_CLOCK_LATE_OFFSET},
  };
  for (const auto& c : cases) {
    int64_t reference = clocksrc_now_us();
    ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 0, 10000000), OMX_ErrorNone);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(request(OMX_IndexVendorConfigClockSyncRequest, 0, 10000000 + c.early_us), OMX_ErrorNone);
    EXPECT_TRUE(slept(ms_since(t0), c.sleep_ms)) << c.early_us;
    OMX_TIME_MEDIATIMETYPE u = last(0);
    EXPECT_EQ(u.eUpdateType, OMX_TIME_UpdateRequestFulfillment);
    EXPECT_EQ(u.nMediaTimestamp, 10000000 + c.early_us);
    if (c.offset == OMX_CLOCK_LATE_OFFSET) {
      EXPECT_EQ(u.nOffset, OMX_CLOCK_LATE_OFFSET);
    } else {
      // The answer's wall time is when the frame is due, however long the request took.
      EXPECT_LE(u.nOffset, c.offset) << c.early_us;
      EXPECT_GT(u.nOffset, c.offset - 15000) << c.early_us;
      EXPECT_NEAR(double(u.nWallTimeAtMediaTime - reference), double(c.early_us), 20000) << c.early_us;
    }
  }
}

TEST_F(ClockTest, LongVideoWaitRunsInStepsThatBreakSleepCuts) {
  run({0});
  start_on_video(0);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 0, 0), OMX_ErrorNone);
  std::thread breaker([&] {
    std::this_thread::sleep_for(ms(150));
    ASSERT_EQ(set(OMX_IndexVendorConfigClockBreakSleep, this), OMX_ErrorNone);
  });
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(request(OMX_IndexVendorConfigClockSyncRequest, 0, 500000), OMX_ErrorNone);
  // 450 ms asked: the step running at the break ends at 200 ms, then the 50 ms remainder.
  EXPECT_TRUE(slept(ms_since(t0), 250));
  breaker.join();
  EXPECT_EQ(last(0).nOffset, 50000);
}

TEST_F(ClockTest, TrickPlayFramesAreSpacedBySpeed) {
  run({0});
  start_on_video(0);
  struct {
    float speed;
    double sleep_ms;
  } const cases[] = {{3.0f, 0}, {4.0f, 300}, {3.0f, 300}, {-8.0f, 150}, {0.0f, 150}};
  for (const auto& c : cases) {
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(request_at_speed(1000, c.speed), OMX_ErrorNone);
    EXPECT_TRUE(slept(ms_since(t0), c.sleep_ms)) << c.speed;
    EXPECT_EQ(last(0).nOffset, 1);
  }
  OMX_U32 fixed = 40;
  ASSERT_EQ(set(OMX_IndexVendorConfigDispFrameTime, &fixed), OMX_ErrorNone);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(request_at_speed(1000, 16.0f), OMX_ErrorNone);
  EXPECT_TRUE(slept(ms_since(t0), 40));
}

TEST_F(ClockTest, FrameAtNormalSpeedShortlyDueAnswersWithItsWait) {
  run({0});
  start_on_video(0);
  ASSERT_EQ(request_at_speed(0, 1.0f), OMX_ErrorNone);  // sets the last frame speed
  int64_t reference = clocksrc_now_us();
  ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 0, 0), OMX_ErrorNone);
  ASSERT_EQ(request_at_speed(30000, 1.0f), OMX_ErrorNone);
  EXPECT_EQ(last(0).nOffset, 1);
  EXPECT_NEAR(double(last(0).nWallTimeAtMediaTime - reference), 30000, 20000);
}

TEST_F(ClockTest, AudioRequestIsNeverSleptAndAnswersAtMostFiftyMs) {
  run({1});
  ASSERT_EQ(wait_for_start_times(0x2), OMX_ErrorNone);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 1, 0), OMX_ErrorNone);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentAudioReference, 1, 0), OMX_ErrorNone);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(request(OMX_IndexConfigTimeMediaTimeRequest, 1, 400000), OMX_ErrorNone);
  EXPECT_LT(ms_since(t0), 60);
  EXPECT_EQ(last(1).nOffset, 50000);
  ASSERT_EQ(request(OMX_IndexConfigTimeMediaTimeRequest, 1, -100000), OMX_ErrorNone);
  EXPECT_EQ(last(1).nOffset, OMX_CLOCK_LATE_OFFSET);
}

TEST_F(ClockTest, NoRequestWaitsWithoutEnd) {
  run({0, 1});
  ASSERT_EQ(wait_for_start_times(0x3), OMX_ErrorNone);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 0, 0), OMX_ErrorNone);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 1, 0), OMX_ErrorNone);
  size_t audio_updates = updates(1);

  // Below normal speed the audio gets no answer; the request returns at once.
  ASSERT_EQ(set_scale(0x8000), OMX_ErrorNone);
  audio_updates = updates(1);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(request(OMX_IndexConfigTimeMediaTimeRequest, 1, 5000000), OMX_ErrorNone);
  EXPECT_LT(ms_since(t0), 60);
  EXPECT_EQ(updates(1), audio_updates);
  ASSERT_EQ(set_scale(0x10000), OMX_ErrorNone);

  // A client that keeps its one buffer holds its own update back, not the requester.
  size_t video_updates = updates(0);
  clock_client_state_of(*client[0])->holdMs = 400;
  ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 0, 0), OMX_ErrorNone);
  ASSERT_EQ(request(OMX_IndexVendorConfigClockSyncRequest, 0, 20000), OMX_ErrorNone);
  ASSERT_TRUE(clock_client_wait(*client[0], ++video_updates));  // the client keeps this buffer
  t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(request(OMX_IndexVendorConfigClockSyncRequest, 0, 40000), OMX_ErrorNone);
  EXPECT_LT(ms_since(t0), 200);
  EXPECT_TRUE(pending_on_clock(0));
  EXPECT_EQ(clock_client_updates(*client[0]).size(), video_updates);
  clock_client_state_of(*client[0])->holdMs = 0;
  // The held-back update goes out once the buffer is back, without another request.
  EXPECT_TRUE(clock_client_wait(*client[0], video_updates + 1));
  EXPECT_EQ(last(0).nMediaTimestamp, 40000);
  ASSERT_EQ(request(OMX_IndexVendorConfigClockSyncRequest, 0, -60000000), OMX_ErrorNone);
  EXPECT_EQ(last(0).nMediaTimestamp, -60000000);
}

TEST_F(ClockTest, PortsAboveTwoAreRefusedAndTheClockStaysUsable) {
  run({0});
  ASSERT_EQ(wait_for_start_times(0x1), OMX_ErrorNone);
  EXPECT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 3, 0), OMX_ErrorBadPortIndex);
  EXPECT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 3, 0), OMX_ErrorBadPortIndex);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 0, 0), OMX_ErrorNone);  // mutexes free
  EXPECT_EQ(request(OMX_IndexVendorConfigClockSyncRequest, 3, 0), OMX_ErrorBadPortIndex);
  OMX_U32 x = 0;
  EXPECT_EQ(set(0x7F0000FF, &x), OMX_ErrorBadParameter);
  EXPECT_EQ(clock->GetConfig(clock, OMX_INDEXTYPE(0x7F0000FF), &x), OMX_ErrorBadParameter);
}

TEST_F(ClockTest, SpeedChangesReanchorAndReachTheirPorts) {
  run({0, 1, 2});
  ASSERT_EQ(wait_for_start_times(0x3), OMX_ErrorNone);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 0, 0), OMX_ErrorNone);
  ASSERT_EQ(set_time(OMX_IndexConfigTimeClientStartTime, 1, 0), OMX_ErrorNone);

  ASSERT_EQ(set_scale(0x20000), OMX_ErrorNone);  // from 1.0: every port hears of it
  for (OMX_U32 port = 0; port < 3; ++port) {
    EXPECT_EQ(last(port).eUpdateType, OMX_TIME_UpdateScaleChanged) << port;
    EXPECT_EQ(last(port).xScale, 0x20000) << port;
  }
  OMX_U32 frame_ms = 0;
  clock->GetConfig(clock, OMX_IndexVendorConfigDispFrameTime, &frame_ms);
  EXPECT_EQ(frame_ms, 600u);

  size_t video_updates = updates(0);
  ASSERT_EQ(set_scale(0), OMX_ErrorNone);  // from 2.0: the demuxer alone
  EXPECT_EQ(updates(0), video_updates);
  EXPECT_EQ(last(2).xScale, 0);
  OMX_TICKS paused_at = last(2).nMediaTimestamp;

  std::this_thread::sleep_for(ms(50));
  ASSERT_EQ(set_scale(0x10000), OMX_ErrorNone);  // from pause: the media time stood still
  EXPECT_EQ(last(0).eUpdateType, OMX_TIME_UpdateScaleChanged);
  EXPECT_EQ(last(2).nMediaTimestamp, paused_at);
}

// A seek back: the clock is re-anchored at the target (by the audio, or by the video alone),
// and a frame from before the seek, far ahead of it, is answered at once (both request kinds).
// The first frame near the clock ends the check; a frame under way before the re-anchor is
// judged as ever.
TEST_F(ClockTest, FrameFromBeforeASeekBackIsNeverWaitedFor) {
  struct {
    OMX_U32 reference;
    bool at_speed;
  } const cases[] = {{1, false}, {1, true}, {0, false}, {0, true}};
  run({0, 1});
  start_on_video(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reference port " << c.reference << " at speed " << c.at_speed);
    auto ask = [&](OMX_TICKS t) {
      auto t0 = std::chrono::steady_clock::now();
      EXPECT_EQ(c.at_speed ? request_at_speed(t, 1.0f) : request(OMX_IndexVendorConfigClockSyncRequest, 0, t),
                OMX_ErrorNone);
      return ms_since(t0);
    };
    ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 0, 30000000), OMX_ErrorNone);
    OMX_U32 zero = 0;
    ASSERT_EQ(set(OMX_IndexVendorConfigClockResetStartTime, &zero), OMX_ErrorNone);  // the seek
    EXPECT_TRUE(slept(ask(30100000), 50));  // under way before the re-anchor: as ever
    const OMX_U32 index =
        c.reference == 1 ? OMX_IndexConfigTimeCurrentAudioReference : OMX_IndexConfigTimeCurrentVideoReference;
    ASSERT_EQ(set_time(index, c.reference, 5000000), OMX_ErrorNone);
    EXPECT_LT(ask(30140000), 30.0);  // from before the seek
    EXPECT_LT(ask(30180000), 30.0);
    EXPECT_TRUE(slept(ask(5120000), 70));  // the new segment: paced, and the check ends
    ASSERT_EQ(set_time(OMX_IndexConfigTimeCurrentVideoReference, 0, 8000000), OMX_ErrorNone);
    EXPECT_TRUE(slept(ask(8650000), 600));  // no seek: a long wait is waited
  }
}

TEST(ClockAlone, RequestsReturnWithoutABufferThread) {
  OmxEventRecorder rec;
  OmxTestComponent clock(conComponents, "OMX.soc.clocksrc", &rec);
  ASSERT_EQ(clock.init_result(), OMX_ErrorNone);
  OMX_TIME_CONFIG_TIMESTAMPTYPE t{};
  setHeader(&t, sizeof t);
  ASSERT_EQ(clock->SetConfig(clock, OMX_IndexConfigTimeClientStartTime, &t), OMX_ErrorNone);  // mask 0xFF
  OMX_TIME_CONFIG_CLOCKSTATETYPE run{};
  setHeader(&run, sizeof run);
  run.eState = OMX_TIME_ClockStateRunning;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(clock->SetConfig(clock, OMX_IndexConfigTimeClockState, &run), OMX_ErrorNone);
  EXPECT_LT(ms_since(t0), 60);
  OMX_TIME_CONFIG_TIMESTAMPTYPE wall{};
  ASSERT_EQ(clock->GetConfig(clock, OMX_IndexConfigTimeCurrentWallTime, &wall), OMX_ErrorNone);
  EXPECT_NEAR(double(wall.nTimestamp), double(clocksrc_now_us()), 20000);
}

TEST(ClockAlone, OneInstanceAtATimeAndANewOneAfterIt) {
  omx_test_expect_one_instance(conComponents, "OMX.soc.clocksrc");
}

}  // namespace
