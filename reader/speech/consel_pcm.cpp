// The PCM control: ALSA playback of "plug:soc" and the writer thread draining the FIFO. The
// state word is atomic; pause and continue swap it only from the state they leave, so a pause
// racing a stop cannot revive a closed device. The writer leaves when the state is 0 and is
// joined before the device closes.
#include "consel_pcm.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "consel_debug.h"

// Plays queued sound blocks through ALSA on a thread of its own. consel_pcm_write fills the FIFO
// from the caller's side, while consel_pcm_tast_process takes full blocks out and hands them to
// consel_pcm_alsasinkwrite. Both sides share the control record, and play, pause, continue and
// stop steer the thread through its state word. An opened control can go through play and stop
// repeatedly before it is closed. The two pointers here stand between this code and ALSA or
// pthread, so a test can swap them.
ConselPcmWritei g_consel_pcm_writei = snd_pcm_writei;
ConselPcmThreadCreate g_consel_pcm_threadcreate = pthread_create;

namespace {

// The thread polls: while paused or without a full block it sleeps this long before it looks at
// the state again.
constexpr useconds_t conIdleSleepUs = 500;

bool bad(const consel_pcm_t* p) {
  if (p) return false;
  xobj_debug_linux_tryerr("consel PCM constrol error:invalide handle of PCM control\n");
  return true;
}

bool bad_write(const consel_pcm_t* p) {
  if (!p) {
    xobj_debug_linux_tryerr("consel PCM constrol error:consel_pcm_write() invalide handle \n");
    return true;
  }
  if (!p->hfifo) {
    xobj_debug_linux_tryerr("consel PCM constrol error:consel_pcm_write() invalide handle hfifo\n");
    return true;
  }
  return false;
}

// Works on a half-opened device too: each handle is released if set and then nulled, so a second
// call does nothing.
void close_device(consel_pcm_t* p) {
  if (p->hwparams) snd_pcm_hw_params_free(p->hwparams);
  p->hwparams = nullptr;
  if (p->pcm) snd_pcm_close(p->pcm);
  p->pcm = nullptr;
}

snd_pcm_format_t format_of(int bits) {
  switch (bits) {
    case 8: return SND_PCM_FORMAT_S8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

// Opens and sets up the device; the message of the failing step, or null.
const char* open_device(consel_pcm_t* p, int channels, int bits, int rate) {
  if (snd_pcm_open(&p->pcm, "plug:soc", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    // close_device tests this pointer, so it must be null when the open failed.
    p->pcm = nullptr;
    return "consel PCM constrol error:cannot open audio playback device \n";
  }
  if (snd_pcm_hw_params_malloc(&p->hwparams) < 0) {
    p->hwparams = nullptr;
    return "consel PCM constrol error:failed allocating input pPort hw parameters\n";
  }
  snd_pcm_hw_params_t* hw = p->hwparams;
  // Loads the full range of settings the device offers; the set calls below narrow it, so this has
  // to come first.
  if (snd_pcm_hw_params_any(p->pcm, hw) < 0)
    return "consel PCM constrol error:cannot initialize hardware parameter structure \n";
  if (snd_pcm_hw_params_set_access(p->pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
    return "consel PCM constrol error:cannot set access type intrleaved \n";
  // In and out value: ALSA takes the nearest rate it can do and writes it back to r.
  unsigned r = (unsigned)rate;
  if (snd_pcm_hw_params_set_rate_near(p->pcm, hw, &r, nullptr) < 0)
    return "consel PCM constrol error:cannot set sample rate \n";
  snd_pcm_format_t f = format_of(bits);
  if (f != SND_PCM_FORMAT_UNKNOWN && snd_pcm_hw_params_set_format(p->pcm, hw, f) < 0)
    return "consel PCM constrol error:cannot set sample format \n";
  if (snd_pcm_hw_params_set_channels(p->pcm, hw, (unsigned)channels) < 0)
    return "consel PCM constrol error:snd_pcm_hw_params_set_channels error\n";
  // Counted in frames, not bytes: at 4 bytes a frame, 20 frames are 80 bytes. The device may
  // settle on a near value.
  snd_pcm_uframes_t period = 20;
  if (snd_pcm_hw_params_set_period_size_near(p->pcm, hw, &period, nullptr) < 0)
    return "consel PCM constrol error:snd_pcm_hw_params_set_period_size_near error\n";
  if (snd_pcm_hw_params(p->pcm, hw) < 0) return "consel PCM constrol error:cannot set parameters\n";
  if (snd_pcm_prepare(p->pcm) < 0) return "consel PCM constrol error:cannot prepare audio interface for use \n";
  return nullptr;
}

}  // namespace

consel_pcm_t* consel_pcm_open(uint32_t, int blockcount, int blocksize) {
  // Value initialisation zeroes the record, so it starts in state 0 with null device handles.
  auto* p = new (std::nothrow) consel_pcm_t{};
  if (p) p->hfifo = consel_pcmfifo_open(blockcount, blocksize);
  if (!p || !p->hfifo) {
    delete p;
    xobj_debug_linux_tryerr("consel PCM constrol error:can not malloc memory for consel_pcm_open\n");
    return nullptr;
  }
  return p;
}

int consel_pcm_play(consel_pcm_t* p, int channels, int bits, int rate) {
  if (bad(p) || p->state.load() != PCM_STATE_IDLE) return 0;
  // The last test catches sizes that round down to nothing: 1 channel of 4 bits gives 4 / 8 = 0,
  // and a frame needs at least one byte.
  if (channels <= 0 || bits <= 0 || channels * bits / 8 <= 0) return 0;
  p->framebytes = channels * bits / 8;
  if (const char* err = open_device(p, channels, bits, rate)) {
    xobj_debug_linux_tryerr(err);
    close_device(p);
    return 0;
  }
  // Set before the thread starts, because the thread leaves at once when it reads state 0.
  p->state.store(PCM_STATE_PLAYING);
  if (!consel_pcm_tast_create(p)) {
    p->state.store(PCM_STATE_IDLE);
    close_device(p);
    return 0;
  }
  xobj_debug_linux_trylog("consel PCM constrol log:consel_pcm_play() succeed! \n");
  return 1;
}

void consel_pcm_stop(consel_pcm_t* p) {
  // The exchange gives the old state to one caller: of two stops the second sees 0 and returns, so
  // the thread is joined once.
  if (bad(p) || p->state.exchange(PCM_STATE_IDLE) == PCM_STATE_IDLE) return;
  // The join comes first: the thread may still be writing to p->pcm or reading a FIFO block, and
  // the next lines close the one and reset the other.
  consel_pcm_tast_destory(p);
  // Drop throws away what the device has buffered, where a drain would wait for it to play.
  snd_pcm_drop(p->pcm);
  close_device(p);
  consel_pcmfifo_reset(p->hfifo);
  xobj_debug_linux_trylog("consel PCM constrol log:consel_pcm_stop() SUCCEED \n");
}

// Stopping first ends the writer thread, which uses the FIFO and the record freed here.
void consel_pcm_close(consel_pcm_t* p) {
  if (bad(p)) return;
  consel_pcm_stop(p);
  consel_pcmfifo_close(p->hfifo);
  delete p;
}

void consel_pcm_pause(consel_pcm_t* p) {
  if (bad(p)) return;
  int32_t from = PCM_STATE_PLAYING;
  // When the swap fails, `from` receives the real state and is ignored, so pausing an idle or
  // already paused control changes nothing.
  p->state.compare_exchange_strong(from, PCM_STATE_PAUSED);
}

void consel_pcm_continue(consel_pcm_t* p) {
  if (bad(p)) return;
  int32_t from = PCM_STATE_PAUSED;
  p->state.compare_exchange_strong(from, PCM_STATE_PLAYING);
}

int consel_pcm_getstatus(consel_pcm_t* p) { return bad(p) ? 0 : p->state.load(); }

int consel_pcm_getbuffempty(consel_pcm_t* p) { return bad_write(p) ? 0 : consel_pcmfifo_isempty(p->hfifo); }

int consel_pcm_write(consel_pcm_t* p, const void* bytes, int length) {
  return bad_write(p) ? 0 : consel_pcmfifo_write(p->hfifo, bytes, length);
}

int consel_pcm_tast_create(consel_pcm_t* p) {
  if (g_consel_pcm_threadcreate(&p->thread, nullptr, consel_pcm_tast_process, p) != 0) {
    xobj_debug_linux_tryerr("consel PCM constrol error: create thread error!\n");
    return 0;
  }
  xobj_debug_linux_trylog("consel PCM constrol log: create thread succeed!\n");
  return 1;
}

void* consel_pcm_tast_process(void* arg) {
  auto* p = static_cast<consel_pcm_t*>(arg);
  xobj_debug_linux_trylog("consel PCM constrol log: consel_pcm_alsasinkwrite task run!\n");
  for (;;) {
    int32_t state = p->state.load();
    if (state == PCM_STATE_IDLE) break;
    int size = 0;
    // Paused is handled like an empty FIFO: no block is taken and the queue stays as it is.
    uint8_t* block = state == PCM_STATE_PLAYING ? consel_pcmfifo_getblock(p->hfifo, &size) : nullptr;
    if (!block) {
      usleep(conIdleSleepUs);
      continue;
    }
    consel_pcm_alsasinkwrite(p, block, size);
    // Popped after the write, since the pop lets the producer overwrite the block. The write's
    // result is not looked at, so a block that failed is dropped and playing goes on.
    consel_pcmfifo_popblock(p->hfifo);
  }
  return nullptr;
}

void consel_pcm_tast_destory(consel_pcm_t* p) {
  if (pthread_join(p->thread, nullptr) != 0) {
    xobj_debug_linux_tryerr("consel PCM constrol error: cancel thread error!\n");
    return;
  }
  xobj_debug_linux_trylog("consel PCM constrol log: cancel thread success!\n");
}

// Writes until the whole frames are taken, the state becomes 0 or a hard error comes; a pause does
// not cut a block short. With framebytes 4 a 16-byte block is 4 frames; if ALSA takes 1, bytes
// moves on by 4 and 3 frames remain.
int consel_pcm_alsasinkwrite(consel_pcm_t* p, const uint8_t* bytes, int length) {
  if (p->framebytes <= 0) return 0;
  auto frames = (snd_pcm_uframes_t)(length / p->framebytes);
  int written = 0;
  while (frames > 0 && p->state.load() != PCM_STATE_IDLE) {
    snd_pcm_sframes_t n = g_consel_pcm_writei(p->pcm, bytes, frames);
    if (n >= 0) {
      auto done = std::min((snd_pcm_uframes_t)n, frames);
      bytes += done * (snd_pcm_uframes_t)p->framebytes;
      frames -= done;
      written += (int)done * p->framebytes;
    } else if (n == -EPIPE) {
      // After an under-run, prepare makes the device writable again. bytes and frames are
      // untouched, so the loop repeats the same frames.
      if (snd_pcm_prepare(p->pcm) < 0) {
        xobj_debug_linux_tryerr("consel PCM constrol error:cannot prepare audio interface for use int write task\n");
        usleep(conIdleSleepUs);
      }
    } else {
      xobj_debug_linux_trylog("consel PCM constrol error:Cannot send any data to the audio device \n");
      return 0;
    }
  }
  return written;
}
