// The reader's commands: opening and loading a book, turning pages, the automatic page timer,
// the file dialog, bookmarks of the open book and read-aloud settings.
#include <cstring>

#include "ebook_bookmark.h"
#include "ebook_text.h"
#include "ebook_window.h"
#include "soc_log.h"

namespace {

// Carries out the reader window's commands on one Ebook_Window. Ebookctl_Command picks the
// handler; opening a file or a bookmark puts the wanted page in curpage, and Ebookctl_LoadFile
// then paginates the book, brings that page into range and fetches its lines. Page turns and seeks
// change curpage first and then go through Ebookctl_updatepage. The view, g_SaveFile and the
// read-aloud state are shared by the handlers. Speech is stopped before the text handle is
// paginated again or closed, because the page's lines lie in its buffer.
constexpr UINT conTtsSetFirst = 1050, conTtsSetLast = 1101;

UINT timer_ms() { return g_SaveFile.autotime * 1000; }

// The open book's file name: after the last "\" of the path.
const char16_t* name_of(const char16_t* path, int* len) {
  // For "d:\a\b.txt" this returns "b.txt" and length 5. An empty path or one ending in "\" gives
  // -1, which Ebookctl_addbkmark refuses. The result points into path, so w->filename is a view of
  // w->bookpath, not a copy.
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  *len = path[0] && *name ? lstrlenW(name) : -1;
  return name;
}

bool has_book(const Ebook_Window* w) { return w->view.text && w->view.totalpage > 0; }

// A page turn shows the page and lets read-aloud follow.
void Ebookctl_updatepage(Ebook_Window* w) {
  // curpage must already lie within 0..totalpage-1, as the callers ensure. The record is refilled
  // before read-aloud and the repaint turn to it.
  consel_text_getpageinfo(w->view.text, w->view.curpage, &w->view.pageinfo);
  wtts_cmdupdown(&w->view);
  InvalidateRect(w->view.window, nullptr, FALSE);
}

// Speech stopped and the codec given back; rearm: the page timer is set again (not when the
// book closes for the file dialog).
void release_speech(Ebook_Window* w, bool rearm) {
  if (!gtts_htts) return;
  if (tts_state == 1) Ebookctl_setButtonSta(rearm ? &w->view : nullptr, hButton, 1);
  wtts_SynthStop(gtts_htts);
}

// The folder of the open book, with its last "\", into the dialog's start folder.
void set_dialogdir(Ebook_Window* w) {
  // cut ends one past the last "\": "d:\books\a.txt" gives 9 and the folder "d:\books\". Without a
  // "\" it stays 0, the folder becomes empty and Ebookctl_Explore passes a null start folder.
  int cut = 0;
  for (int i = 0; i < conEbookPathUnits - 1 && w->bookpath[i]; ++i)
    if (w->bookpath[i] == u'\\') cut = i + 1;
  memcpy(w->dialogdir, w->bookpath, cut * sizeof(char16_t));
  w->dialogdir[cut] = 0;
}

void Ebookctl_Explore(HWND hwnd, Ebook_Window* w) {
  Ebookctl_CloseBook(w);
  w->ofn.lpstrInitialDir = w->dialogdir[0] ? w->dialogdir : nullptr;
  BOOL chosen = GetOpenFileNameW(&w->ofn);
  SetFocus(hwnd);  // the keys come here again once the dialog is gone
  if (chosen) PostMessageW(hwnd, WM_COMMAND, EBOOK_CMD_OPEN, 0);
  else PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void Ebookctl_back(HWND hwnd, Ebook_Window* w) {
  // The reading position is saved first, while path and page still belong to the open book; both
  // ways out below give the book up.
  if (w->view.text && w->bookpath[0]) Ebookctl_saveBreakPoint(&g_SaveFile, w->bookpath, w->view.curpage);
  if (!w->nofile) {
    // The window's end saves the settings and ends the loop with 0.
    DestroyWindow(hwnd);
    return;
  }
  Ebookctl_KillTimer(w);
  set_dialogdir(w);
  PostMessageW(hwnd, WM_COMMAND, EBOOK_CMD_EXPLORE, 0);
}

void Ebookctl_selectfontsize(Ebook_Window* w) {
  // Sampled before the reload, because Ebookctl_LoadFile stops the synthesis and the answer would
  // then be lost.
  bool speaking = tts_state == 1 && gtts_htts && wtts_GetSynthState(gtts_htts) == PCM_STATE_PLAYING;
  Ebookctl_LoadFile(w);
  if (speaking) wtts_cmdpp(&w->view);
}

// Restarts a running page timer's full period.
void restart_countdown(HWND hwnd, Ebook_Window* w) {
  if (!w->autotimer) return;
  KillTimer(hwnd, conEbookPageTimer);
  SetTimer(hwnd, conEbookPageTimer, timer_ms(), nullptr);
}

// The slot comes straight from a message parameter, so its range is checked before it indexes
// marks; a namelen of 0 means an empty slot.
bool mark_slot(LPARAM slot) { return slot >= 0 && slot < conEbookBookmarks && g_SaveFile.marks[slot].namelen > 0; }

}  // namespace

bool Ebookctl_SetTimer(Ebook_Window* w) {
  HWND hwnd = w->view.window;
  if (g_SaveFile.autotime == 0) {
    KillTimer(hwnd, conEbookPageTimer);
    w->autotimer = 0;
    return false;
  }
  // A timer that already runs keeps its period here. A changed autotime reaches it through
  // restart_countdown, which sets the timer anew.
  if (!w->autotimer) {
    SetTimer(hwnd, conEbookPageTimer, timer_ms(), nullptr);
    w->autotimer = 1;
  }
  // Only done while tts_state is 0; in other states the two power tasks are left as they are, here
  // and in Ebookctl_KillTimer.
  if (!tts_state) {
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_SUSPEND);
    SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_SUSPEND);
  }
  return true;
}

void Ebookctl_KillTimer(Ebook_Window* w) {
  if (g_SaveFile.autotime == 0) return;
  if (w->autotimer) KillTimer(w->view.window, conEbookPageTimer);
  w->autotimer = 0;
  if (!tts_state) {
    SetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF, ZAR_TASK_RESTART);
    SetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF, ZAR_TASK_RESTART);
  }
}

void Ebookctl_CloseBook(Ebook_Window* w) {
  // Read-aloud and the drawing read the page's lines from the text handle's buffer.
  release_speech(w, false);
  // The record holds pointers into the handle's buffer, so it is cleared before the handle is
  // closed. With totalpage 0, has_book fails and page turns, seeks and new bookmarks do nothing.
  memset(&w->view.pageinfo, 0, sizeof w->view.pageinfo);
  w->view.totalpage = 0;
  if (w->view.text) consel_text_close(w->view.text);
  w->view.text = nullptr;
  InvalidateRect(w->view.window, nullptr, FALSE);
}

void Ebookctl_LoadFile(Ebook_Window* w) {
  EbookTtsView& v = w->view;
  if (!v.text) return;
  if (gtts_htts) wtts_SynthStop(gtts_htts);
  g_hfont = GetStockObject((int)g_SaveFile.font);
  // The font's height decides the lines per page, so a new font means counting all pages again; a
  // page number may then stand for other text.
  int lines = Ebookctl_linesperpage(GetFontHeight(g_hfont));
  memset(&v.pageinfo, 0, sizeof v.pageinfo);
  int total = 0, format = 0;
  Ebookctl_LoadTxtFile(v.text, w->bookpath, &total, &format, lines);
  v.totalpage = total;
  w->format = format;
  // The order matters: page 40 of a 12-page book becomes 11, while a book without pages gives -1
  // here and 0 from the next line.
  if (v.curpage >= total) v.curpage = total - 1;
  if (v.curpage < 0) v.curpage = 0;
  if (total > 0) consel_text_getpageinfo(v.text, v.curpage, &v.pageinfo);
  w->filename = name_of(w->bookpath, &w->namelen);
  Ebook_res_setfilename(w->draw, w->filename);
  if (tts_state == 1) Ebookctl_setButtonSta(&v, hButton, 1);
  InvalidateRect(v.window, nullptr, FALSE);
}

void Ebookctl_Selectefile(Ebook_Window* w, int page) {
  w->view.curpage = page;
  // A book that matches the saved path, whatever its letter case, opens at the saved page instead
  // of the one passed in.
  if (g_SaveFile.resumepath[0] && lstrcmpiW(w->bookpath, g_SaveFile.resumepath) == 0)
    w->view.curpage = g_SaveFile.resumepage;
  // A handle left from an earlier book is used again; Ebookctl_LoadFile returns at once without
  // one.
  if (!w->view.text) w->view.text = consel_text_open();
  if (!w->view.text) {
    SOC_ERR("no memory for the text handle\n");
    return;
  }
  Ebookctl_LoadFile(w);
  Ebookctl_SetTimer(w);
}

void Ebookctl_pageup(Ebook_Window* w) {
  if (!has_book(w) || w->view.curpage <= 0) return;
  --w->view.curpage;
  Ebookctl_updatepage(w);
}

void Ebookctl_pagedown(Ebook_Window* w) {
  if (!has_book(w)) return;
  if (w->view.curpage < w->view.totalpage - 1) {
    ++w->view.curpage;
    Ebookctl_updatepage(w);
  } else {
    // On the last page there is nothing to turn to, so the command ends read-aloud instead.
    release_speech(w, true);
  }
}

void Ebookctl_seekPagePos(Ebook_Window* w, int page) {
  if (!has_book(w)) return;
  // has_book guarantees at least one page, so the two limits leave a valid index. Seeking to the
  // current page returns early and does not disturb read-aloud.
  if (page >= w->view.totalpage) page = w->view.totalpage - 1;
  if (page < 0) page = 0;
  if (page == w->view.curpage) return;
  w->view.curpage = page;
  Ebookctl_updatepage(w);
}

void Ebookctl_addbkmark(Ebook_Window* w) {
  if (!has_book(w) || w->namelen <= 0) return;
  if (BookMark_AddBookMark(&g_SaveFile, w->bookpath, w->namelen, 1, w->view.curpage))
    Ebook_Messagebox(IDS_EBOOK_MARKADDED, MB_ICONQUESTION);
  else
    Ebook_Messagebox(IDS_EBOOK_MARKSFULL, MB_ICONEXCLAMATION);
}

void Ebookctl_delbkmark(Ebook_Window*) {
  char16_t text[129] = {};
  LoadStringW(g_instance, IDS_EBOOK_DELALL, text, 128);
  if (MessageBoxW(0, text, u"", MB_ICONQUESTION | MB_YESNO) == IDYES) BookMark_DelAllMark(&g_SaveFile);
}

void Ebookctl_delonebkmark(Ebook_Window*, LPARAM slot) {
  if (mark_slot(slot)) BookMark_DelOneMark(&g_SaveFile, (int)slot);
}

void Ebookctl_loadbkmark(Ebook_Window* w, LPARAM slot) {
  if (!mark_slot(slot)) return;
  const Ebook_BookMark& m = g_SaveFile.marks[slot];
  if (!lstrcpynW(w->bookpath, m.path, conEbookPathUnits)) return;
  // The mark's own page is used, not the resume page as in Ebookctl_Selectefile; Ebookctl_LoadFile
  // lowers it if the book now has fewer pages.
  w->view.curpage = m.page;
  if (!w->view.text) w->view.text = consel_text_open();
  if (!w->view.text) return;
  Ebookctl_LoadFile(w);
  Ebookctl_SetTimer(w);
}

void Ebookctl_Command(HWND hwnd, Ebook_Window* w, WPARAM wParam, LPARAM lParam) {
  UINT command = LOWORD(wParam);
  bool plain = HIWORD(wParam) == 0;
  // Any plain command starts the page timer's period over, so a page just turned by hand stays for
  // the full time.
  if (plain) restart_countdown(hwnd, w);
  // A nonzero high word is a control's notification code; for the commands in this range only the
  // plain form counts.
  if (command >= EBOOK_CMD_TTS && command <= EBOOK_CMD_BACK && !plain) return;
  switch (command) {
    case EBOOK_CMD_TTS:
      if (has_book(w)) wtts_cmdpp(&w->view);
      break;
    case EBOOK_CMD_VOLUME:
      w->voicebar = !w->voicebar;
      if (w->voicebar) SetWindowLayer(g_hVoiceSz, 1);
      ShowWindow(g_hVoiceSz, w->voicebar ? SW_SHOW : SW_HIDE);
      break;
    case EBOOK_CMD_PAGEUP:
      Ebookctl_pageup(w);
      break;
    case EBOOK_CMD_PAGEDOWN:
      Ebookctl_pagedown(w);
      break;
    case EBOOK_CMD_MENU:
      Ebookctl_KillTimer(w);
      Ebook_showmenu(hwnd);
      break;
    case EBOOK_CMD_BACK:
      Ebookctl_back(hwnd, w);
      break;
    case EBOOK_CMD_RELOAD:
      Ebookctl_LoadFile(w);
      break;
    case EBOOK_CMD_SEEK:
      // Limited before the cast, since an LPARAM can be wider than int and a large value could
      // otherwise wrap to some other page.
      Ebookctl_seekPagePos(w, lParam < 0 ? 0 : lParam > CONSEL_TEXT_MAX_PAGES ? CONSEL_TEXT_MAX_PAGES : (int)lParam);
      break;
    case EBOOK_CMD_OPEN:
      Ebookctl_Selectefile(w, 0);
      break;
    case EBOOK_CMD_EXPLORE:
      Ebookctl_Explore(hwnd, w);
      break;
    case EBOOK_CMD_FONT:
      Ebookctl_selectfontsize(w);
      break;
    case EBOOK_CMD_OPENMARK:
      Ebookctl_loadbkmark(w, lParam);
      break;
    case EBOOK_CMD_ADDMARK:
      Ebookctl_addbkmark(w);
      break;
    case EBOOK_CMD_DELMARKS:
      Ebookctl_delbkmark(w);
      break;
    case EBOOK_CMD_DELMARK:
      Ebookctl_delonebkmark(w, lParam);
      break;
    case EBOOK_CMD_TTSSET:
      if (lParam >= conTtsSetFirst && lParam <= conTtsSetLast) Ebookctl_TTSsetting(&w->view, (int)lParam);
      break;
    case conEbookCmdTtsDown:
      Ebookctl_TTSDown(&w->view);
      break;
    case EBOOK_CMD_REARM:
      Ebookctl_SetTimer(w);
      break;
    default:
      break;
  }
}
