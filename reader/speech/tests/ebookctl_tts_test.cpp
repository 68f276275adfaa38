// The read-aloud control over a harness in place of the reader window: a paginated book, a
// main window that takes command 1049 and a button that records its picture. Reading on to
// the end, the button's states, page turns, the settings' speed, the codec claim from another
// program, and the failure paths giving everything back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>

#include "ebook_save.h"
#include "ebookctl_tts.h"
#include "wtts_support.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_controls.h"
#include "zarnof/zarnof_process.h"
#include "zarnof/zarnof_session.h"
#include "zarnof/zarnof_system.h"
#include "zarnof_peer.h"

namespace {

EbookTtsView g_view;
int g_downs = 0;
uint32_t g_image = 0;

LRESULT main_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == conEbookCmdTtsDown) {
    ++g_downs;
    Ebookctl_TTSDown(&g_view);
    return 0;
  }
  if (msg == WM_SETCTRLIMAGES) {
    g_image = reinterpret_cast<const ZarButtonImages*>(lParam)->image;
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A line is up to and including its newline.
int line_cb(uint32_t, char* text, int bytes, uint32_t) {
  for (int i = 0; i < bytes; ++i)
    if (text[i] == '\n') return i + 1;
  return bytes;
}

// Three pages of two lines: 3, 2 and 4 words.
constexpr const char* con_book = "one two\nthree\nfour\nfive\nsix seven\neight nine\n";
constexpr size_t con_page_words[3] = {3, 2, 4};

struct Reader : testing::Test {
  void SetUp() override {
    board_knob_set("tts", "backend", "tone");
    ASSERT_TRUE(tts_install_resource());
    rec = sound_record_begin();
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/reader"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = main_proc;
    wc.lpszClassName = u"EbookTest";
    RegisterClassW(&wc);
    g_hParent = CreateWindowExW(0, u"EbookTest", u"Reader", WS_VISIBLE, 0, 0, 800, 480, 0, 0,
                                GetInstanceHandle(), nullptr);
    hButton = CreateWindowExW(0, u"EbookTest", u"tts", WS_CHILD, 0, 0, 40, 40, g_hParent, 0,
                              GetInstanceHandle(), nullptr);
    ASSERT_NE(hButton, 0u);
    memset(&g_SaveFile, 0, sizeof g_SaveFile);
    g_SaveFile.speed = g_SaveFile.pitch = 5;
    g_view = EbookTtsView{};
    load(con_book);
    g_downs = 0;
    g_image = 0;
  }
  void TearDown() override {
    Ebookctl_TTSexit(&g_view);
    consel_text_close(g_view.text);
    g_consel_pcm_threadcreate = pthread_create;
    sysUserSessionLocalClose(0);
  }
  void load(const std::string& book) {
    if (g_view.text) consel_text_close(g_view.text);
    ASSERT_TRUE(test_write_file("/nand2/book.txt", book));
    g_view.text = consel_text_open();
    ASSERT_EQ(consel_text_play(g_view.text, u"d:\\book.txt", 2, line_cb, 0), CONSEL_TEXT_OK);
    g_view.totalpage = consel_text_gettotalpage(g_view.text);
    turn(0);
  }
  void turn(int page) {
    g_view.curpage = page;
    ASSERT_EQ(consel_text_getpageinfo(g_view.text, page, &g_view.pageinfo), 0);
  }
  // Dispatches messages until done holds or ms pass.
  bool pump(int ms, const std::function<bool()>& done) {
    return test_within(ms, [&] {
      MSG m;
      while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      return done();
    }, 2);
  }
  size_t recorded_bytes() {
    size_t n = 0;
    for (const sound_segment& s : sound_record_read(rec)) n += s.data.size();
    return n;
  }
  void expect_released() {
    EXPECT_EQ(tts_state, 0);
    EXPECT_EQ(g_image, conEbookImgPlay);
    EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_RESTART);
    EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_BACKLIGHTOFF), ZAR_TASK_RESTART);
    EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);  // free: ours now
    ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
  }
  std::string rec;
};

TEST_F(Reader, ReadsOnToTheLastPage) {
  wtts_cmdpp(&g_view);
  EXPECT_EQ(tts_state, 1);
  EXPECT_EQ(g_image, conEbookImgPause);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_AUTOPOWEROFF), ZAR_TASK_SUSPEND);
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_PLAYBACK), ZAR_TASK_RESTART);
  ASSERT_TRUE(pump(20000, [] { return tts_state == 0; }));
  EXPECT_EQ(g_view.curpage, 2);
  EXPECT_EQ(g_view.ttspage, 2);
  EXPECT_EQ(g_downs, 3);
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_IDLE);
  expect_released();
  bool fmt = false;
  std::vector<int16_t> s = tts_recorded(rec, &fmt);
  EXPECT_TRUE(fmt);
  EXPECT_EQ(s.size(), (con_page_words[0] + con_page_words[1] + con_page_words[2]) *
                          tts_word_samples * 2);
}

TEST_F(Reader, ButtonPausesContinuesAndFollowsPageTurns) {
  wtts_cmdpp(&g_view);  // speaks page 0
  usleep(200000);
  wtts_cmdpp(&g_view);  // pauses
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_PAUSED);
  EXPECT_EQ(tts_state, 0);
  EXPECT_EQ(g_image, conEbookImgPlay);
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);  // released while paused
  ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
  usleep(50000);
  size_t held = recorded_bytes();
  usleep(200000);
  EXPECT_LE(recorded_bytes(), held + 16);
  wtts_cmdpp(&g_view);  // same page: continues
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_PLAYING);
  EXPECT_EQ(g_image, conEbookImgPause);
  wtts_cmdpp(&g_view);  // pause, turn, press: the new page from its start
  turn(1);
  wtts_cmdpp(&g_view);
  EXPECT_EQ(g_view.ttspage, 1);
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_PLAYING);
  // A page turned while speaking is spoken instead; the stop during speech posts no 1049.
  turn(2);
  wtts_cmdupdown(&g_view);
  EXPECT_EQ(g_view.ttspage, 2);
  auto t0 = std::chrono::steady_clock::now();
  Ebookctl_TTSexit(&g_view);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  pump(100, [] { return false; });
  EXPECT_EQ(g_downs, 0);
  EXPECT_EQ(g_view.curpage, 2);
  expect_released();
  EXPECT_EQ(GetTimingtaskStaus(ZAR_TASK_PLAYBACK), ZAR_TASK_SUSPEND);
}

TEST_F(Reader, SpeedSettingAndOutOfRangeIndexes) {
  struct Row { uint32_t speed; size_t word; };
  const Row rows[] = {{10, 1600 * 32768 / 53248 + 800 * 32768 / 53248},
                      {99, tts_word_samples},  // out of range: the default 5
                      {0, 1600 * 32768 / 12288 + 800 * 32768 / 12288}};
  turn(1);  // two words, the last page but one
  for (const Row& r : rows) {
    Ebookctl_TTSexit(&g_view);
    rec = sound_record_begin();
    g_SaveFile.speed = r.speed;
    g_SaveFile.speaker = 77;
    g_SaveFile.pitch = 300;
    g_view.curpage = 2;
    turn(2);
    wtts_cmdpp(&g_view);
    ASSERT_TRUE(pump(20000, [] { return tts_state == 0; })) << r.speed;
    bool fmt = false;
    size_t frames = tts_recorded(rec, &fmt).size() / 2;
    EXPECT_EQ(frames, con_page_words[2] * r.word / 4 * 4) << r.speed;
  }
}

// The code page follows the book's format: read with the wrong one, "a中 b中" would not be
// four words.
TEST_F(Reader, CodePageByFormat) {
  const std::string le("\xff\xfe" "a\0\x2d\x4e \0b\0\x2d\x4e", 12);
  const std::string be("\xfe\xff" "\0a\x4e\x2d\0 \0b\x4e\x2d", 12);
  const std::string gbk("a\xd6\xd0 b\xd6\xd0");
  for (const std::string* book : {&le, &be, &gbk}) {
    Ebookctl_TTSexit(&g_view);
    rec = sound_record_begin();
    load(*book);
    ASSERT_EQ(g_view.totalpage, 1);
    wtts_cmdpp(&g_view);
    ASSERT_TRUE(pump(20000, [] { return tts_state == 0; }));
    bool fmt = false;
    EXPECT_EQ(tts_recorded(rec, &fmt).size() / 2, 4 * tts_word_samples) << book->size();
  }
}

TEST_F(Reader, FailuresGiveTheClaimBack) {
  // An empty page.
  g_view.pageinfo.linecount = 0;
  wtts_cmdpp(&g_view);
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_IDLE);
  expect_released();
  // The output cannot start.
  turn(0);
  g_consel_pcm_threadcreate = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
  };
  g_image = 0;
  wtts_cmdpp(&g_view);
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_IDLE);
  expect_released();
  g_consel_pcm_threadcreate = pthread_create;
  // No resource file: no handle, nothing claimed.
  Ebookctl_TTSexit(&g_view);
  ASSERT_EQ(unlink(test_root_path("/nand1/Resource.irf").c_str()), 0);
  g_image = 0;
  wtts_cmdpp(&g_view);
  EXPECT_EQ(gtts_htts, nullptr);
  EXPECT_EQ(tts_state, 0);
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);
  ReleaseDevice(ZAR_DEVICE_AUDIOCODEC);
}

TEST_F(Reader, ClosesTheProgramHoldingTheCodec) {
  ASSERT_TRUE(test_install(ZARNOF_PEER, "/nand1/programs/peer"));
  UINT r = WinExec("/nand1/programs/peer Holder", 1);
  ASSERT_GE(r, 32u);
  pid_t pid = (pid_t)(r - 32);
  HWND peer = 0;
  ASSERT_TRUE(test_within(5000, [&] { return (peer = FindWindowW(u"Peer", u"Holder")) != 0; }));
  ASSERT_EQ(SendMessageW(peer, PEER_CLAIM, 0, 0), 0);
  auto t0 = std::chrono::steady_clock::now();
  wtts_cmdpp(&g_view);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_EQ(test_wait(pid, 3000) >= 0, true);
  EXPECT_EQ(RequestDevice(ZAR_DEVICE_AUDIOCODEC), 0u);  // the reader holds it (asking again: 0)
  EXPECT_EQ(wtts_GetSynthState(gtts_htts), PCM_STATE_PLAYING);
}

}  // namespace
