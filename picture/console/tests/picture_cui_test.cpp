// The picture console program on a device root, driven through "/dev/console": a generated
// JPEG shows on the video layer, zooms to both limits, turns, pans to the edge and back, and
// the console ends on "exit"; the panel is read from the board's composed LCD.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "board/board_fb.h"
#include "board/board_hdmi.h"
#include "board/board_knob.h"
#include "board/board_mem.h"
#include "console_program.h"
#include "edid_builder.h"
#include "hdmi_test_log.h"
#include "ik_test_jpeg.h"
#include "ik_test_pictures.h"
#include "test_support.h"

namespace {

// Black with a white 80 x 80 square in the middle and a grey mark near the top left.
uint32_t square(int x, int y) {
  if (x >= 360 && x < 440 && y >= 200 && y < 280) return 0xFFFFFF;
  if (x >= 40 && x < 80 && y >= 40 && y < 80) return 0x808080;
  return 0;
}

int luma(int x, int y) {
  uint32_t w = 0, h = 0;
  board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h);
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h) || x >= int(w) || y >= int(h)) return -1;
  return rgb[(size_t(y) * w + x) * 3 + 1];
}

// The width of the white run on row 240.
int square_width() {
  int n = 0;
  for (int x = 0; x < 800; x += 4) n += luma(x, 240) > 200 ? 4 : 0;
  return n;
}

class PictureConsole : public ::testing::Test, public console_program {
 protected:
  PictureConsole() : console_program(PICTURE_CUI_PROGRAM) {}
  void SetUp() override {
    ASSERT_EQ(mkdir(test_root_path("/nand2/photo").c_str(), 0755), 0);
    const std::vector<uint8_t> jpeg = ik_test_jpeg(800, 480, false, square);
    ASSERT_TRUE(test_write_file("/nand2/photo/a.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  }
};

TEST_F(PictureConsole, ShowsZoomsTurnsPansAndExits) {
  start({"play", "-f/nand2/photo/a.jpg"});
  ASSERT_TRUE(shows("#Track Name=a.jpg", 0)) << transcript();
  ASSERT_TRUE(test_within(5000, [] { return luma(400, 240) > 200 && luma(400, 100) < 60; })) << transcript();
  EXPECT_NEAR(square_width(), 80, 8);

  // Larger to 200 percent, then the limit.
  for (int i = 0; i < 4; ++i) type("zoom in");
  ASSERT_TRUE(typed_shows("zoom in", "Image Player -ERROR_ZOOM_LIMIT!")) << transcript();
  EXPECT_TRUE(test_within(3000, [] { return square_width() > 140; })) << square_width();
  // Smaller to 50 percent, then the limit.
  for (int i = 0; i < 8; ++i) type("zoom out");
  ASSERT_TRUE(typed_shows("zoom out", "Image Player -ERROR_ZOOM_LIMIT!")) << transcript();
  EXPECT_TRUE(test_within(3000, [] { return std::abs(square_width() - 40) <= 8; })) << square_width();

  // Back to the fit, half a turn: the grey mark moves to the bottom right.
  type("effectout");
  EXPECT_TRUE(test_within(3000, [] { return std::abs(square_width() - 80) <= 8 && luma(60, 60) > 90; }));
  type("rot cw");
  type("rot cw");
  EXPECT_TRUE(test_within(3000, [] { return luma(740, 420) > 90 && luma(60, 60) < 40; }))
      << luma(740, 420) << " " << luma(60, 60);

  // Pans to the edge: the picture moves a step at a time and then stays.
  type("effectout");
  ASSERT_TRUE(test_within(3000, [] { return luma(60, 60) > 90; }));
  size_t before = count("Image Player -ERROR_PAN_LIMIT!");
  for (int i = 0; i < 20 && count("Image Player -ERROR_PAN_LIMIT!") == before; ++i) typed_shows("pan -r", "Xvalue", 2000);
  EXPECT_TRUE(shows("Image Player -ERROR_PAN_LIMIT!", before, 3000)) << transcript();
  EXPECT_TRUE(test_within(3000, [] { return luma(400, 240) < 60; }));  // the square moved away

  ASSERT_TRUE(typed_shows("thumb", "check command plz")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

TEST_F(PictureConsole, MissingFileAndUnknownCodecAreErrors) {
  ASSERT_TRUE(test_write_file("/nand2/photo/notes.txt", "x"));
  start({"play", "-f/nand2/photo/none.jpg"});
  ASSERT_TRUE(shows("This is wrong file name", 0)) << transcript();
  ASSERT_TRUE(typed_shows("play -f/nand2/photo/notes.txt", "We don't support this file format")) << transcript();
  // Nothing shown: a view word reports the file the console holds.
  ASSERT_TRUE(typed_shows("zoom in", "We don't support this file format")) << transcript();
  ASSERT_TRUE(typed_shows("pan -l", "We don't support this file format")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace

namespace {

uint32_t red(int, int) { return 0xFF0000; }
uint32_t green(int, int) { return 0x00FF00; }
uint32_t blue(int, int) { return 0x0000FF; }

// The composed colour at the middle of the screen.
uint32_t middle() {
  uint32_t w = 0, h = 0;
  board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h);
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h)) return 0xFFFFFFFF;
  const uint8_t* p = &rgb[(size_t(240) * w + 400) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool mostly(uint32_t colour, int shift) { return ((colour >> shift) & 255) > 180 && ((colour >> ((shift + 8) % 24)) & 255) < 80; }

TEST_F(PictureConsole, NextPreviousAndASlideShowThroughTheList) {
  const struct {
    const char* name;
    uint32_t (*colour)(int, int);
  } pictures[] = {{"/nand2/photo/b.jpg", green}, {"/nand2/photo/c.jpg", blue}, {"/nand2/photo/d.jpg", red}};
  for (const auto& [name, colour] : pictures) {
    const std::vector<uint8_t> jpeg = ik_test_jpeg(800, 480, false, colour);
    ASSERT_TRUE(test_write_file(name, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  }
  start({"play"});  // the list's first item
  ASSERT_TRUE(shows("Play Information", 0)) << transcript();
  const std::string first = transcript().substr(transcript().find("#Track Name=") + 12, 5);
  ASSERT_TRUE(typed_shows("next", "Play Information")) << transcript();
  ASSERT_TRUE(typed_shows("prev", "#Track Name=" + first)) << transcript();
  // The list repeats: four steps on from the first come back to it.
  const size_t shown = count("#Track Name=" + first);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(typed_shows("next", "Play Information")) << transcript();
  EXPECT_EQ(count("#Track Name=" + first), shown + 1) << transcript();
  type("show on");
  // The list is the folder's pictures in its order; the show starts after the current item
  // and wraps: every picture comes, each after the one before it.
  for (const char* name : {"#Track Name=b.jpg", "#Track Name=c.jpg", "#Track Name=d.jpg", "#Track Name=a.jpg"})
    ASSERT_TRUE(shows(name, 1, 12000)) << name << transcript();
  EXPECT_TRUE(test_within(12000, [] { return mostly(middle(), 16); })) << std::hex << middle();  // red d.jpg again
  type("show off");
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace

namespace {

// The last picture the transcript names.
std::string last_shown(const std::string& transcript) {
  const size_t at = transcript.rfind("#Track Name=");
  return at == std::string::npos ? "" : transcript.substr(at + 12, transcript.find('\n', at) - at - 12);
}

void set_clock(uint64_t ms) { ASSERT_EQ(board_knob_set("picture", "clock_ms", std::to_string(ms).c_str()), 0); }

// The show on the timers' clock (the knob picture.clock_ms): each interval of the settings
// (3, 5, 7 s) holds a picture for exactly its length, each picture comes in over the fifteen
// steps of one transition and ends on the video layer as itself.
TEST_F(PictureConsole, SlideShowKeepsEachIntervalOnTheTimersClock) {
  const std::map<std::string, uint32_t> middles = {
      {"a.jpg", 0xFFFFFF}, {"b.jpg", 0x00FF00}, {"c.jpg", 0x0000FF}, {"d.jpg", 0xFF0000}};
  for (const auto& [name, colour] : std::map<std::string, uint32_t (*)(int, int)>{{"b.jpg", green}, {"c.jpg", blue}, {"d.jpg", red}}) {
    const std::vector<uint8_t> jpeg = ik_test_jpeg(800, 480, false, colour);
    ASSERT_TRUE(test_write_file(("/nand2/photo/" + name).c_str(), std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  }
  uint64_t now = 1000;
  set_clock(now);
  start({});
  auto on_panel = [&](const std::string& name) {
    const uint32_t want = middles.at(name);
    return test_within(10000, [&] {
      const uint32_t got = middle();
      for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 40) return false;
      return true;
    });
  };
  int slides = 0;
  for (const uint32_t interval : {3000u, 5000u, 7000u}) {
    SCOPED_TRACE(interval);
    size_t before = count("Play Information");
    type("show on");
    ASSERT_TRUE(shows("Play Information", before)) << transcript();
    ++slides;
    for (int picture = 0; picture < 2; ++picture) {
      const std::string name = last_shown(transcript());
      ASSERT_TRUE(on_panel(name)) << name << std::hex << " " << middle();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the timer is armed after the last step
      before = count("Play Information");
      set_clock(now += interval - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(count("Play Information"), before) << "a step before " << interval << " ms";
      set_clock(now += 1);
      ASSERT_TRUE(shows("Play Information", before)) << transcript();
      ++slides;
      EXPECT_NE(last_shown(transcript()), name);
    }
    ASSERT_TRUE(on_panel(last_shown(transcript())));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Off ends the show at once: its next step never comes.
    before = count("Play Information");
    const size_t modes = count("#Current Play Mode =2 : TOTAL_REPEAT");
    type("show off");
    ASSERT_TRUE(shows("#Current Play Mode =2 : TOTAL_REPEAT", modes)) << transcript();  // browsing again
    set_clock(now += interval);
    set_clock(now += 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(count("Play Information"), before);
    if (interval != 7000u) {
      ASSERT_TRUE(typed_shows("config effect tran+", "IMAGE_SLIDE_EFFECT_TRANSITION_")) << transcript();
    }
  }
  type("exit");
  ASSERT_EQ(wait_exit(10000), 0) << transcript();

  // The kit's record: fifteen steps in order per picture shown, one transition type each.
  std::istringstream calls(test_read_file("/board/neximage.calls"));
  std::vector<std::pair<int, int>> record;
  for (int type = 0, step = 0; calls >> type >> step;) record.emplace_back(type, step);
  ASSERT_EQ(record.size(), size_t(slides) * 15) << test_read_file("/board/neximage.calls");
  for (size_t i = 0; i < record.size(); ++i) {
    EXPECT_EQ(record[i].second, int(i % 15)) << i;
    EXPECT_EQ(record[i].first, record[i - i % 15].first) << i;
  }
}

}  // namespace

namespace {

bool middle_is(uint32_t want) {
  return test_within(10000, [want] {
    const uint32_t got = middle();
    for (int shift : {0, 8, 16})
      if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 40) return false;
    return true;
  });
}

// Fit-original decodes a 4000 x 3000 picture at its own size rounded up to 32 into a decoder
// buffer made again for it; a pool too small for that buffer refuses the play (0x10000012,
// nothing decoded, nothing shown) and keeps the default buffer, so a fitted play still shows.
TEST_F(PictureConsole, FitOriginalRemakesTheDecoderBufferOrRefusesThePlay) {
  const std::vector<uint8_t> jpeg = ik_test_jpeg(4000, 3000, false, green);
  ASSERT_TRUE(test_write_file("/nand2/photo/big.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  for (const char* pool_mib : {"16", "128"}) {  // the refusal first, on a panel still black
    SCOPED_TRACE(pool_mib);
    const bool fits = std::string(pool_mib) == "128";
    ASSERT_EQ(board_mem_set_vcodec("0x40000000", pool_mib), 0);
    start({});
    type("config frame mode+");  // the new console holds the FIFO: its transcript is new
    ASSERT_TRUE(shows("IMAGE_FRAME_MODE_FITORIGINAL", 0)) << transcript();
    type("play -f/nand2/photo/big.jpg");
    if (fits) {
      ASSERT_TRUE(shows("#Track Name=big.jpg", 0)) << transcript();
      EXPECT_TRUE(middle_is(0x00FF00)) << std::hex << middle();
    } else {
      ASSERT_TRUE(shows("#Current Track Name=big.jpg", 0)) << transcript();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      EXPECT_EQ(count("Play Information"), 0u) << transcript();
      EXPECT_EQ(middle() & 0xFFFFFF, 0u) << std::hex << middle();
      ASSERT_TRUE(typed_shows("config frame mode-", "IMAGE_FRAME_MODE_FITAUTO")) << transcript();
      ASSERT_TRUE(typed_shows("play -f/nand2/photo/big.jpg", "#Track Name=big.jpg")) << transcript();
      EXPECT_TRUE(middle_is(0x00FF00)) << std::hex << middle();
    }
    type("exit");
    ASSERT_EQ(wait_exit(10000), 0) << transcript();
  }
}

}  // namespace

namespace {

bool hdmi_logged(const std::string& line) {
  return test_within(5000, [&] {
    const std::vector<std::string> log = hdmi_log();
    return std::find(log.begin(), log.end(), line) != log.end();
  });
}

// A cable in drives the transmitter at the sink's mode by the video server's rule: 1080p 50 Hz
// only for a sink that accepts it, else 1080p 60 Hz, in HDMI mode; a cable out powers it down.
TEST_F(PictureConsole, HdmiSinkGetsItsModeAndCableOutPowersDown) {
  const struct {
    const char* sink;
    edid_bytes edid;
    int format;
  } sinks[] = {{"p50 sink", edid_tv_1080p(), 18}, {"p60-only sink", edid_tv_1080p60(), 9}};
  start({});
  ASSERT_TRUE(typed_shows("thumb", "check command plz")) << transcript();  // the console runs
  for (const auto& s : sinks) {
    SCOPED_TRACE(s.sink);
    edid_plug(s.edid);
    ASSERT_TRUE(test_write_file("/board/hdmi.log", ""));
    ASSERT_EQ(board_hpd_set(1), 0);
    EXPECT_TRUE(hdmi_logged("40046815 " + std::to_string(s.format)));
    EXPECT_TRUE(hdmi_logged("40046802 1"));  // HDMI mode
    ASSERT_TRUE(test_write_file("/board/hdmi.log", ""));
    ASSERT_EQ(board_hpd_set(0), 0);
    EXPECT_TRUE(hdmi_logged("4004681f 0"));  // powered down
  }
  // "hdmi" with a size asks the frame set through the stop chain.
  ASSERT_TRUE(typed_shows("hdmi -w1280 -h720", "pFrameSet_Cmd->hdmi_height : 720")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace

namespace {

// "list": pictures added by file, the list made a folder's, items removed, and the refusals.
TEST_F(PictureConsole, ListWordsAddDeleteAndChangeThePlayList) {
  ASSERT_EQ(mkdir(test_root_path("/nand2/more").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(test_root_path("/nand2/empty").c_str(), 0755), 0);
  const struct {
    const char* name;
    uint32_t (*colour)(int, int);
  } pictures[] = {{"/nand2/more/b.jpg", green}, {"/nand2/more/c.jpg", blue}};
  for (const auto& [name, colour] : pictures) {
    const std::vector<uint8_t> jpeg = ik_test_jpeg(800, 480, false, colour);
    ASSERT_TRUE(test_write_file(name, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  }
  start({"play"});
  ASSERT_TRUE(shows("#Track Name=a.jpg", 0)) << transcript();

  // One file added: the list's second item.
  type("list -a/nand2/more/b.jpg");
  ASSERT_TRUE(typed_shows("play -i2", "#Track Name=b.jpg")) << transcript();
  EXPECT_TRUE(test_within(5000, [] { return mostly(middle(), 8); })) << std::hex << middle();

  const struct {
    const char* line;
    const char* text;
  } refusals[] = {
      {"list -a/nand2/none.jpg", "Error : Image Add playlist failed"},
      {"list -a/nand2/none.jpg", "This is wrong file name"},
      {"list -a/nand2/gone", "This is wrong folder name"},
      {"list -a/nand2/empty", "Faile Add playlist : (/nand2/empty) path has not conform photo playlist"},
      {"list -d/nand2/none.jpg", "Error : Image Del playlist failed"},
      {"list -p/nand2/empty", "Faile change playlist : (/nand2/empty) path has not conform image playlist"},
      {"list -x", "There is wrong cmd option"},
  };
  for (const auto& [line, text] : refusals) ASSERT_TRUE(typed_shows(line, text)) << line << transcript();

  // Both removed, one by its folder: the list is empty.
  type("list -a/nand2/photo/a.jpg");
  type("list -d/nand2/more");
  ASSERT_TRUE(typed_shows("list -d/nand2/photo/a.jpg", "Empty playlist")) << transcript();

  // The list becomes the folder's pictures, in its order.
  type("list -p/nand2/more");
  ASSERT_TRUE(typed_shows("play -i2", "#Track Name=c.jpg")) << transcript();
  EXPECT_TRUE(test_within(5000, [] { return mostly(middle(), 0); })) << std::hex << middle();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace

namespace {

// "info" reports the list and its repeat mode; "mode -m" sets the mode (0 steps to the next),
// the play-list block shows it and the list steps by it; the image menu follows both blocks.
TEST_F(PictureConsole, InfoAndPlayListModes) {
  start({"play"});
  ASSERT_TRUE(shows("#Track Name=a.jpg", 0)) << transcript();
  ASSERT_TRUE(typed_shows("info", "Image Decoding  Information")) << transcript();
  ASSERT_TRUE(shows("#Toal Track Number =1\n#Current Track Index=1\n#Current Track Name=a.jpg", 0)) << transcript();

  const struct {
    const char* line;
    const char* mode;
  } modes[] = {
      {"mode -m1", "#Current Play Mode =1 : ONETRACK_REPEAT"},
      {"mode -m", "#Current Play Mode =2 : TOTAL_REPEAT"},
      {"mode -m3", "#Current Play Mode =3 : RANDOM_TRACK"},
      {"mode -m", "#Current Play Mode =0 : NO_REPEAT"},
  };
  for (const auto& [line, mode] : modes) {
    const size_t before = count("Playlist  Information"), seen = count(mode);
    type(line);
    ASSERT_TRUE(shows("Playlist  Information", before, 3000)) << line << transcript();
    ASSERT_TRUE(shows(mode, seen, 3000)) << line << transcript();
  }
  EXPECT_TRUE(shows("Playlist  Information ####################  #Current Play Folder", 0)) << transcript();
  EXPECT_TRUE(shows("#Current Play Mode =0 : NO_REPEAT  \n\n####", 0)) << transcript();
  const size_t blocks = count("Playlist  Information");
  type("mode -m9");  // out of range: nothing sent
  ASSERT_TRUE(typed_shows("info", "#Current Play Mode =0 : NO_REPEAT", 3000)) << transcript();
  EXPECT_EQ(count("Playlist  Information"), blocks);
  EXPECT_EQ(count("Video Player Command"), 0u) << transcript();
  // Without repeat the one picture is the last.
  ASSERT_TRUE(typed_shows("next", "Play Mode isn't repeat and  this is last file")) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace

namespace {

// A 1920 x 1080 picture: black with a white 160 x 160 square in the middle.
uint32_t hd_square(int x, int y) { return x >= 880 && x < 1040 && y >= 460 && y < 620 ? 0xFFFFFF : 0; }

// The green channel of an output's composed picture along its middle row: the width of the
// white run and whether the middle is white.
struct middle_row {
  uint32_t canvas_width = 0, canvas_height = 0;
  bool lit = false;
  int white = 0;
  bool centre_white = false;
};

middle_row row_of(board_lcdc_output output) {
  middle_row r;
  r.lit = board_lcdc_canvas(output, &r.canvas_width, &r.canvas_height);
  std::vector<uint8_t> rgb(size_t{3} * std::max(r.canvas_width * r.canvas_height, 1920u * 1080u));
  if (!board_lcdc_compose(output, rgb.data(), r.canvas_width, r.canvas_height)) return r;
  const size_t y = r.canvas_height / 2;
  for (uint32_t x = 0; x < r.canvas_width; ++x) r.white += rgb[(y * r.canvas_width + x) * 3 + 1] > 200;
  r.centre_white = rgb[(y * r.canvas_width + r.canvas_width / 2) * 3 + 1] > 200;
  return r;
}

uint32_t video_window_width() {
  board_lcdc_state s{};
  board_lcdc_get(&s);
  return s.layers[0].window[2];
}

// A cable in stops what runs and shows the picture again at the sink's size on the HDMI
// picture; a cable out brings it back to the panel at 800 x 480; with the cable in again a
// zoom enlarges it on the television, and a slide show runs there.
TEST_F(PictureConsole, PictureFollowsTheHdmiCableBetweenTelevisionAndPanel) {
  const std::vector<uint8_t> jpeg = ik_test_jpeg(1920, 1080, false, hd_square);
  ASSERT_TRUE(test_write_file("/nand2/photo/hd.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  start({"play", "-f/nand2/photo/hd.jpg"});
  ASSERT_TRUE(shows("#Track Name=hd.jpg", 0)) << transcript();
  // On the panel: fitted to 800 x 450, the square a third of its size.
  ASSERT_TRUE(test_within(5000, [] { return row_of(BOARD_LCDC_LCD).centre_white; })) << transcript();
  EXPECT_NEAR(row_of(BOARD_LCDC_LCD).white, 67, 8);

  // Each cable event ends in the frame set its HDMI set runs, with the picture drawn again.
  auto cable = [&](int state, const char* logged, const char* frame_set) {
    const size_t sets = count(frame_set);
    ASSERT_TRUE(test_write_file("/board/hdmi.log", ""));
    ASSERT_EQ(board_hpd_set(state), 0);
    ASSERT_TRUE(hdmi_logged(logged));
    ASSERT_TRUE(shows(frame_set, sets)) << transcript();
  };
  edid_plug(edid_tv_1080p());
  cable(1, "40046815 18", "pFrameSet_Cmd->Type :Cable IN");
  EXPECT_TRUE(shows("hdmi resolution[1920x1080]", 0)) << transcript();
  middle_row tv;
  EXPECT_TRUE(test_within(5000, [&tv] {
    tv = row_of(BOARD_LCDC_HDMI);
    return tv.centre_white && std::abs(tv.white - 160) <= 8;  // decoded at its own size
  })) << tv.white << transcript();
  EXPECT_TRUE(tv.lit);
  EXPECT_EQ(tv.canvas_width, 1920u);
  EXPECT_EQ(video_window_width(), 1920u);

  cable(0, "4004681f 0", "pFrameSet_Cmd->Type :Cable Out");
  EXPECT_TRUE(test_within(5000, [] {
    const middle_row r = row_of(BOARD_LCDC_LCD);
    return r.centre_white && std::abs(r.white - 67) <= 8;
  })) << row_of(BOARD_LCDC_LCD).white << transcript();
  EXPECT_EQ(video_window_width(), 800u);

  cable(1, "40046815 18", "pFrameSet_Cmd->Type :Cable IN");
  type("zoom in");
  EXPECT_TRUE(test_within(5000, [] { return row_of(BOARD_LCDC_HDMI).white > 180; })) << row_of(BOARD_LCDC_HDMI).white << transcript();
  EXPECT_EQ(video_window_width(), 1920u);
  // A slide show there runs at the television's size too: the picture centred on it at its
  // own size (a.jpg's square 80 wide, hd.jpg's 160).
  ASSERT_TRUE(typed_shows("show on", "#Track Name=")) << transcript();
  const int square = last_shown(transcript()) == "a.jpg" ? 80 : 160;
  EXPECT_TRUE(test_within(5000, [square] {
    const middle_row r = row_of(BOARD_LCDC_HDMI);
    return r.centre_white && std::abs(r.white - square) <= 8;
  })) << row_of(BOARD_LCDC_HDMI).white << " " << last_shown(transcript());
  type("show off");
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

// A play while a picture decodes, or while a show runs, stops what runs through the stop chain
// and then shows the new picture, once: nothing from before comes over it, the show's next step
// never comes.
TEST_F(PictureConsole, PlayWhileDecodingOrInAShowShowsTheNewPicture) {
  const struct {
    const char* name;
    int w, h;
    uint32_t (*colour)(int, int);
  } pictures[] = {{"/nand2/photo/big.jpg", 4000, 3000, green}, {"/nand2/photo/b.jpg", 800, 480, blue},
                  {"/nand2/photo/c.jpg", 800, 480, green}, {"/nand2/red.jpg", 800, 480, red}};
  for (const auto& p : pictures) {
    const std::vector<uint8_t> jpeg = ik_test_jpeg(p.w, p.h, false, p.colour);
    ASSERT_TRUE(test_write_file(p.name, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  }
  uint64_t now = 1000;
  set_clock(now);
  start({"play", "-f/nand2/photo/big.jpg"});
  ASSERT_TRUE(shows("#Track Name=big.jpg", 0)) << transcript();  // its decode has started
  type("play -f/nand2/red.jpg");
  ASSERT_TRUE(shows("#Track Name=red.jpg", 0)) << transcript();
  EXPECT_TRUE(middle_is(0xFF0000)) << std::hex << middle();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the big one would be done by now
  EXPECT_TRUE(middle_is(0xFF0000)) << std::hex << middle();
  EXPECT_EQ(count("#Current Track Name=red.jpg"), 1u) << transcript();

  // In a show: the play ends it.
  size_t before = count("Play Information");
  type("show on");
  ASSERT_TRUE(shows("Play Information", before)) << transcript();
  const std::string stepped = last_shown(transcript());
  EXPECT_NE(stepped, "red.jpg");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  type("play -f/nand2/red.jpg");
  ASSERT_TRUE(shows("#Current Track Name=red.jpg", 1)) << transcript();
  EXPECT_TRUE(middle_is(0xFF0000)) << std::hex << middle();
  before = count("Play Information");
  set_clock(now += 3000);
  set_clock(now += 7000);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(count("Play Information"), before) << transcript();
  EXPECT_TRUE(middle_is(0xFF0000)) << std::hex << middle();
  EXPECT_EQ(count("#Current Track Name=red.jpg"), 2u) << transcript();

  // Next in a show: the show ends, the list's next picture shows.
  type("show on");
  ASSERT_TRUE(shows("Play Information", before)) << transcript();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  before = count("Play Information");
  type("next");
  ASSERT_TRUE(shows("Play Information", before)) << transcript();
  set_clock(now += 10000);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(count("Play Information"), before + 1) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace

namespace {

uint32_t gui_layer_on(int layer) {
  board_lcdc_state s{};
  board_lcdc_get(&s);
  return s.layers[layer].on;
}

// At its start the console takes the device's pictures as its play list and reports it with
// the information block, unasked, with the GUI layers off the video; at its end they are on
// again. Without pictures it says so and reports nothing.
TEST_F(PictureConsole, StartReportsThePicturesFoundAndClearsTheGuiLayers) {
  ASSERT_EQ(mkdir(test_root_path("/nand1/photo").c_str(), 0755), 0);
  const std::vector<uint8_t> jpeg = ik_test_jpeg(64, 64, false, green);
  ASSERT_TRUE(test_write_file("/nand1/photo/first.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  start({});
  ASSERT_TRUE(shows("Image Decoding  Information", 0)) << transcript();
  EXPECT_TRUE(shows("#Toal Track Number =2\n#Current Track Index=1\n#Current Track Name=first.jpg", 0)) << transcript();
  EXPECT_TRUE(shows("Image Player Command", 0));
  EXPECT_EQ(count("contents empty"), 0u);
  EXPECT_EQ(gui_layer_on(1), 0u);
  EXPECT_EQ(gui_layer_on(2), 0u);
  type("exit");
  ASSERT_EQ(wait_exit(10000), 0) << transcript();
  EXPECT_EQ(gui_layer_on(1), 1u);
  EXPECT_EQ(gui_layer_on(2), 1u);

  ASSERT_EQ(remove(test_root_path("/nand1/photo/first.jpg").c_str()), 0);
  ASSERT_EQ(remove(test_root_path("/nand2/photo/a.jpg").c_str()), 0);
  start({});
  ASSERT_TRUE(shows("contents empty", 0)) << transcript();
  ASSERT_TRUE(typed_shows("help", "Image Player Command")) << transcript();
  EXPECT_EQ(count("Image Decoding  Information"), 0u) << transcript();
  type("exit");
  ASSERT_EQ(wait_exit(10000), 0) << transcript();
}

// The coloured width of row 240 (not black).
int lit_width() {
  uint32_t w = 0, h = 0;
  board_lcdc_canvas(BOARD_LCDC_LCD, &w, &h);
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  if (!board_lcdc_compose(BOARD_LCDC_LCD, rgb.data(), w, h) || h <= 240) return -1;
  int n = 0;
  for (uint32_t x = 0; x < w; ++x) {
    const uint8_t* p = &rgb[(size_t(240) * w + x) * 3];
    n += p[0] + p[1] + p[2] > 150;
  }
  return n;
}

// 'r', 'g', 'b' for a middle mostly of that colour, else '.'.
char middle_colour() {
  const uint32_t c = middle();
  if (mostly(c, 16)) return 'r';
  if (mostly(c, 8)) return 'g';
  if (mostly(c, 0)) return 'b';
  return '.';
}

// A three-frame GIF (red, blue, green, 0.2 s each) animates on the panel: the frames follow
// each other in order, each for about its delay, and the animation starts again after the last;
// a zoom between frames takes and the animation goes on larger.
TEST_F(PictureConsole, AnimatedGifLoopsPacedByItsFrameDelays) {
  const bytes gif = make_gif(320, 192, {{0, 0, 320, 192, 1, 0, 0, 20}, {0, 0, 320, 192, 2, 0, 0, 20},
                                        {0, 0, 320, 192, 3, 0, 0, 20}});
  ASSERT_TRUE(test_write_file("/nand2/photo/anim.gif", std::string_view(reinterpret_cast<const char*>(gif.data()), gif.size())));
  start({"play", "-f/nand2/photo/anim.gif"});
  ASSERT_TRUE(shows("#Track Name=anim.gif", 0)) << transcript();

  // The colours seen for 3 s, runs merged, with the time each run was first seen.
  using run = std::pair<char, std::chrono::steady_clock::time_point>;
  auto watch = [] {
    std::vector<run> runs;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
      const char c = middle_colour();
      if (c != '.' && (runs.empty() || runs.back().first != c)) runs.emplace_back(c, std::chrono::steady_clock::now());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return runs;
  };
  auto sequence = [](const std::vector<run>& runs) {
    std::string s;
    for (const auto& r : runs) s += r.first;
    return s;
  };
  const std::vector<run> runs = watch();
  const std::string seen = sequence(runs);
  EXPECT_NE(seen.find("rbgrbg"), std::string::npos) << seen;  // in order, and again from the first
  for (const std::string frame : {"rb", "bg", "gr"}) EXPECT_NE(seen.find(frame), std::string::npos) << seen;
  // Each frame about its 0.2 s: the mean time from one frame to the next.
  ASSERT_GE(runs.size(), 4u) << seen;
  const auto mean_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(runs.back().second - runs.front().second).count() /
      int64_t(runs.size() - 1);
  EXPECT_GE(mean_ms, 150) << seen;
  EXPECT_LE(mean_ms, 400) << seen;

  const int before = lit_width();
  ASSERT_TRUE(before > 0 && before < 700) << before;
  const size_t errors = count("This State don't execute your command");
  type("zoom in");
  EXPECT_TRUE(test_within(3000, [&] { return lit_width() > before + 20; })) << before << " " << lit_width();
  EXPECT_EQ(count("This State don't execute your command"), errors) << transcript();
  EXPECT_NE(sequence(watch()).find("rbgr"), std::string::npos);
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

// In a show an animation comes in by the transition to its last frame and stays there until the
// show's next step.
TEST_F(PictureConsole, AnimatedGifInAShowComesInAsItsLastFrame) {
  const bytes gif = make_gif(320, 192, {{0, 0, 320, 192, 1, 0, 0, 20}, {0, 0, 320, 192, 2, 0, 0, 20},
                                        {0, 0, 320, 192, 3, 0, 0, 20}});
  ASSERT_TRUE(test_write_file("/nand2/photo/anim.gif", std::string_view(reinterpret_cast<const char*>(gif.data()), gif.size())));
  uint64_t now = 1000;
  set_clock(now);
  start({"play", "-f/nand2/photo/a.jpg"});
  ASSERT_TRUE(shows("#Track Name=a.jpg", 0)) << transcript();
  const size_t before = count("Play Information");
  type("show on");
  ASSERT_TRUE(shows("Play Information", before)) << transcript();
  // The list's order may put it second: the show's next step then (the timer is armed once the
  // transition has run).
  for (int i = 0; i < 10 && last_shown(transcript()) != "anim.gif"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t steps = count("Play Information");
    set_clock(now += 3000);
    shows("Play Information", steps, 2000);  // a step, or the timer was not armed yet
  }
  ASSERT_TRUE(shows("#Track Name=anim.gif", 0)) << transcript();
  const size_t slides = count("Play Information") - before;
  EXPECT_TRUE(test_within(5000, [] { return middle_colour() == 'g'; })) << std::hex << middle();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the transition's last steps
  for (int i = 0; i < 10; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    ASSERT_EQ(middle_colour(), 'g') << i;
  type("exit");
  ASSERT_EQ(wait_exit(10000), 0) << transcript();
  std::istringstream calls(test_read_file("/board/neximage.calls"));
  int steps = 0;
  for (int type = 0, step = 0; calls >> type >> step;) ++steps;
  EXPECT_EQ(steps, int(slides) * 15);
}

}  // namespace

namespace {

// A show without repeat ends after the list's last picture with the last-file message (not a
// wrong-file one), and steps no more.
TEST_F(PictureConsole, ShowWithoutRepeatEndsAtTheLastPicture) {
  const std::vector<uint8_t> jpeg = ik_test_jpeg(800, 480, false, blue);
  ASSERT_TRUE(test_write_file("/nand2/photo/b.jpg", std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
  uint64_t now = 1000;
  set_clock(now);
  start({});
  type("config track repeat-");
  type("show on");
  ASSERT_TRUE(shows("IMAGE_SLIDE_ALL_TRACK_REPEAT_OFF", 0)) << transcript();
  ASSERT_TRUE(shows("#Current Play Mode =0 : NO_REPEAT", 0)) << transcript();
  ASSERT_TRUE(shows("Play Information", 0)) << transcript();
  const std::string last = "Play Mode isn't repeat and  this is last file";
  for (int i = 0; i < 10 && count(last) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t steps = count("Play Information") + count(last);
    set_clock(now += 3000);
    test_within(2000, [&] { return count("Play Information") + count(last) > steps; });
  }
  ASSERT_EQ(count(last), 1u) << transcript();
  EXPECT_EQ(count("This is wrong file name"), 0u) << transcript();
  const size_t shown = count("Play Information");
  EXPECT_LE(shown, 2u) << transcript();  // each picture once at most
  set_clock(now += 10000);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(count("Play Information"), shown) << transcript();
  EXPECT_EQ(count(last), 1u) << transcript();
  type("exit");
  EXPECT_EQ(wait_exit(10000), 0) << transcript();
}

}  // namespace
