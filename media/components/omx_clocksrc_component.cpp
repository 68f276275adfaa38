// The media clock: configuration entry points, requests and updates. The buffer thread that
// delivers the updates is in omx_clocksrc_loop.cpp.
#include "components/omx_clocksrc_component.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <cstdio>
#include <cstring>
#include <new>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "components/omx_component_instance.h"
#include "omx/omx_component_util.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

// Media time is kept as a pair, mediaBase and wallBase, and the current position is the first plus
// the time passed since the second. Clients reach it through SetConfig, where a handler works out
// how early or late a frame is, may sleep off most of the wait, and writes an answer into the
// port's single pending record. That record is then delivered in the caller's thread or by a pass
// of the buffer thread, and BufferMgmtCallback copies it into the client's buffer. Audio requests
// run under requestMutex and video requests under syncMutex, state and scale changes take both,
// and updateMutex guards the pending records.
std::atomic<int> g_noClocksrcInstance{0};

// The largest tick value, so the first real start time compares as smaller and replaces it.
constexpr OMX_TICKS conNoStartTime = 0x7FFFFFFFFFFFFFFF;

constexpr auto clock_of = omx_component_private<omx_clocksrc_component_Private>;
constexpr omx_component_ports conClockPorts = {0, CLOCKSRC_PORTS - 1};

// The cast holds because the constructor builds these ports with base_clock_port_Constructor. The
// index is not checked here, so callers must have done it.
base_clock_port_Record* clock_port(omx_clocksrc_component_Private* p, OMX_U32 i) {
  return reinterpret_cast<base_clock_port_Record*>(p->ports[i]);
}

// xScale is a 16.16 fixed-point number: 0x10000 is speed 1, 0x20000 is speed 2 and 0x8000 is half
// speed.
float clock_speed(const omx_clocksrc_component_Private* p) { return convert_Q16_Float(p->scale.xScale); }

// Shuts out audio and video requests together while state, scale or start times change. The order
// is requestMutex, then syncMutex; taking them the other way round elsewhere could deadlock. A
// request holds its mutex while it sleeps, so a change made meanwhile waits for that sleep to end.
struct lock_guard2 {
  omx_clocksrc_component_Private* p;
  explicit lock_guard2(omx_clocksrc_component_Private* c) : p(c) {
    pthread_mutex_lock(&p->requestMutex);
    pthread_mutex_lock(&p->syncMutex);
  }
  ~lock_guard2() {
    pthread_mutex_unlock(&p->syncMutex);
    pthread_mutex_unlock(&p->requestMutex);
  }
};

struct mutex_guard {
  pthread_mutex_t* m;
  explicit mutex_guard(pthread_mutex_t* mutex) : m(mutex) { pthread_mutex_lock(m); }
  ~mutex_guard() { pthread_mutex_unlock(m); }
};

// One pending update on a port; fields not named keep what the port's record held.
struct clock_update {
  OMX_TIME_UPDATETYPE type;
  // Separate flags are needed because 0 is a valid media time, offset and scale, so the value
  // alone cannot say whether it was given.
  bool set_state = false;
  OMX_TIME_CLOCKSTATE state = OMX_TIME_ClockStateRunning;
  bool set_media = false;
  OMX_TICKS media = 0;
  bool set_wall = false;
  OMX_TICKS wall = 0;
  bool set_offset = false;
  OMX_TICKS offset = 0;
  bool set_scale = false;
  OMX_S32 xScale = 0;
};

// There is one slot per port, so an update posted before the last one was picked up replaces its
// type and merges with its fields. The mutex keeps BufferMgmtCallback from copying a half-written
// record.
void post_update(omx_clocksrc_component_Private* p, OMX_U32 port, const clock_update& u) {
  mutex_guard g(&p->updateMutex);
  OMX_TIME_MEDIATIMETYPE& m = clock_port(p, port)->mediaTime;
  m.eUpdateType = u.type;
  if (u.set_state) m.eState = u.state;
  if (u.set_media) m.nMediaTimestamp = u.media;
  if (u.set_wall) m.nWallTimeAtMediaTime = u.wall;
  if (u.set_offset) m.nOffset = u.offset;
  if (u.set_scale) m.xScale = u.xScale;
}

clock_update state_update(OMX_TIME_CLOCKSTATE state, OMX_S32 xScale) {
  clock_update u{OMX_TIME_UpdateClockStateChanged};
  u.set_state = true;
  u.state = state;
  u.set_scale = true;
  u.xScale = xScale;
  return u;
}

// The answer to a request. The offset tells the client what to do with the frame: the callers pass
// 1 for a frame to show now, OMX_CLOCK_LATE_OFFSET for one that is too late, or the remaining
// wait. Wall time and scale keep their former values.
clock_update fulfilment(OMX_TICKS media, OMX_TICKS offset) {
  clock_update u{OMX_TIME_UpdateRequestFulfillment};
  u.set_media = true;
  u.media = media;
  u.set_offset = true;
  u.offset = offset;
  return u;
}

clock_update timed_fulfilment(OMX_TICKS media, OMX_TICKS offset, OMX_TICKS wall, OMX_S32 xScale) {
  clock_update u = fulfilment(media, offset);
  u.set_wall = true;
  u.wall = wall;
  u.set_scale = true;
  u.xScale = xScale;
  return u;
}

// An update for every enabled port (a disabled one has no client to take it); the audio
// client is skipped when the stream has no audio and skip_audio is asked.
void post_to_enabled(omx_clocksrc_component_Private* p, const clock_update& u, bool skip_audio) {
  for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) {
    if (!base_port_enabled(p->ports[i])) continue;
    if (skip_audio && i == CLOCKSRC_AUDIO_PORT && p->noAudio) continue;
    post_update(p, i, u);
  }
}

// The buffer thread is created in Loaded to Idle but may not have run yet: a request made
// then still waits for its pass.
bool buffer_thread_alive(const omx_clocksrc_component_Private* p) {
  return p->passThreadRunning || p->bBufferThreadAlive;
}

// Hands the pending updates to the buffer thread and waits for one pass that began after
// this call; without a buffer thread it returns at once (the update stays pending).
void deliver(omx_clocksrc_component_Private* p) {
  pthread_mutex_lock(&p->passMutex);
  if (!buffer_thread_alive(p)) {
    pthread_mutex_unlock(&p->passMutex);
    return;
  }
  // A pass already under way may have looked at the port before the update was written, so its end
  // does not count. With passBegun at 7, the wait lasts until passEnded reaches 8.
  uint64_t ticket = p->passBegun;
  pthread_mutex_unlock(&p->passMutex);
  tsem_up(p->eventSem);
  pthread_mutex_lock(&p->passMutex);
  // Callers hold requestMutex, syncMutex or both while they wait here, so a pass must not need
  // either of them to finish. The thread is checked again on each turn, so its exit releases the
  // waiter.
  while (buffer_thread_alive(p) && p->passEnded <= ticket) {
    // The deadline uses the monotonic clock because the constructor sets passCond to that clock;
    // the two must stay the same.
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += 100 * 1000000;
    // Keeps the nanoseconds below one second, as the timed wait requires: 950,000,000 plus
    // 100,000,000 becomes one more second and 50,000,000.
    if (until.tv_nsec >= 1000000000) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000;
    }
    // A flush resets eventSem: a post it swallowed is made again.
    if (pthread_cond_timedwait(&p->passCond, &p->passMutex, &until) == ETIMEDOUT && p->passBegun <= ticket)
      tsem_up(p->eventSem);
  }
  pthread_mutex_unlock(&p->passMutex);
}

// A client's request: its answer goes out in its own thread when it can, else by a pass.
void deliver_to(omx_clocksrc_component_Private* p, OMX_U32 port) {
  if (!omx_clocksrc_deliver_here(p, port)) deliver(p);
}

// The clock took a new reference: after a seek, frames are judged against it from now on.
void segment_anchored(omx_clocksrc_component_Private* p) {
  // The exchange succeeds from SEEKING alone, so a reference arriving in ordinary playback does
  // not start the stale-frame check.
  int seeking = CLOCKSRC_SEGMENT_SEEKING;
  p->segment.compare_exchange_strong(seeking, CLOCKSRC_SEGMENT_ANCHORED);
}

// A video frame difference us ahead of the clock, after a seek: true when it is from before the
// seek and is to be answered at once. The first frame near the re-anchored clock ends the check.
bool segment_stale(omx_clocksrc_component_Private* p, int64_t difference, OMX_TICKS frame) {
  int s = p->segment;
  if (s == CLOCKSRC_SEGMENT_NONE) return false;
  if (difference > CLOCKSRC_SEGMENT_LEAD_US) {
    soc_log_info("[CLOCK] frame %lld from before the seek shown at once\n", (long long)frame);
    return true;
  }
  // While the state is still SEEKING the clock runs on its old reference, and a frame that looks
  // near it proves nothing, so the check goes on.
  if (s == CLOCKSRC_SEGMENT_ANCHORED) p->segment = CLOCKSRC_SEGMENT_NONE;
  return false;
}

// Collects the start times of the clients still in nWaitMask and starts the clock at the earliest.
// With mask 0x3, port 0 giving 2,000,000 leaves 0x2; port 1 giving 1,500,000 clears the mask, and
// media time starts at 1,500,000. Until the mask is empty the call just records the time.
OMX_ERRORTYPE set_client_start_time(omx_clocksrc_component_Private* p, const OMX_TIME_CONFIG_TIMESTAMPTYPE* t) {
  lock_guard2 g(p);
  OMX_U32 port = t->nPortIndex;
  if (port >= CLOCKSRC_PORTS) return OMX_ErrorBadPortIndex;
  if (!base_port_enabled(p->ports[port])) return OMX_ErrorBadParameter;
  clock_port(p, port)->startTime = *t;
  if (p->clockState.nWaitMask != 0) {
    p->clockState.nWaitMask &= ~(1u << port);
    if (t->nTimestamp < p->minStartTime.nTimestamp) {
      p->minStartTime.nTimestamp = t->nTimestamp;
      p->minStartTime.nPortIndex = port;
    }
    if (p->clockState.nWaitMask != 0) return OMX_ErrorNone;
  }
  if (p->clockState.eState == OMX_TIME_ClockStateWaitingForStartTime) {
    p->clockState.eState = OMX_TIME_ClockStateRunning;
    p->clockState.nStartTime = p->minStartTime.nTimestamp;
    // Both bases are set together: from this moment on, the wall time that passes is counted from
    // the earliest start time.
    p->mediaBase = p->minStartTime.nTimestamp;
    p->wallBase = clocksrc_now_us();
    segment_anchored(p);
    post_to_enabled(p, state_update(OMX_TIME_ClockStateRunning, p->scale.xScale), true);
    deliver(p);
    // Set after the delivery, so a client polling for the started flag sees it once the running
    // state has been handed on.
    p->started = 1;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE set_clock_state(omx_clocksrc_component_Private* p, const OMX_TIME_CONFIG_CLOCKSTATETYPE* s) {
  lock_guard2 g(p);
  switch (s->eState) {
    case OMX_TIME_ClockStateRunning:
    case OMX_TIME_ClockStateStopped:
      // The caller's whole record is taken over, including its nWaitMask and start time. The media
      // and wall bases are left alone.
      p->clockState = *s;
      post_to_enabled(p, state_update(s->eState, p->scale.xScale), false);
      deliver(p);
      return OMX_ErrorNone;
    case OMX_TIME_ClockStateWaitingForStartTime:
      if (p->clockState.eState == OMX_TIME_ClockStateRunning) return OMX_ErrorIncorrectStateTransition;
      if (p->clockState.eState == OMX_TIME_ClockStateWaitingForStartTime) return OMX_ErrorSameState;
      // No port is told about the waiting state. The next update comes from set_client_start_time,
      // when the last awaited client has reported.
      p->clockState = *s;
      return OMX_ErrorNone;
    default:
      return OMX_ErrorNone;
  }
}

// Declares that the given media time is current at this moment. After a reference of 5,000,000, a
// request 40 ms later at normal speed is judged against 5,040,000.
OMX_ERRORTYPE set_reference(omx_clocksrc_component_Private* p, const OMX_TIME_CONFIG_TIMESTAMPTYPE* t) {
  if (t->nPortIndex >= CLOCKSRC_PORTS) return OMX_ErrorBadPortIndex;
  clock_port(p, t->nPortIndex)->startTime = *t;
  p->wallBase = clocksrc_now_us();
  p->mediaBase = t->nTimestamp;
  segment_anchored(p);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE audio_request(omx_clocksrc_component_Private* p, const OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE* r) {
  mutex_guard g(&p->requestMutex);
  // Below normal speed, pause included, and while stopped, the request gets no answer, although
  // the call itself succeeds.
  if (OMX_U32(p->scale.xScale) < 0x10000 || p->clockState.eState == OMX_TIME_ClockStateStopped) return OMX_ErrorNone;
  clock_port(p, CLOCKSRC_AUDIO_PORT)->request = *r;
  float speed = clock_speed(p);
  int64_t now = clocksrc_now_us();
  // The request's offset is how far ahead of its media time the client wants the answer, so it
  // moves the target earlier.
  int64_t target = r->nMediaTimestamp - clocksrc_scaled(r->nOffset, speed);
  int64_t current = p->mediaBase + (now - p->wallBase);
  ClocksrcAnswer a = clocksrc_answer(target - current, speed);
  if (a.kind == CLOCKSRC_ANSWER_LATE) {
    post_update(p, CLOCKSRC_AUDIO_PORT, fulfilment(r->nMediaTimestamp, OMX_CLOCK_LATE_OFFSET));
  } else if (a.kind == CLOCKSRC_ANSWER_WAIT) {
    int64_t wait = a.wait_us;
    if (wait > CLOCKSRC_MAX_WAIT_US) {
      // sleepOnce above 1 permits a single sleep for the part beyond the limit and then falls back
      // to 1. Later long waits are answered straight away with the limit as their wait, until the
      // ClockScale setting raises it again.
      if (p->sleepOnce > 1) {
        usleep(useconds_t(wait - CLOCKSRC_MAX_WAIT_US));
        p->sleepOnce = 1;
      }
      // Read again because the sleep has used up time; the wall time in the answer is counted from
      // here.
      now = clocksrc_now_us();
      wait = CLOCKSRC_MAX_WAIT_US;
    }
    post_update(p, CLOCKSRC_AUDIO_PORT, timed_fulfilment(r->nMediaTimestamp, wait, now + wait, p->scale.xScale));
  }
  deliver_to(p, CLOCKSRC_AUDIO_PORT);
  return OMX_ErrorNone;
}

// The sleep of a video frame that is s microseconds too early for the 50 ms answer: one
// piece up to 200 ms, longer ones in steps that a break request cuts short.
bool video_sleep_is_long(int64_t s) { return s > CLOCKSRC_PLAIN_SLEEP_US; }
// The long form watches breakSleep, which SetConfig sets without taking a mutex. It has to be so,
// since the sleeping request holds syncMutex.
void video_sleep(omx_clocksrc_component_Private* p, int64_t s) {
  if (video_sleep_is_long(s))
    breakable_sleep(s, &p->breakSleep);
  else
    usleep(useconds_t(s));
}

OMX_ERRORTYPE video_request(omx_clocksrc_component_Private* p, const OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE* r) {
  mutex_guard g(&p->syncMutex);
  float speed = clock_speed(p);
  if (p->clockState.eState == OMX_TIME_ClockStateStopped || speed == 0.0f) return OMX_ErrorNone;
  OMX_U32 port = r->nPortIndex;
  if (port >= CLOCKSRC_PORTS) return OMX_ErrorBadPortIndex;
  clock_port(p, port)->request = *r;
  int64_t now = clocksrc_now_us();
  int64_t current = p->mediaBase + clocksrc_scaled(now - p->wallBase, speed);
  int64_t target = r->nMediaTimestamp - clocksrc_scaled(r->nOffset, speed);
  int64_t difference = target - current;
  ClocksrcAnswer a = clocksrc_answer(difference, speed);
  // Tested before the ordinary answer: a frame left from before a backward seek lies far ahead of
  // the new clock and would otherwise be waited for.
  if (port == CLOCKSRC_VIDEO_PORT && segment_stale(p, difference, r->nMediaTimestamp)) {
    post_update(p, port, fulfilment(r->nMediaTimestamp, 1));
  } else if (a.kind == CLOCKSRC_ANSWER_LATE) {
    post_update(p, port, fulfilment(r->nMediaTimestamp, OMX_CLOCK_LATE_OFFSET));
  } else if (a.kind == CLOCKSRC_ANSWER_WAIT) {
    int64_t wait = a.wait_us;
    if (wait > CLOCKSRC_MAX_WAIT_US) {
      OMX_S32 x = p->scale.xScale;
      // Above speed 2 and in reverse, the distance to the clock is not used for the pause; a fixed
      // time per frame sets the pace. Speed 2 itself still takes the computed sleep.
      if (x == 0 || x > 0x20000 || x < 0) {
        usleep(useconds_t(p->trickSleepMs) * 1000);
      } else {
        // Sleeps until the limit is left, and the client waits out the rest. With a 50 ms limit, a
        // wait of 250 ms gives a 200 ms sleep, still in one piece, while 260 ms gives 210 ms and
        // the breakable form.
        int64_t sleep = wait - CLOCKSRC_MAX_WAIT_US;
        if (video_sleep_is_long(sleep))
          soc_log_info("V sleeptime:%d [MB:%lld], [MT:%lld] ,[MTD:%lld]  play_speed:%f\n", int(sleep),
                 (long long)p->mediaBase, (long long)r->nMediaTimestamp, (long long)difference, double(speed));
        video_sleep(p, sleep);
      }
      now = clocksrc_now_us();
      wait = CLOCKSRC_MAX_WAIT_US;
    }
    // The remaining wait goes out both as an offset and as a wall time, so now must be the reading
    // taken after any sleep.
    post_update(p, port, timed_fulfilment(r->nMediaTimestamp, wait, now + wait, p->scale.xScale));
  }
  deliver_to(p, port);
  return OMX_ErrorNone;
}

// The variant in which the frame brings its own speed, so pacing follows fPlaySpeed and not the
// clock's scale. It answers for the video port whatever port the request names.
OMX_ERRORTYPE video_request_at_speed(omx_clocksrc_component_Private* p, const OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE* r) {
  mutex_guard g(&p->syncMutex);
  base_clock_port_Record* port = clock_port(p, CLOCKSRC_VIDEO_PORT);
  // Copies just the leading part, as much as the plain request holds, so the two structures must
  // begin with the same fields.
  memcpy(&port->request, r, sizeof port->request);
  float f = r->fPlaySpeed;
  if (f > 0.0f && f < 2.0f) {
    int64_t now = clocksrc_now_us();
    // The first frame at a new speed other than 1 cannot be judged by the old anchor; it takes the
    // branch below, becomes the new anchor and is shown at once. Frames at speed 1 use the
    // existing anchor even right after a change.
    if (f == p->lastFrameSpeed || f == 1.0f) {
      int64_t current = p->mediaBase + clocksrc_scaled(now - p->wallBase, f);
      int64_t target = r->nMediaTimestamp - clocksrc_scaled(r->nOffset, f);
      int64_t difference = target - current;
      if (segment_stale(p, difference, r->nMediaTimestamp)) {
        post_update(p, CLOCKSRC_VIDEO_PORT, fulfilment(r->nMediaTimestamp, 1));
      } else if (difference > 0) {
        // Turns a media distance into real waiting time: at speed 0.5, a gap of 100,000 us takes
        // 200,000 us.
        int64_t wait = clocksrc_divided(difference, f);
        if (wait > CLOCKSRC_MAX_WAIT_US) {
          int64_t sleep = wait - CLOCKSRC_MAX_WAIT_US;
          if (video_sleep_is_long(sleep))
            soc_log_info("V sleeptime:%d [MB:%lld], [RT:%lld] ,[MT:%lld] ,[MTD:%lld] .[WTD:%lld] play_speed:%f\n", int(sleep),
                   (long long)p->mediaBase, (long long)r->nMediaTimestamp, (long long)current,
                   (long long)difference, (long long)wait, double(f));
          video_sleep(p, sleep);
          now = clocksrc_now_us();
          wait = CLOCKSRC_MAX_WAIT_US;
        }
        // Unlike video_request, the offset stays 1 and the wait is expressed by the wall time
        // alone.
        clock_update u = fulfilment(r->nMediaTimestamp, 1);
        u.set_wall = true;
        u.wall = now + wait;
        post_update(p, CLOCKSRC_VIDEO_PORT, u);
      } else {
        // A frame behind the clock is also answered with 1, so this path never tells the client
        // that a frame is late.
        post_update(p, CLOCKSRC_VIDEO_PORT, fulfilment(r->nMediaTimestamp, 1));
      }
    } else {
      p->wallBase = now;
      p->mediaBase = r->nMediaTimestamp;
      post_update(p, CLOCKSRC_VIDEO_PORT, fulfilment(r->nMediaTimestamp, 1));
    }
  } else {
    uint32_t ms = p->trickSleepMs;
    // A pause set by the client or by set_scale wins. Otherwise one is derived from the frame's
    // speed and the previous default, and kept for the next frame.
    if (ms == 0) {
      p->defaultTrickSleepMs = clocksrc_trick_sleep_ms(f, p->defaultTrickSleepMs);
      ms = p->defaultTrickSleepMs;
    }
    usleep(useconds_t(ms) * 1000);
    post_update(p, CLOCKSRC_VIDEO_PORT, fulfilment(r->nMediaTimestamp, 1));
  }
  // Written after the comparison above, which needs the previous frame's speed. GetConfig also
  // reads it to choose the port whose media time it reports.
  p->lastFrameSpeed = f;
  deliver_to(p, CLOCKSRC_VIDEO_PORT);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE set_scale(omx_clocksrc_component_Private* p, const OMX_TIME_CONFIG_SCALETYPE* s) {
  lock_guard2 g(p);
  // The old speed has to be read before p->scale is replaced, since the time passed so far ran at
  // that speed.
  float old = clock_speed(p);
  int64_t now = clocksrc_now_us();
  // Paused (speed 0), the media time stood still: re-anchor without dividing by the speed.
  if (old != 0.0f) p->mediaBase = p->mediaBase + clocksrc_divided(now - p->wallBase, old);
  p->wallBase = now;
  p->scale = *s;
  // The size is set here, so GetConfig returns a correct header whatever the caller had filled in.
  p->scale.nSize = sizeof(OMX_TIME_CONFIG_SCALETYPE);
  clock_update u{OMX_TIME_UpdateScaleChanged};
  u.set_state = true;
  u.state = OMX_TIME_ClockStateRunning;
  u.set_scale = true;
  u.xScale = s->xScale;
  u.set_media = true;
  u.media = p->mediaBase;
  u.set_wall = true;
  u.wall = p->wallBase;
  // Leaving normal speed or pause is announced to the enabled ports. A change from any other speed
  // goes to the demuxer port alone.
  bool all = old == 1.0f || old == 0.0f;
  if (all)
    post_to_enabled(p, u, false);
  else if (base_port_enabled(p->ports[CLOCKSRC_DEMUXER_PORT]))
    post_update(p, CLOCKSRC_DEMUXER_PORT, u);
  deliver(p);
  float speed = clock_speed(p);
  // Default pause per frame for trick play; speed times pause is 1200 ms in each case, such as 2
  // by 600 or 16 by 75. A value already set is kept, and other speeds leave it at 0, which makes
  // video_request_at_speed derive its own.
  if (p->trickSleepMs == 0) {
    if (speed == 2.0f || speed == -2.0f) {
      p->trickSleepMs = 600;
      soc_log_info("Video Sleep Time Setting 2X ");
    } else if (speed == 4.0f || speed == -4.0f) {
      p->trickSleepMs = 300;
      soc_log_info("Video Sleep Time Setting 4X ");
    } else if (speed == 8.0f || speed == -8.0f) {
      p->trickSleepMs = 150;
      soc_log_info("Video Sleep Time Setting 8X");
    } else if (speed == 16.0f || speed == -16.0f) {
      p->trickSleepMs = 75;
      soc_log_info("Video Sleep Time Setting 16X");
    }
  }
  soc_log_info("port[%d] playspeed[%f] Config Scale done\n", all ? 3 : 2, double(speed));
  return OMX_ErrorNone;
}

// The setting arrives as an untyped pointer; copying the bytes makes no demand on its alignment.
OMX_U32 u32_of(OMX_PTR config) {
  OMX_U32 v;
  memcpy(&v, config, sizeof v);
  return v;
}

void put_u32(OMX_PTR config, OMX_U32 v) { memcpy(config, &v, sizeof v); }

}  // namespace

OMX_ERRORTYPE omx_clocksrc_component_SetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  omx_clocksrc_component_Private* p = clock_of(component);
  // The switch runs on the plain integer because the vendor indexes are not among the
  // enumeration's standard values.
  switch (OMX_U32(index)) {
    case OMX_IndexConfigTimeScale:
      return set_scale(p, static_cast<OMX_TIME_CONFIG_SCALETYPE*>(config));
    case OMX_IndexConfigTimeClockState:
      return set_clock_state(p, static_cast<OMX_TIME_CONFIG_CLOCKSTATETYPE*>(config));
    case OMX_IndexConfigTimeActiveRefClock:
      p->refClock = *static_cast<OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE*>(config);
      return OMX_ErrorNone;
    case OMX_IndexConfigTimeCurrentAudioReference:
      return set_reference(p, static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config));
    case OMX_IndexConfigTimeCurrentVideoReference:
      // With the sound as the reference clock, the picture follows it: a video reference
      // arriving after the sound's (after a seek) would move the clock off what is heard.
      if (p->refClock.eClock == OMX_TIME_RefClockAudio && !p->noAudio) return OMX_ErrorNone;
      return set_reference(p, static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config));
    case OMX_IndexConfigTimeMediaTimeRequest:
      return audio_request(p, static_cast<OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE*>(config));
    case OMX_IndexConfigTimeClientStartTime:
      return set_client_start_time(p, static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config));
    case OMX_IndexVendorConfigClockSyncRequest:
      return video_request(p, static_cast<OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE*>(config));
    case OMX_IndexVendorConfigClockSyncWithSpeed:
      return video_request_at_speed(p, static_cast<OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE*>(config));
    case OMX_IndexVendorConfigClockStartedReset:
      // Lets a client wait for the next start: the flag returns to 1 when set_client_start_time
      // starts the clock again.
      p->started = 0;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigClockScale:
      p->sleepOnce = u32_of(config);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigClockBreakSleep:
      // Takes no mutex, because the sleep it is meant to cut short runs with syncMutex held.
      p->breakSleep = 1;
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigClockResetStartTime: {
      // With the minimum back at its largest value, the start times given after the seek decide
      // the new beginning. Both mutexes keep a request from seeing the change half done.
      lock_guard2 g(p);
      p->minStartTime.nTimestamp = conNoStartTime;
      p->segment = CLOCKSRC_SEGMENT_SEEKING;  // the engine resets it at every seek
      return OMX_ErrorNone;
    }
    case OMX_IndexVendorConfigNoAudio:
      p->noAudio = u32_of(config);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigDispFrameTime:
      // Writing 0 hands the choice back to the defaults made in set_scale and
      // video_request_at_speed.
      p->trickSleepMs = u32_of(config);
      return OMX_ErrorNone;
    default:
      return OMX_ErrorBadParameter;
  }
}

OMX_ERRORTYPE omx_clocksrc_component_GetConfig(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  omx_clocksrc_component_Private* p = clock_of(component);
  switch (OMX_U32(index)) {
    case OMX_IndexConfigTimeScale:
      memcpy(config, &p->scale, sizeof p->scale);
      return OMX_ErrorNone;
    case OMX_IndexConfigTimeClockState:
      memcpy(config, &p->clockState, sizeof p->clockState);
      return OMX_ErrorNone;
    case OMX_IndexConfigTimeActiveRefClock:
      memcpy(config, &p->refClock, sizeof p->refClock);
      return OMX_ErrorNone;
    case OMX_IndexConfigTimeCurrentMediaTime: {
      // The answer is the media time last posted to a port, not one computed for this instant, so
      // it advances in steps with the requests. Audio is used when the last frame ran at speed 1
      // and the stream has sound, otherwise video.
      OMX_U32 port = (p->lastFrameSpeed == 1.0f && !p->noAudio) ? CLOCKSRC_AUDIO_PORT : CLOCKSRC_VIDEO_PORT;
      mutex_guard g(&p->updateMutex);
      static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config)->nTimestamp = clock_port(p, port)->mediaTime.nMediaTimestamp;
      return OMX_ErrorNone;
    }
    case OMX_IndexConfigTimeCurrentWallTime:
      static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config)->nTimestamp = clocksrc_now_us();
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigClockStarted:
      put_u32(config, p->started);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigDispFrameTime:
      put_u32(config, p->trickSleepMs);
      return OMX_ErrorNone;
    case CLOCKSRC_INDEX_WALL_BASE: {
      int64_t wall = p->wallBase;
      memcpy(config, &wall, sizeof wall);
      return OMX_ErrorNone;
    }
    default:
      return OMX_ErrorBadParameter;
  }
}

OMX_ERRORTYPE omx_clocksrc_component_SetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  // The clock port format is handled here; other parameters belong to the base component.
  if (index != OMX_IndexParamOtherPortFormat) return omx_base_component_SetParameter(component, index, param);
  return omx_component_clock_format_set(component, param, conClockPorts, __func__);
}

OMX_ERRORTYPE omx_clocksrc_component_GetParameter(OMX_HANDLETYPE component, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  if (index == OMX_IndexParamOtherPortFormat)
    return omx_component_clock_format_get(component, param, conClockPorts, omx_component_header::check);
  if (index == OMX_IndexParamOtherInit)
    return omx_component_layout_get(component, param, OMX_PORTDOMAIN_OTHER, omx_component_header::check);
  return omx_base_component_GetParameter(component, index, param);
}

OMX_ERRORTYPE omx_clocksrc_component_SendCommand(OMX_HANDLETYPE component, OMX_COMMANDTYPE command, OMX_U32 param,
                                                 OMX_PTR data) {
  omx_clocksrc_component_Private* p = clock_of(component);
  if (command == OMX_CommandPortDisable || command == OMX_CommandPortEnable) {
    // Checked before the shift below, since shifting by 32 or more is undefined.
    if (param != OMX_ALL && param >= CLOCKSRC_PORTS) return OMX_ErrorBadPortIndex;
    // One bit per port, as in nWaitMask: port 1 gives 0x2, and OMX_ALL gives 0xFF.
    OMX_U32 bits = param == OMX_ALL ? 0xFFu : (1u << param);
    lock_guard2 g(p);
    // A disabled client sends no start time, so the clock must not wait for it; an enabled one is
    // waited for again. The guard ends with this block, so the base handles the command without
    // these mutexes held.
    if (command == OMX_CommandPortDisable)
      p->clockState.nWaitMask &= ~bits;
    else
      p->clockState.nWaitMask |= bits;
  } else if (command == OMX_CommandStateSet) {
    // The transition is noted before the base acts on the command, and the post wakes a buffer
    // thread waiting on eventSem so that it can notice. Other state changes need no wake-up here.
    OMX_STATETYPE state = p->state;
    bool wake = true;
    if (param == OMX_StateLoaded && state == OMX_StateIdle)
      p->transientState = TRANSIENT_IDLE_TO_LOADED;
    else if (param == OMX_StateExecuting && state == OMX_StatePause)
      p->transientState = TRANSIENT_PAUSE_TO_EXECUTING;
    else if (param == OMX_StateInvalid)
      p->transientState = TRANSIENT_INVALID;
    else
      wake = false;
    if (wake) tsem_up(p->eventSem);
  }
  return omx_base_component_SendCommand(component, command, param, data);
}

void omx_clocksrc_component_BufferMgmtCallback(OMX_COMPONENTTYPE* component, OMX_BUFFERHEADERTYPE* header) {
  omx_clocksrc_component_Private* p = clock_of(component);
  OMX_U32 port = header->nOutputPortIndex;
  if (port >= CLOCKSRC_PORTS) return;
  // Copying the record and marking it as taken happen under one lock; otherwise an update posted
  // between the two would be wiped out unseen. The remaining fields stay, as GetConfig and later
  // partial updates build on them.
  mutex_guard g(&p->updateMutex);
  OMX_TIME_MEDIATIMETYPE& m = clock_port(p, port)->mediaTime;
  memcpy(header->pBuffer, &m, sizeof m);
  header->nFilledLen = sizeof m;
  m.eUpdateType = OMX_TIME_UPDATETYPE(CLOCKSRC_NO_UPDATE);
}

OMX_ERRORTYPE omx_clocksrc_component_Init(OMX_COMPONENTTYPE* component) {
  return omx_clocksrc_component_Constructor(component, "OMX.st.clocksrc");
}

OMX_ERRORTYPE omx_clocksrc_component_Constructor(OMX_COMPONENTTYPE* component, const char* name) {
  auto* p = omx_base_component_private_alloc<omx_clocksrc_component_Private>(component);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  setHeader(&p->clockState, sizeof p->clockState);
  p->clockState.eState = OMX_TIME_ClockStateStopped;
  // The clock begins by waiting for every port. Clients leave the mask by giving a start time or
  // through a port disable.
  p->clockState.nWaitMask = 0xFF;
  setHeader(&p->refClock, sizeof p->refClock);
  setHeader(&p->minStartTime, sizeof p->minStartTime);
  p->minStartTime.nTimestamp = conNoStartTime;
  setHeader(&p->scale, sizeof p->scale);
  p->scale.xScale = 0x10000;
  p->sleepOnce = 1;
  p->segment = CLOCKSRC_SEGMENT_NONE;
  pthread_mutex_init(&p->requestMutex, nullptr);
  pthread_mutex_init(&p->syncMutex, nullptr);
  pthread_mutex_init(&p->updateMutex, nullptr);
  pthread_mutex_init(&p->passMutex, nullptr);
  pthread_mutex_init(&p->handMutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // deliver computes its deadlines from the monotonic clock; with the default clock they would not
  // match, and a change of the system time could disturb the wait.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&p->passCond, &attr);
  pthread_condattr_destroy(&attr);

  if (omx_base_source_Constructor(component, name) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nPorts = CLOCKSRC_PORTS;
  p->portTypes[OMX_PORTDOMAIN_OTHER].nStartPortNumber = 0;
  base_port_Kind kinds[CLOCKSRC_PORTS];
  for (base_port_Kind& kind : kinds) kind = {base_clock_port_Constructor, OMX_FALSE};
  if (omx_base_component_ports_create(component, kinds, CLOCKSRC_PORTS) != OMX_ErrorNone)
    return OMX_ErrorInsufficientResources;
  // The flush and send hooks replace those of the generic port. Each record starts without a
  // pending update, so the zeroed contents are not taken for one.
  for (OMX_U32 i = 0; i < CLOCKSRC_PORTS; ++i) {
    p->ports[i]->FlushProcessingBuffers = clocksrc_port_FlushProcessingBuffers;
    p->ports[i]->SendBufferFunction = clocksrc_port_SendBufferFunction;
    clock_port(p, i)->mediaTime.eUpdateType = OMX_TIME_UPDATETYPE(CLOCKSRC_NO_UPDATE);
  }
  p->eventSem = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (p->eventSem == nullptr || tsem_init(p->eventSem, 0) != 0) return OMX_ErrorInsufficientResources;
  p->BufferMgmtFunction = omx_clocksrc_BufferMgmtFunction;
  p->BufferMgmtCallback = omx_clocksrc_component_BufferMgmtCallback;
  p->Destructor = omx_clocksrc_component_Destructor;

  // Claimed after the ports and the semaphore exist. counted is set on success alone, so the
  // destructor gives back no place that was never taken.
  if (!omx_component_instance_claim(g_noClocksrcInstance)) return OMX_ErrorInsufficientResources;
  p->counted = true;
  // These entries replace the ones in the component's table, so they are set after the base
  // constructor has run.
  component->SetParameter = omx_clocksrc_component_SetParameter;
  component->GetParameter = omx_clocksrc_component_GetParameter;
  component->SetConfig = omx_clocksrc_component_SetConfig;
  component->GetConfig = omx_clocksrc_component_GetConfig;
  component->SendCommand = omx_clocksrc_component_SendCommand;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_clocksrc_component_Destructor(OMX_COMPONENTTYPE* component) {
  omx_clocksrc_component_Private* p = clock_of(component);
  p->clockState.eState = OMX_TIME_CLOCKSTATE(0x7FFFFFFF);
  omx_base_component_ports_destroy(p);
  // May be null when construction failed before the semaphore was allocated.
  if (p->eventSem) {
    tsem_deinit(p->eventSem);
    SOC_free(p->eventSem);
    p->eventSem = nullptr;
  }
  pthread_mutex_destroy(&p->requestMutex);
  pthread_mutex_destroy(&p->syncMutex);
  pthread_mutex_destroy(&p->updateMutex);
  pthread_mutex_destroy(&p->passMutex);
  pthread_mutex_destroy(&p->handMutex);
  pthread_cond_destroy(&p->passCond);
  omx_component_instance_release(g_noClocksrcInstance, p->counted);
  // Called last, because p is still in use up to the line above.
  return omx_base_source_Destructor(component);
}
