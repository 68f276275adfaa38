// Gathered wake-ups: plain headers are held back until the port's number is queued; a header
// with flags, a post for another port, the deadline or a non-Executing state wake at once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "omx/omx_base_wake.h"

namespace {

struct WakeBench {
  tsem_t bufferSem{};
  tsem_t queueSem[2]{};
  omx_base_component_Private priv{};
  base_port_Record port[2]{};
  OMX_BUFFERHEADERTYPE plain{}, flagged{};

  WakeBench() {
    tsem_init(&bufferSem, 0);
    priv.bufferSem = &bufferSem;
    priv.state = OMX_StateExecuting;
    for (int i = 0; i < 2; i++) {
      tsem_init(&queueSem[i], 0);
      port[i].queueSem = &queueSem[i];
      port[i].portDef.nBufferCountActual = 4;
    }
    port[0].nGatherWake = 3;
    flagged.nFlags = OMX_BUFFERFLAG_EOS;
  }
  ~WakeBench() {
    tsem_deinit(&bufferSem);
    for (tsem_t& q : queueSem) tsem_deinit(&q);
  }
  // A header arrives on port i, as the port's send function queues it.
  void post(int i, const OMX_BUFFERHEADERTYPE& h) {
    tsem_up(&queueSem[i]);
    omx_wake_posted(&priv, &port[i], &h);
  }
  bool sleeping_gathered() {
    pthread_mutex_lock(&bufferSem.mutex);
    bool on = priv.gatherPort == &port[0];
    pthread_mutex_unlock(&bufferSem.mutex);
    return on;
  }
  // The loop's sleep for port 0, on a thread of its own; with gathered, once it is registered.
  std::thread sleep(bool gathered = true) {
    std::thread loop([this] { omx_wake_sleep(&priv, &port[0]); });
    while (gathered && !sleeping_gathered()) std::this_thread::yield();
    return loop;
  }
};

TEST(GatheredWake, PlainHeadersWakeTheLoopOnlyWhenTheWantedNumberIsQueued) {
  WakeBench b;
  std::thread loop = b.sleep();
  b.post(0, b.plain);
  b.post(0, b.plain);
  pthread_mutex_lock(&b.bufferSem.mutex);
  EXPECT_EQ(b.bufferSem.count, 0u);
  EXPECT_EQ(b.priv.gatherDeferred, 2u);
  pthread_mutex_unlock(&b.bufferSem.mutex);
  b.post(0, b.plain);
  loop.join();
  // Three posts, one taken by the wake-up: the loop finds two more when it looks again.
  EXPECT_EQ(omx_tsem_count(&b.bufferSem), 2u);
  EXPECT_EQ(b.priv.gatherDeferred, 0u);
  EXPECT_EQ(b.priv.gatherPort, nullptr);
}

TEST(GatheredWake, FlagsAnotherPortOrTheDeadlineWakeAtOnce) {
  struct Case {
    const char* what;
    int port;
    bool flagged;
  };
  for (const Case& c : {Case{"a header with flags", 0, true}, Case{"a header for another port", 1, false}}) {
    WakeBench b;
    std::thread loop = b.sleep();
    b.post(0, b.plain);
    b.post(c.port, c.flagged ? b.flagged : b.plain);
    loop.join();
    EXPECT_EQ(omx_tsem_count(&b.bufferSem), 1u) << c.what;  // both posts counted, one taken
  }
  WakeBench b;
  auto start = std::chrono::steady_clock::now();
  std::thread loop = b.sleep();
  b.post(0, b.plain);
  loop.join();  // the one held-back header is taken at the deadline
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(OMX_WAKE_GATHER_MS));
  EXPECT_EQ(omx_tsem_count(&b.bufferSem), 0u);
}

TEST(GatheredWake, OutsideExecutingEveryPostWakes) {
  WakeBench b;
  b.priv.state = OMX_StatePause;
  std::thread loop = b.sleep(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(b.sleeping_gathered());
  b.post(0, b.plain);
  loop.join();
  EXPECT_EQ(omx_tsem_count(&b.bufferSem), 0u);
}

}  // namespace
