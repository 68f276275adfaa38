// The image player in a window: fitting, the codec map, the hardware-to-software switch, GIF
// pacing and looping, and that neither a bad picture nor a late callback reaches the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ik_test_jpeg.h"
#include "image_test_support.h"
#include "player_image.h"
#include "soc_image_omx_socdec.h"
#include "zarnof/zarnof.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The answer to "is this notice current" is stored on arrival, because a picture shown later could
// change it.
struct seen {
  WPARAM code;
  bool current;
  clock_type::time_point at;
};
std::vector<seen> g_seen;
bool g_advance = true;  // the window runs the next-frame step as the viewer does

LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PLAYERNOTIFY) {
    // Recorded before the next-frame step runs, so time and currency belong to the notice itself
    // and not to what the step starts.
    g_seen.push_back({wParam, player_image_notice_is_current(lParam), clock_type::now()});
    if (g_advance) player_image_message_proc(hwnd, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Codes of the current decode only, in order.
std::vector<WPARAM> current_codes() {
  std::vector<WPARAM> out;
  for (const seen& s : g_seen)
    if (s.current) out.push_back(s.code);
  return out;
}

class PlayerImage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/imagetest"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = u"ImageTest";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, u"ImageTest", u"Image", 0, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
    ASSERT_NE(hwnd_, 0u);
    player_image_init(hwnd_);
    // g_seen is global and outlives a test; without this, has() could be satisfied by a notice of
    // the previous one.
    g_seen.clear();
    g_advance = true;
  }
  // Undoes SetUp backwards: the player is shut down while the window it was given still exists,
  // and the session goes last.
  void TearDown() override {
    player_image_deinit();
    DestroyWindow(hwnd_);
    sysUserSessionLocalClose(0);
  }
  // Serves the window until done holds or ms pass.
  static bool pump(int ms, const std::function<bool()>& done) {
    // DispatchMessageW calls proc on this thread, so done can read g_seen without a lock.
    auto until = clock_type::now() + std::chrono::milliseconds(ms);
    MSG m;
    while (clock_type::now() < until) {
      while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      // Asked once the queue is drained, so it sees what this round delivered.
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last look after the time is up, for a notice handled in the final round or sleep.
    return done();
  }
  // Path and buffer must be set before the decode starts. The player gets a bare pointer to the
  // vector's storage, so the vector must not be resized or destroyed while a decode may still
  // write to it.
  static void show(const char16_t* path, std::vector<uint16_t>* pixels) {
    pixels->assign(800 * 480, 0xFFFF);
    player_image_set_filepath(reinterpret_cast<LPCWSTR>(path));
    player_image_set_buffer(pixels->data());
    player_image_do_process();
  }
  static bool has(WPARAM code) {
    for (WPARAM c : current_codes())
      if (c == code) return true;
    return false;
  }
  HWND hwnd_ = 0;
};

// Expected sizes traced: 801x480 shrinks by 800/801, and its height of 479.4 is cut to 479.
// 4000x3000 is bound by the height and becomes 640x480. The odd width 333 goes up to 334. 65535x9
// leaves a height of 0.1, cut to 0. Both 6x6 and 0x0 take the whole 800x480.
TEST(PlayerImageFit, ScreenFittedSizes) {
  struct {
    int ow, oh, w, h;
  } cases[] = {
      {1000, 500, 800, 400}, {400, 300, 400, 300}, {6, 6, 800, 480},     {800, 480, 800, 480},
      {801, 480, 800, 479},  {333, 200, 334, 200}, {4000, 3000, 640, 480}, {0, 0, 800, 480},
      {65535, 9, 800, 0},
  };
  for (auto& c : cases) {
    int w = 0, h = 0;
    player_image_fit(c.ow, c.oh, 800, 480, &w, &h);
    EXPECT_EQ(w, c.w) << c.ow << "x" << c.oh;
    EXPECT_EQ(h, c.h) << c.ow << "x" << c.oh;
  }
}

// Case does not matter, but the extension must match: ".jpeg" gives 0, the same as ".tif", and a
// test further down relies on that.
TEST(PlayerImageFit, CodecByName) {
  struct {
    const char16_t* name;
    int codec;
  } cases[] = {{u"D:\\a.jpg", 1}, {u"D:\\A.JPG", 1}, {u"D:\\a.jpeg", 0}, {u"D:\\a.gif", 4},
               {u"D:\\a.bmp", 2}, {u"D:\\a.png", 3}, {u"D:\\a.tif", 0}};
  for (auto& c : cases) EXPECT_EQ(player_image_get_codec_by_file(reinterpret_cast<LPCWSTR>(c.name)), c.codec);
}

TEST_F(PlayerImage, BrokenJpegThenAGoodOne) {
  bytes jpeg = ik_test_jpeg(QW, QH, false, quadrants);
  // One 8-bit JPEG quantisation table takes 64 bytes, so 40 bytes cannot hold a decodable picture.
  // What is written under /nand2 is shown to the player as drive D.
  put_picture("/nand2/bad.jpg", bytes(jpeg.begin(), jpeg.begin() + 40));
  put_picture("/nand2/good.jpg", jpeg);
  std::vector<uint16_t> pixels;
  show(u"D:\\bad.jpg", &pixels);
  ASSERT_TRUE(pump(5000, [] { return has(PLAYER_IMAGE_ERROR); }));
  EXPECT_EQ(current_codes(),
            (std::vector<WPARAM>{PLAYER_IMAGE_HW_FAILED, PLAYER_IMAGE_FAILED, PLAYER_IMAGE_ERROR}));
  // The failed decode's notices were current when recorded and would still be counted for the next
  // picture.
  g_seen.clear();
  show(u"D:\\good.jpg", &pixels);
  ASSERT_TRUE(pump(5000, [] { return has(PLAYER_IMAGE_DONE); }));
  // The good JPEG reports the hardware failure too, so the pixels checked below come from the
  // switch to software.
  EXPECT_EQ(current_codes(), (std::vector<WPARAM>{PLAYER_IMAGE_HW_FAILED, PLAYER_IMAGE_DONE}));
  EXPECT_EQ(player_image_get_decoder_out_width(), QW);
  // Rows are QW pixels apart, not 800. Column 56 of row 8 lies right of 32 and above 24, in the
  // green quadrant; the tolerance absorbs JPEG loss and the 5- and 6-bit channels.
  EXPECT_TRUE(near_rgb(rgb_of(pixels[8 * QW + 56]), 0x00FF00, 16));
  player_image_stop();
  EXPECT_EQ(soc_image_omx_socdec_get_state(), IMAGE_ENGINE_NONE);
}

TEST_F(PlayerImage, GifPacesLoopsAndGivesWayToTheNextPicture) {
  // Delays of 10 and 50 hundredths between red, blue and green frames.
  put_picture("/nand2/anim.gif", make_gif({{0, 0, 8, 8, 1, 0, 0, 10}, {0, 0, 8, 8, 2, 0, 0, 50}, {0, 0, 8, 8, 3, 0, 0, 10}}));
  std::vector<uint16_t> gif_pixels, jpeg_pixels;
  show(u"D:\\anim.gif", &gif_pixels);
  // Two rounds: the animation starts again after its last frame.
  ASSERT_TRUE(pump(8000, [] {
    int done = 0;
    for (WPARAM c : current_codes()) done += c == PLAYER_IMAGE_DONE;
    return done >= 2;
  }));
  std::vector<seen> frames;
  for (const seen& s : g_seen)
    if (s.code == PLAYER_IMAGE_FRAME) frames.push_back(s);
  ASSERT_GE(frames.size(), 3u);
  // A frame's delay is the gap after it: 10 hundredths make 100 ms before the second frame, 50
  // make 500 ms before the third. Only lower bounds are tested, since a busy machine may deliver
  // late.
  EXPECT_GE(frames[1].at - frames[0].at, std::chrono::milliseconds(100));
  EXPECT_GE(frames[2].at - frames[1].at, std::chrono::milliseconds(500));
  // A JPEG while the GIF runs: its own pixels, and only its own notices count.
  put_picture("/nand2/next.jpg", ik_test_jpeg(QW, QH, false, quadrants));
  // pump() does not run between here and show(), so GIF notices still queued are judged after the
  // change of picture.
  g_seen.clear();
  show(u"D:\\next.jpg", &jpeg_pixels);
  ASSERT_TRUE(pump(5000, [] { return has(PLAYER_IMAGE_DONE); }));
  EXPECT_EQ(current_codes(), (std::vector<WPARAM>{PLAYER_IMAGE_HW_FAILED, PLAYER_IMAGE_DONE}));
  // The condition never holds, so this serves the window for 300 ms and gives leftovers of the GIF
  // time to arrive; the count must stay at two.
  pump(300, [] { return false; });
  EXPECT_EQ(current_codes().size(), 2u);
  EXPECT_TRUE(near_rgb(rgb_of(jpeg_pixels[0]), 0xFF0000, 16));
  EXPECT_TRUE(near_rgb(rgb_of(jpeg_pixels[QH / 2 * QW + QW - 1]), 0x0000FF, 16) ||
              near_rgb(rgb_of(jpeg_pixels[(QH - 1) * QW + QW - 1]), 0xFFFFFF, 16));
}

TEST_F(PlayerImage, TruncatedGifAndUnknownNamesEndInTheErrorNotice) {
  bytes gif = make_gif({{0, 0, 8, 8, 1, 0, 0, 10}, {0, 0, 8, 8, 2, 0, 0, 10}});
  // The GIF header and screen descriptor take 13 bytes; the 7 left are fewer than the 10 of an
  // image descriptor, so no frame survives.
  put_picture("/nand2/cut.gif", bytes(gif.begin(), gif.begin() + 20));
  std::vector<uint16_t> pixels;
  auto t0 = clock_type::now();
  show(u"D:\\cut.gif", &pixels);
  ASSERT_TRUE(pump(3000, [] { return has(PLAYER_IMAGE_ERROR); }));
  // pump() looks once more after its time is up; this bound rejects an error that came only then.
  EXPECT_LT(clock_type::now() - t0, std::chrono::milliseconds(3000));
  EXPECT_EQ(current_codes().front(), PLAYER_IMAGE_FAILED);
  g_seen.clear();
  // This name maps to codec 0, and no such file is written; the failure notice must come all the
  // same.
  show(u"D:\\picture.jpeg", &pixels);
  ASSERT_TRUE(pump(1000, [] { return has(PLAYER_IMAGE_FAILED); }));
  // A notice of another decode (or another process) is not current.
  EXPECT_FALSE(player_image_notice_is_current(0));
}

}  // namespace
