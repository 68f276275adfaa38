// ALSA external I/O plugin "soccard": the test sound card. Playback takes frames at the
// negotiated rate against the monotonic clock (a write blocks until the card's buffer has
// room, as on a card) and records them; capture delivers frames of a file at the same pace.
// Knobs come from the environment at each open (sound/sound.h).
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

#include "sound/sound.h"
#include "sound_plugin_conf.h"

namespace {

// Process-wide state; the module is linked with -z nodelete so that it outlives a close.
std::atomic<uint64_t> g_frames_played{0};
std::atomic<bool> g_xrun_done{false};
std::atomic<int> g_open_failures{0};
std::atomic<int> g_hw_params_failures{0};
std::atomic<uint32_t> g_setups{0};
std::atomic<uint64_t> g_frames_captured{0};
std::atomic<bool> g_capture_xrun_done{false};
std::atomic<int> g_read_failures{0};

constexpr unsigned conDefaultFormats[] = {
    SND_PCM_FORMAT_U8,      SND_PCM_FORMAT_S8,      SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S16_BE,
    SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S24_3BE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S32_BE,
};
constexpr unsigned conMaxFormats = 32;

struct card {
  snd_pcm_ioplug_t io{};
  char device[16]{};
  int poll_fd = -1;     // an eventfd that is always ready: writes block in transfer instead
  int record_fd = -1;
  int capture_fd = -1;
  uint32_t setup = 0;
  bool anchored = false;
  timespec anchor{};    // when the first frame since the anchor was due
  uint64_t anchored_frames = 0;
  bool no_pace = false;  // the knob, read when the card opens
  snd_pcm_uframes_t last_appl = 0;  // the application pointer at the last playback transfer
};

int64_t ns_of(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }
timespec ts_of(int64_t ns) { return timespec{time_t(ns / 1000000000), long(ns % 1000000000)}; }
int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return ns_of(t);
}

long env_long(const char* name, long fallback) {
  const char* v = getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = strtol(v, &end, 10);
  return (end && *end == 0) ? n : fallback;
}

// Each knob that counts failures is taken once per value the test sets.
bool take_failure(const char* env, std::atomic<int>& used) {
  long wanted = env_long(env, 0);
  if (used.load() >= wanted) return false;
  used.fetch_add(1);
  return true;
}

// The card plays what it holds; a write returns once all but the card's lead of its frames
// are played, as a card with that much buffer would. The lead is the buffer, at most 100 ms.
constexpr int64_t conMaxLeadNs = 100000000;

int64_t frames_ns(const card* c, uint64_t frames) { return int64_t(frames * 1000000000 / c->io.rate); }

int64_t lead_ns(const card* c) {
  int64_t buffer = frames_ns(c, c->io.buffer_size);
  return buffer < conMaxLeadNs ? buffer : conMaxLeadNs;
}

// Takes the frames [anchored_frames, anchored_frames + frames) and returns the time at which
// the last of them is played. A writer later than the card re-anchors on now: the gap is
// silence, never an under-run.
int64_t pace(card* c, snd_pcm_uframes_t frames, int64_t lead) {
  int64_t now = now_ns();
  if (c->no_pace) return now;
  if (!c->anchored || ns_of(c->anchor) + frames_ns(c, c->anchored_frames) < now) {
    c->anchor = ts_of(now);
    c->anchored_frames = 0;
    c->anchored = true;
  }
  c->anchored_frames += frames;
  int64_t played = ns_of(c->anchor) + frames_ns(c, c->anchored_frames);
  timespec until = ts_of(played - lead);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  return played;
}

void record(card* c, const void* data, size_t bytes, int64_t end_ns) {
  if (c->record_fd < 0) return;
  sound_chunk h{};
  memcpy(h.magic, SOUND_CHUNK_MAGIC, 4);
  h.format = uint32_t(c->io.format);
  h.rate = c->io.rate;
  h.channels = c->io.channels;
  h.bytes = uint32_t(bytes);
  h.setup = c->setup;
  h.end_ns = uint64_t(end_ns);
  memcpy(h.device, c->device, sizeof h.device);
  iovec v[2] = {{&h, sizeof h}, {const_cast<void*>(data), bytes}};
  // One writev on an O_APPEND file keeps a chunk whole even with two streams recording.
  if (writev(c->record_fd, v, 2) < 0) {
  }
}

snd_pcm_sframes_t card_playback(card* c, const char* data, snd_pcm_uframes_t size) {
  long xrun_at = env_long(SOUND_XRUN_AT_ENV, -1);
  uint64_t played = g_frames_played.load();
  if (xrun_at >= 0 && !g_xrun_done.load()) {
    if (played >= uint64_t(xrun_at)) {
      g_xrun_done.store(true);
      c->anchored = false;
      snd_pcm_ioplug_set_state(&c->io, SND_PCM_STATE_XRUN);
      return -EPIPE;
    }
    if (played + size > uint64_t(xrun_at)) size = snd_pcm_uframes_t(uint64_t(xrun_at) - played);
  }
  int64_t end = pace(c, size, lead_ns(c));
  record(c, data, snd_pcm_frames_to_bytes(c->io.pcm, snd_pcm_sframes_t(size)), end);
  g_frames_played.fetch_add(size);
  return snd_pcm_sframes_t(size);
}

snd_pcm_sframes_t card_capture(card* c, char* data, snd_pcm_uframes_t size) {
  if (take_failure(SOUND_CAPTURE_FAIL_READS_ENV, g_read_failures)) return -EIO;
  long xrun_at = env_long(SOUND_CAPTURE_XRUN_AT_ENV, -1);
  uint64_t captured = g_frames_captured.load();
  if (xrun_at >= 0 && !g_capture_xrun_done.load()) {
    if (captured >= uint64_t(xrun_at)) {
      g_capture_xrun_done.store(true);
      c->anchored = false;
      snd_pcm_ioplug_set_state(&c->io, SND_PCM_STATE_XRUN);
      return -EPIPE;
    }
    if (captured + size > uint64_t(xrun_at)) size = snd_pcm_uframes_t(uint64_t(xrun_at) - captured);
  }
  size_t bytes = size_t(snd_pcm_frames_to_bytes(c->io.pcm, snd_pcm_sframes_t(size)));
  size_t got = 0;
  while (c->capture_fd >= 0 && got < bytes) {
    ssize_t n = read(c->capture_fd, data + got, bytes - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  if (got < bytes) snd_pcm_format_set_silence(c->io.format, data + got, unsigned((bytes - got) * 8 / snd_pcm_format_physical_width(c->io.format)));
  pace(c, size, 0);
  g_frames_captured.fetch_add(size);
  return snd_pcm_sframes_t(size);
}

snd_pcm_sframes_t card_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
  auto* c = static_cast<card*>(io->private_data);
  char* base = static_cast<char*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
  if (io->stream != SND_PCM_STREAM_PLAYBACK) return card_capture(c, base, size);
  // snd_pcm_reset sets the pointers back without a callback: what the card still held is
  // dropped, as a card's buffer is, and the next frames play at once.
  if (io->appl_ptr < c->last_appl) c->anchored = false;
  c->last_appl = io->appl_ptr;
  return card_playback(c, base, size);
}

// Playback consumes at once in transfer (which blocks), so the hardware pointer is the
// application's; capture always offers one period, filled and paced in transfer.
snd_pcm_sframes_t card_pointer(snd_pcm_ioplug_t* io) {
  if (io->state == SND_PCM_STATE_XRUN) return -EPIPE;
  if (io->stream == SND_PCM_STREAM_PLAYBACK) return snd_pcm_sframes_t(io->appl_ptr);
  snd_pcm_uframes_t boundary = 0;
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(io->pcm, sw) == 0) snd_pcm_sw_params_get_boundary(sw, &boundary);
  snd_pcm_uframes_t hw = io->appl_ptr + io->period_size;
  return snd_pcm_sframes_t(boundary ? hw % boundary : hw);
}

int card_start(snd_pcm_ioplug_t*) { return 0; }

// A paused stream restarts its pace on resume, so the pause is a gap and not frames owed.
int card_pause(snd_pcm_ioplug_t* io, int) {
  if (env_long(SOUND_FAIL_PAUSE_ENV, 0) == 1) return -EIO;
  static_cast<card*>(io->private_data)->anchored = false;
  return 0;
}
int card_stop(snd_pcm_ioplug_t* io) {
  static_cast<card*>(io->private_data)->anchored = false;
  return 0;
}

// Returns once every frame taken is played.
int card_drain(snd_pcm_ioplug_t* io) {
  auto* c = static_cast<card*>(io->private_data);
  if (c->anchored) {
    timespec until = ts_of(ns_of(c->anchor) + frames_ns(c, c->anchored_frames));
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
  return 0;
}

int card_prepare(snd_pcm_ioplug_t* io) {
  static_cast<card*>(io->private_data)->anchored = false;
  return 0;
}

int card_hw_params(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*) {
  if (take_failure(SOUND_FAIL_HW_PARAMS_ENV, g_hw_params_failures)) return -EINVAL;
  static_cast<card*>(io->private_data)->setup = g_setups.fetch_add(1) + 1;
  return 0;
}

int card_close(snd_pcm_ioplug_t* io) {
  auto* c = static_cast<card*>(io->private_data);
  if (c->poll_fd >= 0) close(c->poll_fd);
  if (c->record_fd >= 0) close(c->record_fd);
  if (c->capture_fd >= 0) close(c->capture_fd);
  delete c;
  return 0;
}

const snd_pcm_ioplug_callback_t conCallbacks = [] {
  snd_pcm_ioplug_callback_t cb{};
  cb.start = card_start;
  cb.stop = card_stop;
  cb.pointer = card_pointer;
  cb.transfer = card_transfer;
  cb.close = card_close;
  cb.hw_params = card_hw_params;
  cb.prepare = card_prepare;
  cb.drain = card_drain;
  cb.pause = card_pause;
  return cb;
}();

unsigned formats_from_env(unsigned* out) {
  const char* list = getenv(SOUND_FORMATS_ENV);
  if (!list || !*list) {
    memcpy(out, conDefaultFormats, sizeof conDefaultFormats);
    return sizeof conDefaultFormats / sizeof conDefaultFormats[0];
  }
  unsigned n = 0;
  char name[32];
  while (*list && n < conMaxFormats) {
    size_t len = strcspn(list, ",");
    if (len < sizeof name) {
      memcpy(name, list, len);
      name[len] = 0;
      snd_pcm_format_t f = snd_pcm_format_value(name);
      if (f != SND_PCM_FORMAT_UNKNOWN) out[n++] = unsigned(f);
    }
    list += len;
    if (*list == ',') ++list;
  }
  return n;
}

int card_constraints(snd_pcm_ioplug_t* io) {
  unsigned formats[conMaxFormats];
  unsigned nformats = formats_from_env(formats);
  // Plug's converters write through the mmap form.
  static const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
  int err;
  if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, access)) < 0) return err;
  if (nformats == 0) return -EINVAL;
  if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, nformats, formats)) < 0) return err;
  if ((err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8)) < 0) return err;
  if ((err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0) return err;
  if ((err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 1024, 1024 * 1024)) < 0) return err;
  return snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 16);
}

// The file a device records to: the knob's path for "soc", the path with ".<device>" for
// the others, so that two streams never share a file.
int open_record(const char* device) {
  const char* path = getenv(SOUND_RECORD_ENV);
  if (!path || !*path) return -1;
  char full[4096];
  if (strcmp(device, "soc") == 0)
    snprintf(full, sizeof full, "%s", path);
  else
    snprintf(full, sizeof full, "%s.%s", path, device);
  return open(full, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(soccard) {
  const char* device = "soc";
  if (int err = sound_plugin_conf(conf, "device", &device); err < 0) return err;
  if (take_failure(SOUND_FAIL_OPEN_ENV, g_open_failures)) return -ENODEV;

  auto* c = new card;
  snprintf(c->device, sizeof c->device, "%s", device);
  c->no_pace = env_long(SOUND_NO_PACE_ENV, 0) == 1;
  c->poll_fd = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stream == SND_PCM_STREAM_PLAYBACK) c->record_fd = open_record(c->device);
  if (stream == SND_PCM_STREAM_CAPTURE) {
    const char* path = getenv(SOUND_CAPTURE_ENV);
    if (path && *path) c->capture_fd = open(path, O_RDONLY | O_CLOEXEC);
  }
  c->io.version = SND_PCM_IOPLUG_VERSION;
  c->io.name = "soc test card";
  c->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA | SND_PCM_IOPLUG_FLAG_MONOTONIC;
  c->io.poll_fd = c->poll_fd;
  c->io.poll_events = stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
  c->io.mmap_rw = 0;
  c->io.callback = &conCallbacks;
  c->io.private_data = c;

  int err = snd_pcm_ioplug_create(&c->io, name, stream, mode);
  if (err < 0) {
    card_close(&c->io);
    return err;
  }
  if ((err = card_constraints(&c->io)) < 0) {
    snd_pcm_ioplug_delete(&c->io);
    return err;
  }
  *pcmp = c->io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(soccard);

}  // extern "C"
