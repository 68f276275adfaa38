// Read-aloud control: parameters from the settings record, the button's states, reading on
// page after page, and the codec claim with the timers it holds off.
#include "ebookctl_tts.h"

#include <cstdio>

#include "ebook_save.h"
#include "zarnof/zarnof_controls.h"
#include "zarnof/zarnof_ipc.h"
#include "zarnof/zarnof_process.h"
#include "zarnof/zarnof_system.h"
#include "zarnof/zarnof_time.h"

// Runs reading aloud from the reader's button. A press speaks the current page; when it has been
// spoken, wtts_textend posts a command that Ebookctl_TTSDown answers by moving on and speaking the
// next one. Ebookctl_setButtonSta ties the picture, tts_state, the codec and the idle timers
// together, so the paths that start or end reading go through it. The globals are shared by these
// handlers, and gtts_htts stays null until the first successful init.
HWND hButton = 0;
HWND g_hParent = 0;
int tts_state = 0;
wtts_handle_t* gtts_htts = nullptr;
HINSTANCE g_instance = 0;

// Entry i is (i - 5) * 4096, so index 5 is the neutral 0 and index 7 gives 8192.
constexpr int32_t tts_speed[11] = {-20480, -16384, -12288, -8192, -4096, 0,
                                   4096,   8192,   12288,  16384, 20480};
constexpr int32_t tts_tone[11] = {-20480, -16384, -12288, -8192, -4096, 0,
                                  4096,   8192,   12288,  16384, 20480};
constexpr int32_t tts_people[5] = {3, 19, 14, 11, 15};

namespace {

constexpr int con_default_speed = 5, con_default_tone = 5, con_default_people = 0;

// A stored setting as a table index: out of range gives the default.
int table_index(uint32_t value, int count, int def) {
  // The unsigned compare covers both ends with one test. A stored speed of 11 is past the table
  // and becomes 5, which gives 0.
  return value < (uint32_t)count ? (int)value : def;
}

int speed_value() { return tts_speed[table_index(g_SaveFile.speed, 11, con_default_speed)]; }
int tone_value() { return tts_tone[table_index(g_SaveFile.pitch, 11, con_default_tone)]; }
int people_value() { return tts_people[table_index(g_SaveFile.speaker, 5, con_default_people)]; }

void set_button_image(HWND button, uint32_t image) {
  ZarButtonImages rec{g_instance, image, {0, 0}};
  // The record lives on this stack frame, which works because SendMessageW returns after the
  // message has been handled.
  SendMessageW(button, WM_SETCTRLIMAGES, 0, (LPARAM)(uintptr_t)&rec);
}

void claim_codec() {
  DWORD self = GetCurrentProcessId();
  DWORD holder = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
  // An answer of 0 or our own process id is taken as having the codec; another id names the
  // process that holds it.
  if (holder == 0 || holder == self) return;
  printf("%s(%d) : error : ", "Ebookctl_setButtonSta", __LINE__);
  printf("process (id=%d) hold codec \n", (int)holder);
  if ((int32_t)holder > 0) DestroyProcessWindow(holder);
  // Gives the other process time to let go before the second request. If the codec is still held,
  // this is logged and reading goes on regardless.
  Sleep(100);
  DWORD again = RequestDevice(ZAR_DEVICE_AUDIOCODEC);
  if (again != 0 && again != self) {
    printf("%s(%d) : error : ", "Ebookctl_setButtonSta", __LINE__);
    printf("process (id=%d) don't release codec \n", (int)again);
  }
}

// Speaks the current page from its start; false when speaking could not start.
bool speak_current(EbookTtsView* view) {
  // Noted before the call, also when it fails, so later presses and page turns can compare it with
  // curpage.
  view->ttspage = view->curpage;
  return Ebook_TTSSynthText(gtts_htts, view->pageinfo.firstline, wtts_GetAudioTextSize(view),
                            wtts_textend) == 1;
}

void speak_or_release(EbookTtsView* view) {
  // Undoes the start when speech fails: the codec is given back and the button shows play again.
  if (!speak_current(view)) Ebookctl_setButtonSta(view, hButton, 1);
}

}  // namespace

void Ebookctl_TTSinit(EbookTtsView* view) {
  // Repeated calls keep the existing handle. After a failed init it is still null, so the next
  // press tries again.
  if (gtts_htts) return;
  gtts_htts = wtts_InitHandle(conEbookTtsResource);
  if (!gtts_htts) return;
  wtts_SetSpeaker(gtts_htts, people_value());
  wtts_SetSpeakStyle(gtts_htts, (int)g_SaveFile.style);
  wtts_SetSpeakSpeed(gtts_htts, speed_value());
  wtts_SetSpeakTone(gtts_htts, tone_value());
  wtts_SetSpeakEffect(gtts_htts, (int)g_SaveFile.effect);
  wtts_SetTextMode(gtts_htts, 936);
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_RESTART);
}

void wtts_loadcodepage(EbookTtsView* view) {
  int cp;
  // The results are Windows code pages: 1200 and 1201 are UTF-16 little and big endian, 65001 is
  // UTF-8 and 936 is the Chinese code page used for the remaining formats.
  switch (consel_text_getformat(view->text)) {
    case 1: cp = 1200; break;
    case 2: cp = 1201; break;
    case 3: cp = 65001; break;
    default: cp = 936; break;
  }
  wtts_SetTextMode(gtts_htts, cp);
}

// Adds up the line lengths in bytes, so the page is spoken as one run from firstline. A count
// outside 0 to MAX_LINES_PERPAGE gives 0 and keeps the loop inside linelen.
int wtts_GetAudioTextSize(EbookTtsView* view) {
  int size = 0;
  int lines = view->pageinfo.linecount;
  if (lines < 0 || lines > MAX_LINES_PERPAGE) return 0;
  for (int i = 0; i < lines; ++i) size += view->pageinfo.linelen[i];
  return size;
}

int Ebook_TTSSynthText(wtts_handle_t* h, const char* text, int size, WttsEndCallback endcb) {
  HANDLE process = GetCurrentProcess();
  // The class is 256 just around the synthesis call and is set to 32 afterwards, also when the
  // call fails.
  SetPriorityClass(process, 256);
  int r = wtts_SynthText(h, text, size, endcb);
  SetPriorityClass(process, 32);
  CloseHandle(process);
  return r;
}

// Posting returns without waiting, so the page change is done later by the window's message
// handling and not inside this callback.
void wtts_textend() { PostMessageW(g_hParent, WM_COMMAND, conEbookCmdTtsDown, 0); }

// The command just tells which setting changed; its value comes from g_SaveFile, so the record
// must be updated before this call. Commands 1091 to 1101 are eleven, one for each tts_speed
// entry.
void Ebookctl_TTSsetting(EbookTtsView* view, int command) {
  if (!gtts_htts) return;
  if (command >= 1091 && command <= 1101) wtts_SetSpeakSpeed(gtts_htts, speed_value());
  else if (command >= 1080 && command <= 1090) wtts_SetSpeakTone(gtts_htts, tone_value());
  else if (command >= 1050 && command <= 1054) wtts_SetSpeaker(gtts_htts, people_value());
  else if (command >= 1060 && command <= 1062) wtts_SetSpeakStyle(gtts_htts, (int)g_SaveFile.style);
  else if (command >= 1070 && command <= 1077) wtts_SetSpeakEffect(gtts_htts, (int)g_SaveFile.effect);
}

// Flag 0 starts reading, any other value ends it.
void Ebookctl_setButtonSta(EbookTtsView* view, HWND button, int flag) {
  if (flag == 0) {
    tts_state = 1;
    claim_codec();
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
    SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
    set_button_image(button, conEbookImgPause);
    return;
  }
  tts_state = 0;
  ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
  // The automatic page timer holds the idle timers off itself while it runs.
  bool autoturn = view && view->rearm_pagetimer && view->rearm_pagetimer(view);
  if (!autoturn) {
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
    SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);
  }
  set_button_image(button, conEbookImgPlay);
}

void wtts_cmdpp(EbookTtsView* view) {
  Ebookctl_TTSinit(view);
  if (!gtts_htts) return;
  switch (wtts_GetSynthState(gtts_htts)) {
    case PCM_STATE_IDLE:
      // The codec is claimed here, before speech asks for the sound device.
      Ebookctl_setButtonSta(view, hButton, 0);
      wtts_loadcodepage(view);
      speak_or_release(view);
      break;
    case PCM_STATE_PLAYING:
      Ebookctl_setButtonSta(view, hButton, 1);
      view->ttspage = view->curpage;
      wtts_SynthPause(gtts_htts);
      break;
    default:  // paused
      Ebookctl_setButtonSta(view, hButton, 0);
      // Resumes in mid-page if the page is unchanged. Paused on page 3 and turned to page 4,
      // ttspage differs and page 4 is spoken from its start.
      if (view->ttspage == view->curpage) wtts_SynthPlay(gtts_htts);
      else speak_or_release(view);
      break;
  }
}

void Ebookctl_TTSDown(EbookTtsView* view) {
  if (tts_state != 1 || !gtts_htts) return;  // a stop came after the page ended: nothing to do
  // The next page is loaded before curpage moves, so a failed load leaves the page number alone
  // and ends reading. With 10 pages, curpage 8 goes on to 9, and at 9 the test 10 < 10 fails.
  if (view->curpage + 1 < view->totalpage &&
      consel_text_getpageinfo(view->text, view->curpage + 1, &view->pageinfo) == 0) {
    ++view->curpage;
    speak_or_release(view);
  } else {
    Ebookctl_setButtonSta(view, hButton, 1);
    wtts_SynthStop(gtts_htts);
  }
  if (view->window) InvalidateRect(view->window, nullptr, FALSE);
}

void wtts_cmdupdown(EbookTtsView* view) {
  if (tts_state != 1 || !gtts_htts) return;
  // Expects curpage and pageinfo to show the turned page already. An unchanged page keeps
  // speaking, unless it is the last one, where reading ends.
  if (view->curpage != view->ttspage) {
    speak_or_release(view);
  } else if (view->curpage == view->totalpage - 1) {
    Ebookctl_setButtonSta(view, hButton, 1);
    SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
  }
}

void Ebookctl_TTSexit(EbookTtsView* view) {
  SetTimingtaskStaus(ZAR_TASK_PLAYBACK, ZAR_TASK_SUSPEND);
  // A paused reader has tts_state 0 and gave the codec back when it paused.
  if (tts_state) Ebookctl_setButtonSta(view, hButton, 1);
  wtts_ExitHandle(gtts_htts);
  // Null makes a page-end command that is still queued return early in Ebookctl_TTSDown.
  gtts_htts = nullptr;
}
