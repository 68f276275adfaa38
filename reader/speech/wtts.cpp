// The binding: resource image, engine, synthesis thread and the stereo output callback.
#include "wtts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Speaks one text at a time on a thread of its own. wtts_SynthText starts the output and then the
// thread; the engine, running on that thread, hands mono samples to OutputCB, which widens them
// and queues them, sleeping while the FIFO is full. Stopping works through shared state:
// bforceexit asks the thread to end, the output's idle state shows that it has finished or failed,
// and the signal releases a waiting stop. The engine works inside the handle's heap and reads the
// handle's resource image, so both must outlive it.
constexpr int con_fifo_blocks = 1024;
// 1024 blocks of 16 bytes hold 16384 bytes: 4096 stereo frames, or 256 ms at 16000 Hz.
constexpr int con_fifo_blocksize = 16;

bool valid(const wtts_handle_t* h, const char* func) {
  if (h && h->engine) return true;
  printf("TTS error:%s invalide handle hTTs,or not initialize handle\n", func);
  return false;
}

// The whole file into length + 2 bytes ended by two NULs: a regular file below the cap.
int wtts_Loadres(wtts_handle_t* h, const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            (uint64_t)st.st_size < WTTS_RESOURCE_MAX;
  if (ok) {
    h->resource = static_cast<uint8_t*>(malloc((size_t)st.st_size + 2));
    if (!h->resource) {
      close(fd);
      puts("TTS error: malloc memory for TTS resource error!");
      // -1 means the failure is already logged; wtts_InitHandle adds its own message only for 0.
      return -1;
    }
    size_t got = 0;
    while (got < (size_t)st.st_size) {
      ssize_t n = read(fd, h->resource + got, (size_t)st.st_size - got);
      // An early end of file or a read error leaves got short, which fails the load below.
      if (n <= 0) break;
      got += (size_t)n;
    }
    ok = got == (size_t)st.st_size;
    h->resourcesize = (uint32_t)got;
    h->resource[got] = h->resource[got + 1] = 0;
  }
  close(fd);
  if (!ok) {
    free(h->resource);
    h->resource = nullptr;
    h->resourcesize = 0;
    return 0;
  }
  puts("TTS log: wtts_Loadres() succeed!");
  return 1;
}

// Also takes a half-built handle, with pcm, resource or text still null. The engine must be
// destroyed before this, as its heap goes too. The explicit destructor and free match the calloc
// and placement new in wtts_InitHandle.
void free_handle(wtts_handle_t* h) {
  if (h->pcm) consel_pcm_close(h->pcm);
  ttssem_deinit(&h->signal);
  free(h->resource);
  free(h->text);
  h->~wtts_handle_t();
  free(h);
}

void* wtts_task_synctext(void* arg) {
  auto* h = static_cast<wtts_handle_t*>(arg);
  puts("TTS log: wtts_task_synctext task run start....!");
  ivStatus r = ivTTS_SynthText(h->engine, h->text, (ivUInt32)h->textsize);
  if (r != 0) {
    // The output goes idle before the signal: a stop that sees idle just joins, and one that saw
    // it active is released by the signal. The end callback is not run on this path.
    consel_pcm_stop(h->pcm);
    ttssem_signal(&h->signal);
    printf("ivTTS_SynthText return error=%x\n", r);
  } else {
    // The engine returns once its last samples are queued, not played, so the rest of the FIFO has
    // to sound first. A pause here keeps the loop waiting until the output continues or a stop
    // comes.
    if (!consel_pcm_getbuffempty(h->pcm) && !h->bforceexit.load()) {
      puts("TTS log: wait for PCM buffer empty!");
      while (!consel_pcm_getbuffempty(h->pcm) && !h->bforceexit.load()) usleep(1000);
    }
    consel_pcm_stop(h->pcm);
    // Only a text spoken to its end reports it: a stop during the drain does not.
    if (h->syncendcb && !h->bforceexit.load()) {
      puts("TTS log: wtts_task_synctext -- sync end,syncendcb function run!");
      // Runs on the synthesis thread, before the signal and with the output already idle.
      h->syncendcb();
    }
    ttssem_signal(&h->signal);
  }
  puts("TTS log: wtts_task_synctext task run end....!");
  return nullptr;
}

// Mono to L = R frames; the caller hands at most WTTS_STEREO_FRAMES samples.
void wtts_change2channel(wtts_handle_t* h, const int16_t* mono, int samples) {
  for (int i = 0; i < samples; ++i) h->stereo[2 * i] = h->stereo[2 * i + 1] = mono[i];
}

// Queues the stereo bytes, waiting while the FIFO is full; false when speech must end.
bool queue_stereo(wtts_handle_t* h, int bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(h->stereo);
  int done = 0;
  while (done < bytes) {
    // Checked on every round, so a stop gets through even while a full or paused FIFO takes
    // nothing.
    if (h->bforceexit.load()) {
      ivTTS_Exit(h->engine);
      puts("TTS error: OutputCB -- bforceexit==1 ,function return ivTTS_ERR_FAILED!");
      return false;
    }
    int n = consel_pcm_write(h->pcm, p + done, bytes - done);
    // A write may take only part of the bytes; the next round goes on from there.
    done += n;
    if (consel_pcm_getstatus(h->pcm) == PCM_STATE_IDLE) {
      ivTTS_Exit(h->engine);
      puts("TTS error: OutputCB -- consel_pcm_getstatus()==PCM_STATE_IDLE ,function return "
           "ivTTS_ERR_FAILED!");
      return false;
    }
    if (n == 0) usleep(1000);  // the FIFO is full or paused
  }
  return true;
}

int set_param(wtts_handle_t* h, ivUInt32 id, int value) {
  if (!h || !h->engine) return -1;
  // Widened through the signed type, so a negative value keeps its sign in the pointer-sized
  // parameter.
  return (int)ivTTS_SetParam(h->engine, id, (uintptr_t)(intptr_t)value);
}

}  // namespace

int ReadResCB(ivPointer param, void* dest, ivUInt32 offset, ivUInt32 size) {
  auto* h = static_cast<wtts_handle_t*>(param);
  // The offset is tested first, so the subtraction cannot wrap, as offset + size could. With a
  // 100-byte image, offset 96 and size 8 are refused, since 8 > 4.
  if (!h || !h->resource || !dest || offset > h->resourcesize || size > h->resourcesize - offset)
    return 0;
  memcpy(dest, h->resource + offset, size);
  return 1;
}

ivStatus OutputCB(ivPointer param, uint16_t code, const void* samples, ivUInt32 size) {
  auto* h = static_cast<wtts_handle_t*>(param);
  if (size % 2) puts("TTS error: OutputCB -- data size % 2!");
  int count = (int)(size / 2);
  if (count > WTTS_STEREO_FRAMES)
    puts("TTS error: OutputCB -- data size >MAX_TTS_OUTPUTDATASIZE!");
  const auto* mono = static_cast<const int16_t*>(samples);
  // Large blocks go in chunks of the stereo buffer; no sample is dropped.
  for (int at = 0; at < count; at += WTTS_STEREO_FRAMES) {
    // 10000 samples go as 4096, 4096 and 1808; a full chunk of 4096 makes 16384 stereo bytes,
    // exactly the buffer.
    int n = count - at < WTTS_STEREO_FRAMES ? count - at : WTTS_STEREO_FRAMES;
    wtts_change2channel(h, mono + at, n);
    if (!queue_stereo(h, n * 4)) return ivTTS_ERR_FAILED;
  }
  return 0;
}

wtts_handle_t* wtts_InitHandle(const char* respath) {
  void* mem = calloc(1, sizeof(wtts_handle_t));
  if (!mem) {
    puts("TTS error: no more memory,malloc tts handle failure!");
    return nullptr;
  }
  auto* h = new (mem) wtts_handle_t{};
  ttssem_init(&h->signal);
  h->pcm = consel_pcm_open(0, con_fifo_blocks, con_fifo_blocksize);
  if (!h->pcm) {
    puts("TTS error: no more memory,malloc pcm handle failure!");
    free_handle(h);
    return nullptr;
  }
  puts("TTS log: consel_pcm_open() succeed!");
  int loaded = wtts_Loadres(h, respath);
  if (loaded <= 0) {
    if (loaded == 0) puts("TTS error: open resource file error!");
    free_handle(h);
    return nullptr;
  }
  ivTResPackDescExt desc{};
  desc.pCBParam = h;
  desc.pfnRead = ReadResCB;
  ivHTTS engine = nullptr;
  // The image is loaded before this because ReadResCB serves the engine from it. Success is judged
  // by the engine pointer, not by the returned status.
  ivTTS_Create(&engine, h->heap, ivTTS_HEAP_SIZE, h, &desc, 1);
  if (!engine) {
    puts("TTS error: ivTTS_Create() error,can not create TTS handle!");
    free_handle(h);
    return nullptr;
  }
  h->engine = engine;
  ivTTS_SetParam(engine, ivTTS_PARAM_OUTPUT_CALLBACK, reinterpret_cast<uintptr_t>(&OutputCB));
  ivTTS_SetParam(engine, 0x101, 936);
  ivTTS_SetParam(engine, 0x100, 1);
  ivTTS_SetParam(engine, 0x102, 1);
  ivTTS_SetParam(engine, 0x501, 1);
  ivTTS_SetParam(engine, 0x504, 0);
  ivTTS_SetParam(engine, 0x600, 0);
  return h;
}

void wtts_ExitHandle(wtts_handle_t* h) {
  if (!h) return;
  if (h->engine) {
    // The thread must be joined before the engine it runs in is destroyed.
    wtts_SynthStop(h);
    ivTTS_Destroy(h->engine);
    h->engine = nullptr;
  }
  free_handle(h);
}

int wtts_SynthText(wtts_handle_t* h, const char* text, int size, WttsEndCallback endcb) {
  if (!valid(h, "wtts_SynthText")) return 0;
  if (!text || size <= 0) {
    puts("TTS error:wtts_SynthText error:ptext==NULL or len==0");
    return 0;
  }
  // Joins the previous thread first, since it may still be reading h->text, which is freed below.
  wtts_SynthStop(h);
  h->syncendcb = endcb;
  free(h->text);
  h->text = static_cast<char*>(malloc((size_t)size + 2));
  if (!h->text) {
    h->textsize = 0;
    puts("TTS error:wtts_SynthText can not malloc buffer to sync text");
    return 0;
  }
  memcpy(h->text, text, (size_t)size);
  h->text[size] = h->text[size + 1] = 0;
  h->textsize = size;
  // Started before the thread, because queue_stereo takes an idle output as the order to end.
  if (!consel_pcm_play(h->pcm, 2, 16, 16000)) {
    puts("TTS error:consel_pcm_play() return failure");
    return 0;
  }
  // A text that ended by itself leaves the flag set, as its stop joined without waiting.
  ttssem_clear(&h->signal);
  h->bforceexit.store(0);
  if (pthread_create(&h->thread, nullptr, wtts_task_synctext, h) != 0) {
    puts("TTS error: create thread error!");
    consel_pcm_stop(h->pcm);
    return 0;
  }
  h->threadexists = true;
  puts("TTS log: create thread succeed!");
  return 1;
}

void wtts_SynthStop(wtts_handle_t* h) {
  if (!valid(h, "wtts_SynthStop")) return;
  if (!h->threadexists) return;
  // The thread may finish just after this is read; its signal stays set, so the wait below still
  // returns.
  bool running = consel_pcm_getstatus(h->pcm) != PCM_STATE_IDLE;
  if (running) {
    puts("TTS log:start wtts_SynthStop");
    h->bforceexit.store(1);
    ttssem_wait(&h->signal);
  }
  // A thread whose output went idle is at its end: it is joined at once.
  pthread_join(h->thread, nullptr);
  h->threadexists = false;
  h->bforceexit.store(0);
  consel_pcm_stop(h->pcm);
  if (running) puts("TTS log:end wtts_SynthStop");
}

void wtts_SynthPause(wtts_handle_t* h) {
  if (!valid(h, "wtts_SynthPause")) return;
  // Only the output pauses; the thread stays alive, waiting for room in the FIFO or for the drain.
  if (consel_pcm_getstatus(h->pcm) == PCM_STATE_PLAYING) consel_pcm_pause(h->pcm);
}

int wtts_SynthPlay(wtts_handle_t* h) {
  if (!valid(h, "wtts_SynthPlay")) return 0;
  int state = consel_pcm_getstatus(h->pcm);
  // Nothing is restarted here: a playing or idle output just has its state returned.
  if (state != PCM_STATE_PAUSED) return state;
  consel_pcm_continue(h->pcm);
  return consel_pcm_getstatus(h->pcm);
}

int wtts_GetSynthState(wtts_handle_t* h) {
  if (!valid(h, "wtts_GetSynthState")) return 0;
  return consel_pcm_getstatus(h->pcm);
}

int wtts_SetSpeaker(wtts_handle_t* h, int v) { return set_param(h, 0x500, v); }
int wtts_SetSpeakStyle(wtts_handle_t* h, int v) { return set_param(h, 0x501, v); }
int wtts_SetSpeakSpeed(wtts_handle_t* h, int v) { return set_param(h, 0x502, v); }
int wtts_SetSpeakTone(wtts_handle_t* h, int v) { return set_param(h, 0x503, v); }
int wtts_SetSpeakEffect(wtts_handle_t* h, int v) { return set_param(h, 0x600, v); }
int wtts_SetTextMode(wtts_handle_t* h, int v) { return set_param(h, 0x101, v); }
