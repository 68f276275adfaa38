// The command layer's start and end, the play list and playback commands.
#include "msc_procmd.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

#include "consel_id3.h"
#include "msc_playlist.h"
#include "soc_log.h"
#include "zarnof/zarnof.h"

// Turns the window's commands into calls on one shared player object, the play list module and the
// system's device, priority and power-off services. MSC_ProCmd_Init has to run first: it notes the
// calling thread, claims the codec and opens the player that later calls reach through haudioctl.
// The list is filled before playing, because MSC_ProCmd_Play_Track takes its path from the list's
// current entry, reloads MSC_ID3_Info from that file and then starts the player. Playing and
// resuming suspend the automatic power-off; pausing, stopping and MSC_ProCmd_Deinit restart it.
ConselAudio* haudioctl = nullptr;
MSC_ID3_Info_t MSC_ID3_Info = {};
MSC_AB_Info_t MSC_AB_Info = {};

namespace {

constexpr DWORD conPriorityPlay = 256;
constexpr DWORD conPriorityNormal = 32;
constexpr DWORD conCodecReleaseMs = 100;

std::thread::id g_window_thread;

// The codec for this run: a holder is asked to close once; the player opens either way.
void claim_codec() {
  // 0 means the claim was granted; any other answer is the id of the process that holds the codec.
  DWORD holder = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
  if (holder == 0) return;
  soc_log_info("%s(%d) :", "MSC_ProCmd_Init", 33);
  soc_log_info("process (id=%d) hold codec \n", int(holder));
  DestroyProcessWindow(holder);
  // The holder gives the codec back from its own process, so the second claim waits 100 ms for
  // that.
  Sleep(conCodecReleaseMs);
  holder = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
  if (holder == 0) return;
  soc_log_error("%s(%d) : error : process (id=%d) don't release codec \n", "MSC_ProCmd_Init", 40, int(holder));
}

// One tag text into a 256-unit field: UTF-16 as it is, 8-bit text through the code page.
void copy_tag(const ConselId3Info& info, int field, char16_t* out) {
  out[0] = 0;
  const int bytes = info.length[field];
  if (bytes <= 0) return;
  // 8-bit text is converted up to its NUL, since the call below gets -1 as length; the byte count
  // then only tells whether there is a text.
  const auto* text = reinterpret_cast<const char*>(info.text[field]);
  if (info.wide[field]) {
    // Bytes become units, capped at 255 to keep room for the terminator: 600 bytes are 300 units
    // and are cut to 255.
    const int units = std::min(bytes / 2, MSC_ID3_UNITS - 1);
    memcpy(out, text, size_t(units) * 2);
    out[units] = 0;
  } else if (MultiByteToWideChar(0, 0, text, -1, out, MSC_ID3_UNITS) <= 0) {
    // A failed conversion shows as an empty tag, not as whatever the call left in the field.
    out[0] = 0;
  }
  out[MSC_ID3_UNITS - 1] = 0;
}

void load_tags(const char16_t* path) {
  // With the lengths zeroed first, a load that fills in nothing empties all three fields, so the
  // last track's tags do not stay on show.
  ConselId3Info info{};
  consel_id3_load(path, &info, 7, -1);
  copy_tag(info, CONSEL_ID3_TITLE, MSC_ID3_Info.title);
  copy_tag(info, CONSEL_ID3_ARTIST, MSC_ID3_Info.artist);
  copy_tag(info, CONSEL_ID3_ALBUM, MSC_ID3_Info.album);
}

void set_priority(DWORD priority) {
  HANDLE self = GetCurrentProcess();
  SetPriorityClass(self, priority);
  CloseHandle(self);
}

}  // namespace

void MSC_ProCmd_Init(int32_t mode) {
  g_window_thread = std::this_thread::get_id();
  claim_codec();
  haudioctl = consel_audio_open();
  MSC_Playlist_Init(mode);
}

void MSC_ProCmd_Deinit() {
  consel_audio_close(haudioctl);
  haudioctl = nullptr;
  MSC_Playlist_Deinit();
  MSC_ID3_Info.title[0] = MSC_ID3_Info.artist[0] = MSC_ID3_Info.album[0] = 0;
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  // The codec is offered to others only after the player has been closed.
  ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
}

void MSC_ProCmd_FillTracklist(const char16_t* buffer, int32_t mode) {
  // The old list goes even when the buffer is null, which leaves an empty list.
  MSC_Playlist_Reset(mode);
  if (!buffer) return;
  const char16_t* end = buffer + MSC_FILL_BUFFER_BYTES / 2;
  // Each path is measured only within what is left of the buffer: one without its terminator
  // there ends the list.
  for (const char16_t* p = buffer; p < end;) {
    const char16_t* stop = std::find(p, end, u'\0');
    // stop == p is the empty path that ends the list; stop == end is a path cut off by the end of
    // the buffer, which is dropped.
    if (stop == end || stop == p) return;
    if (MSC_Playlist_Insert_Contentslist(p, PathFindFileNameW(p)) != 0)
      soc_log_error("%s a path was not added\n", __func__);
    p = stop + 1;
  }
}

void MSC_ProCmd_ClearTracklist(int32_t mode) { MSC_Playlist_Reset(mode); }
// Takes an index from 0 and passes a track number from 1, so 0 selects track 1.
// MSC_ProCmd_Get_IndexNum returns the list's number as it is.
void MSC_ProCmd_Set_IndexNum(int32_t index) { MSC_Playlist_Set_CurrentTrack(index + 1); }
int32_t MSC_ProCmd_Get_IndexNum() { return MSC_Playlist_Get_CurrentNum(); }
int32_t MSC_ProCmd_Get_TotalNum() { return MSC_Playlist_Get_TotalNum(); }
void MSC_ProCmd_Set_PlayMode(int32_t mode) { MSC_Playlist_Set_Mode(mode); }
int32_t MSC_ProCmd_Get_PlayMode() { return MSC_Playlist_Get_Mode(); }
int32_t MSC_ProCmd_Next_Track() { return MSC_Playlist_NextTrack(); }
int32_t MSC_ProCmd_Prev_Track() { return MSC_Playlist_PrevTrack(); }

int32_t MSC_ProCmd_Play_Done() {
  // The end-of-track callback runs on the sink's thread and only posts: the list is stepped here.
  assert(std::this_thread::get_id() == g_window_thread);
  return MSC_Playlist_PlayDone();
}

const char16_t* MSC_ProCmd_Get_FileName() {
  const MSC_Playlist_Entry* e = MSC_Playlist_Get_CurrentTrack();
  return e ? e->name : nullptr;
}

const char16_t* MSC_ProCmd_Get_FilePath() {
  const MSC_Playlist_Entry* e = MSC_Playlist_Get_CurrentTrack();
  return e ? e->path : nullptr;
}

// Returns -1 when there is no current track or its file is gone, before tags, priority or player
// are touched; otherwise the player's own result, 0 when it plays.
int32_t MSC_ProCmd_Play_Track(CONSEL_AUDIO_ENDCB callback) {
  const char16_t* path = MSC_ProCmd_Get_FilePath();
  if (!path || !dlgGetFileNameIsExist(path)) return -1;
  load_tags(path);
  // The raised priority covers the start alone and is put back whether or not it succeeds.
  set_priority(conPriorityPlay);
  int r = consel_audio_play(haudioctl, path, -1, -1, callback);
  set_priority(conPriorityNormal);
  // Only a track that plays holds the power-off back.
  if (r == 0) SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
  return r;
}

void MSC_ProCmd_Stop() {
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  consel_audio_stop(haudioctl);
}

void MSC_ProCmd_Pause() {
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
  consel_audio_pause(haudioctl);
}

void MSC_ProCmd_Rerume() {
  SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
  consel_audio_resume(haudioctl);
}

void MSC_ProCmd_Seek(int32_t ms) { consel_audio_seek(haudioctl, ms); }
void MSC_ProCmd_FF() { consel_audio_ff(haudioctl); }
void MSC_ProCmd_Rew() { consel_audio_rew(haudioctl); }
int32_t MSC_ProCmd_Get_State() { return consel_audio_getstatus(haudioctl); }
int32_t MSC_ProCmd_Get_NowTime() { return consel_audio_getnowtime(haudioctl); }
int32_t MSC_ProCmd_Get_TotalTime() { return consel_audio_gettotaltime(haudioctl); }
int MSC_ProCmd_Get_Spectrum(int32_t left[16], int32_t right[16]) {
  return consel_audio_getspectrum(haudioctl, left, right);
}

const char16_t* MSC_ProCmd_Get_Title() { return MSC_ID3_Info.title; }
const char16_t* MSC_ProCmd_Get_Artist() { return MSC_ID3_Info.artist; }
const char16_t* MSC_ProCmd_Get_Album() { return MSC_ID3_Info.album; }
