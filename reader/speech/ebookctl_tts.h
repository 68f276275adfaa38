// Read-aloud control of the reader window: the button, page after page, claiming the codec
// and holding off the idle timers while speaking. All on the window's thread.
#pragma once

#include <cstdint>

#include "consel_text.h"
#include "wtts.h"
#include "zarnof/zarnof_window.h"

constexpr const char* conEbookTtsResource = "/nand1/Resource.irf";
constexpr UINT conEbookCmdTtsDown = 1049;  // WM_COMMAND posted when a page was spoken
constexpr uint32_t conEbookImgPause = 1959;
constexpr uint32_t conEbookImgPlay = 1960;

// The window record's fields read-aloud works on (the reader window holds one).
struct EbookTtsView {
  HWND window;
  ConselTextHandle* text;
  int32_t curpage;
  int32_t totalpage;
  int32_t ttspage;  // the page last handed to speech
  ConselTextPageInfo pageinfo;
  // Re-arms the automatic page timer; true when it runs (may be none).
  bool (*rearm_pagetimer)(EbookTtsView* view);
};

extern HWND hButton;
extern HWND g_hParent;
extern int tts_state;
extern wtts_handle_t* gtts_htts;
extern HINSTANCE g_instance;

extern const int32_t tts_speed[11];
extern const int32_t tts_tone[11];
extern const int32_t tts_people[5];

void Ebookctl_TTSinit(EbookTtsView* view);
void wtts_loadcodepage(EbookTtsView* view);
int wtts_GetAudioTextSize(EbookTtsView* view);
int Ebook_TTSSynthText(wtts_handle_t* h, const char* text, int size, WttsEndCallback endcb);
void wtts_textend();
void Ebookctl_TTSsetting(EbookTtsView* view, int command);
void Ebookctl_setButtonSta(EbookTtsView* view, HWND button, int flag);
// The button (command 1), command 1049, and a page turned by the user.
void wtts_cmdpp(EbookTtsView* view);
void Ebookctl_TTSDown(EbookTtsView* view);
void wtts_cmdupdown(EbookTtsView* view);
// The window goes: speech stops, the codec is given back, the handle freed.
void Ebookctl_TTSexit(EbookTtsView* view);
