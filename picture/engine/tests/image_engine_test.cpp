// The image decode engine over the five decoder components, with a recording notifier: the
// status sequence of each codec, the pixels against the image libraries' own decode, failures,
// the limits of the path and the output, and the component entry points.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "board/board_knob.h"
#include "ik_test_jpeg.h"
#include "image_test_support.h"
#include "omx/omx_base_component.h"
#include "omx/omx_client.h"
#include "omx_image_decoders.h"
#include "soc_image_omx_socdec.h"
#include "sys/soc_file.h"
#include "sys/soc_image_util.h"

namespace {

// Drives the engine with small generated pictures and checks statuses, pixels and limits. The
// notifier stores a notice for each completion, mostly from the component's thread, and the tests
// wait for the n-th one before looking at the output. Notices pile up over a test, so one that
// starts several decodes clears the list in between. The last two tests need no engine: they call
// the size reader and the component constructors directly.
struct notice {
  int status;
  uint32_t first;  // the output's first pixel when the notice ran
};

// Guards g_notices, which the component's thread appends to while a test waits on g_cv.
std::mutex g_mutex;
std::condition_variable g_cv;
std::vector<notice> g_notices;
std::vector<uint16_t> g_out;

// The first pixel is saved with the status because the next GIF frame overwrites the same output.
void record() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_notices.push_back({soc_image_omx_socdec_get_dec_flag(), g_out.empty() ? 0u : rgb_of(g_out[0])});
  g_cv.notify_all();
}

class ImageEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults come before the init call, which copies them into the record.
    image_set_image_dec_default_width(800);
    image_set_image_dec_default_height(480);
    ASSERT_EQ(soc_image_omx_socdec_init(), 0);
    soc_image_omx_socdec_set_notifier(record);
    g_notices.clear();
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may leave a decode open; it has to be closed
    // before the record its callbacks use is deleted.
    if (soc_image_omx_socdec_get_state() != IMAGE_ENGINE_NONE) soc_image_omx_socdec_close(1);
    soc_image_omx_socdec_set_notifier(nullptr);
    soc_image_omx_socdec_deinit();
    board_knob_clear("imagekit", "refuse_init2");
    board_knob_clear("imagekit", "png_error_row");
  }
  // Starts a decode of the file at w x h RGB565.
  static void start(const std::string& path, int codec, int w, int h) {
    // White marks pixels the decode did not write; the vector must keep its size until the close,
    // as the engine holds its raw pointer.
    g_out.assign(size_t(w) * size_t(h), 0xFFFF);
    soc_image_omx_socdec_set_filepath(path.c_str());
    soc_image_omx_socdec_set_codec(codec);
    soc_image_omx_socdec_set_decoder_out_width(w);
    soc_image_omx_socdec_set_decoder_out_height(h);
    soc_image_omx_socdec_set_out_format_rgb();
    soc_image_omx_socdec_set_buffer(g_out.data());
    soc_image_omx_socdec_do_process();
  }
  // Waits for the n-th notice (1-based) and returns its status, -1 on a time-out.
  static int nth(size_t n) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // The predicate counts stored notices, so one that arrived before the wait began is not
    // missed.
    if (!g_cv.wait_for(lock, std::chrono::seconds(10), [n] { return g_notices.size() >= n; })) return -1;
    return g_notices[n - 1].status;
  }
  // A JPEG decode as the player runs it: the hardware attempt, then the software one.
  static std::vector<int> jpeg_run(const std::string& path, int w, int h) {
    start(path, IMAGE_CODEC_JPEG, w, h);
    std::vector<int> seen{nth(1)};
    if (seen[0] == IMAGE_DEC_HW_FAILED) {
      // Closing brings the state back to IMAGE_ENGINE_NONE, without which the software decode
      // would not start. Its notice is the second, as the list is not cleared here.
      soc_image_omx_socdec_close(1);
      soc_image_omx_socdec_jpeg_sw_dec_do();
      seen.push_back(nth(2));
    }
    soc_image_omx_socdec_close(seen.back() == IMAGE_DEC_DONE ? 0 : 1);
    return seen;
  }
};

// The exact list of statuses shows that the hardware attempt failed first and the software decode
// then succeeded.
TEST_F(ImageEngine, JpegFallsBackToSoftwareAndMatchesLibjpeg) {
  bytes jpeg = ik_test_jpeg(QW, QH, false, quadrants);
  std::string path = put_picture("/nand2/quad.jpg", jpeg);
  EXPECT_EQ(jpeg_run(path, QW, QH), (std::vector<int>{IMAGE_DEC_HW_FAILED, IMAGE_DEC_DONE}));
  int w = 0, h = 0;
  std::vector<uint32_t> ref = libjpeg_rgb(jpeg, &w, &h);
  ASSERT_EQ(w * h, QW * QH);
  int off = 0;
  // Counts pixels outside the tolerance, since RGB565 drops low bits and an exact match with the
  // 8-bit reference cannot be expected.
  for (size_t i = 0; i < ref.size(); ++i) off += !near_rgb(rgb_of(g_out[i]), ref[i], 12);
  EXPECT_EQ(off, 0);
  // These four points are held against the source colours instead of another decoder's output,
  // with a wider tolerance because JPEG itself is lossy.
  for (auto [x, y] : {std::pair{8, 8}, {56, 8}, {8, 40}, {56, 40}})
    EXPECT_TRUE(near_rgb(rgb_of(g_out[size_t(y) * QW + size_t(x)]), quadrants(x, y), 16)) << x << "," << y;
  EXPECT_EQ(soc_image_omx_socdec_get_state(), IMAGE_ENGINE_NONE);
}

TEST_F(ImageEngine, ProgressiveJpegAndAnOriginalSizeAboveTheOldBuffer) {
  // 2400 x 1800 RGB565 is 8.6 MB, beyond the 6144000-byte screen-sized buffer.
  bytes jpeg = ik_test_jpeg(2400, 1800, true, nullptr);
  std::string path = put_picture("/nand2/big.jpg", jpeg);
  // Just the last status counts here, whichever decoder delivered it.
  EXPECT_EQ(jpeg_run(path, 2400, 1800).back(), IMAGE_DEC_DONE);
  EXPECT_TRUE(near_rgb(rgb_of(g_out[0]), 0x808080, 12));
  // The last pixel shows that the whole picture was copied, not just the part that fits in 6144000
  // bytes.
  EXPECT_TRUE(near_rgb(rgb_of(g_out.back()), 0x808080, 12));
}

TEST_F(ImageEngine, BrokenAndRefusedJpegsFail) {
  bytes jpeg = ik_test_jpeg(QW, QH, false, quadrants);
  // Forty bytes keep the start of the JPEG but cut off its picture data.
  bytes broken(jpeg.begin(), jpeg.begin() + 40);
  EXPECT_EQ(jpeg_run(put_picture("/nand2/broken.jpg", broken), QW, QH).back(), IMAGE_DEC_FAILED);
  // jpeg_run() counts notices from 1, so the earlier run's must go.
  g_notices.clear();
  // With this knob on, an intact picture is refused by the kit, which tests the failure path apart
  // from damaged data.
  board_knob_set_on("imagekit", "refuse_init2", true);
  EXPECT_EQ(jpeg_run(put_picture("/nand2/good.jpg", jpeg), QW, QH).back(), IMAGE_DEC_FAILED);
  board_knob_clear("imagekit", "refuse_init2");
  g_notices.clear();
  EXPECT_EQ(jpeg_run("/nand2/good.jpg", QW, QH).back(), IMAGE_DEC_DONE);  // the next one still decodes
}

// The engine has one buffer, so each further frame needs a refill. Three frames therefore take
// three refills, the last of which brings the end of the animation as a fourth notice.
TEST_F(ImageEngine, GifFramesArriveOneBufferEachWithTheirPixels) {
  // Red, blue, green frames over the whole 8 x 8 screen.
  bytes gif = make_gif({{0, 0, 8, 8, 1, 0, 0, 10}, {0, 0, 8, 8, 2, 0, 0, 10}, {0, 0, 8, 8, 3, 0, 0, 10}});
  start(put_picture("/nand2/anim.gif", gif), IMAGE_CODEC_GIF, 8, 8);
  ASSERT_EQ(nth(1), IMAGE_DEC_FRAME);
  // Reading the list without the lock works because nothing more can arrive until the next refill.
  EXPECT_EQ(g_notices[0].first, 0xFF0000u);
  EXPECT_EQ(soc_image_omx_socdec_dec_comp_fill_buffer(), 0u);
  ASSERT_EQ(nth(2), IMAGE_DEC_FRAME);
  EXPECT_EQ(g_notices[1].first, 0x0000FFu);
  EXPECT_EQ(soc_image_omx_socdec_dec_comp_fill_buffer(), 0u);
  ASSERT_EQ(nth(3), IMAGE_DEC_FRAME);
  EXPECT_EQ(g_notices[2].first, 0x00FF00u);
  EXPECT_EQ(soc_image_omx_socdec_dec_comp_fill_buffer(), 0u);
  ASSERT_EQ(nth(4), IMAGE_DEC_DONE);
  EXPECT_EQ(g_notices[3].first, 0x00FF00u);  // the empty last buffer copies nothing
  EXPECT_EQ(g_image_gif_delay.load(), 10);
  // A result of 1 means the engine was still Executing after the last frame and closed in order.
  EXPECT_EQ(soc_image_omx_socdec_close(0), 1);
}

TEST_F(ImageEngine, PngBmpAndGifAgainstTheirPictures) {
  // PNG with alpha: red rising with x, green 40, blue 200, blended onto black by alpha (rising with y).
  start(put_picture("/nand2/alpha.png", make_png(32, 16, true, false)), IMAGE_CODEC_PNG, 32, 16);
  ASSERT_EQ(nth(1), IMAGE_DEC_DONE);
  for (auto [x, y] : {std::pair{0, 0}, {31, 15}, {16, 8}}) {
    // At (16, 8) alpha is 136 and red 131, so the expected colour is 69, 21, 106; at (0, 0) alpha
    // is 0 and the result is black whatever the colour.
    const int a = y * 255 / 15, r = x * 255 / 31;
    const uint32_t want = uint32_t(r * a / 255) << 16 | uint32_t(40 * a / 255) << 8 | uint32_t(200 * a / 255);
    EXPECT_TRUE(near_rgb(rgb_of(g_out[size_t(y) * 32 + size_t(x)]), want, 10)) << x << "," << y;
  }
  soc_image_omx_socdec_close(0);
  for (int bits : {24, 8}) {
    g_notices.clear();
    start(put_picture("/nand2/p.bmp", make_bmp(16, 8, bits, false)), IMAGE_CODEC_BMP, 16, 8);
    ASSERT_EQ(nth(1), IMAGE_DEC_DONE) << bits;
    // A single red row at the top would land at the bottom if the rows came out in reverse order.
    EXPECT_EQ(rgb_of(g_out[0]), 0xFF0000u) << bits;   // top row red
    EXPECT_EQ(rgb_of(g_out[16 * 4]), 0x00FF00u) << bits;  // the rest green
    soc_image_omx_socdec_close(0);
  }
}

TEST_F(ImageEngine, UndecodableFilesReportFailure) {
  // Three files have no valid signature; the fourth has one, but ends after the screen width,
  // before the height.
  struct {
    const char* path;
    int codec;
    bytes data;
  } cases[] = {
      {"/nand2/bad.png", IMAGE_CODEC_PNG, bytes(100, 0x42)},
      {"/nand2/bad.bmp", IMAGE_CODEC_BMP, bytes(100, 0x42)},
      {"/nand2/bad.gif", IMAGE_CODEC_GIF, bytes(100, 0x42)},
      {"/nand2/cut.gif", IMAGE_CODEC_GIF, bytes{'G', 'I', 'F', '8', '9', 'a', 8, 0}},
  };
  for (auto& c : cases) {
    g_notices.clear();
    start(put_picture(c.path, c.data), c.codec, 8, 8);
    EXPECT_EQ(nth(1), IMAGE_DEC_FAILED) << c.path;
    // The 1 shows that the engine had reached Executing, so the failure came from the decode and
    // not from the set-up.
    EXPECT_EQ(soc_image_omx_socdec_close(1), 1) << c.path;
  }
  // A PNG the kit gives up on half way.
  board_knob_set("imagekit", "png_error_row", "4");
  g_notices.clear();
  // The picture has 16 rows and the knob makes the kit fail at row 4, after decoding has begun.
  start(put_picture("/nand2/row.png", make_png(16, 16, false, false)), IMAGE_CODEC_PNG, 16, 16);
  EXPECT_EQ(nth(1), IMAGE_DEC_FAILED);
  soc_image_omx_socdec_close(1);
  // A file that is not there: the record never exists, the buffer is marked failed.
  g_notices.clear();
  // The sequence still runs to Executing, as it does not test the result of setting the path;
  // TearDown closes this one.
  start("/nand2/none.png", IMAGE_CODEC_PNG, 16, 16);
  EXPECT_EQ(nth(1), IMAGE_DEC_FAILED);
}

TEST_F(ImageEngine, LimitsOfPathOutputAndState) {
  // 1023 characters and the terminator fill the 1024-byte field exactly; one more is refused.
  std::string path(1023, 'a');
  EXPECT_EQ(soc_image_omx_socdec_set_filepath(path.c_str()), 1023);
  path += 'a';
  EXPECT_EQ(soc_image_omx_socdec_set_filepath(path.c_str()), -1);
  // The refused path has not replaced or shortened the one before it.
  EXPECT_EQ(strlen(soc_image_omx_socdec_get_filepath()), 1023u);
  // Above the port's frame limit: refused at once, told as a failure, nothing created.
  g_notices.clear();
  soc_image_omx_socdec_set_filepath("/nand2/x.png");
  soc_image_omx_socdec_set_codec(IMAGE_CODEC_PNG);
  // One above the limit of 8264.
  soc_image_omx_socdec_set_decoder_out_width(8265);
  soc_image_omx_socdec_set_decoder_out_height(10);
  EXPECT_EQ(soc_image_omx_socdec_do_process(), IMAGE_DEC_FAILED);
  // This notice ran on the test's own thread inside the call above, so there is nothing to wait
  // for.
  EXPECT_EQ(nth(1), IMAGE_DEC_FAILED);
  EXPECT_EQ(soc_image_omx_socdec_get_state(), IMAGE_ENGINE_NONE);
  // Close outside Executing runs the invalid-state cleanup.
  soc_image_omx_socdec_set_state(IMAGE_ENGINE_IDLE);
  // The state was forced to Idle with no component behind it: close reports 0, and the cleanup
  // still has to end in IMAGE_ENGINE_NONE.
  EXPECT_EQ(soc_image_omx_socdec_close(0), 0);
  EXPECT_EQ(soc_image_omx_socdec_get_state(), IMAGE_ENGINE_NONE);
  EXPECT_EQ(soc_image_omx_socdec_dec_comp_fill_buffer(), SOC_IMAGE_ERR_STATE);
  EXPECT_EQ(soc_image_omx_socdec_get_components_of_contents(0), nullptr);
  // The table lists id 1 alone, so the search stops at the zero entry after it.
  EXPECT_EQ(soc_image_omx_socdec_get_components(&GIF_DEC_Contents, 2), nullptr);
}

TEST(ImageEngineSize, OriginalSizesByCodec) {
  bytes jpeg = ik_test_jpeg(QW, QH, false, quadrants);
  bytes progressive = ik_test_jpeg(QW, QH, true, quadrants);
  // A progressive picture's size comes from its EXIF tags when it has them.
  bytes exif = with_segments(progressive, segment(0xE1, exif_payload(1000, 500, ik_test_jpeg(16, 8, false), 0)));
  // The EXIF tags say 1000 x 500 while the frame itself is QW x QH, so the result tells which
  // source was used.
  struct {
    const char* path;
    int codec;
    bytes data;
    uint32_t result;
    int w, h;
  } cases[] = {
      {"/nand2/s.jpg", IMAGE_CODEC_JPEG, jpeg, 0, QW, QH},
      {"/nand2/exif.jpg", IMAGE_CODEC_JPEG, exif, 0, 1000, 500},
      {"/nand2/p.jpg", IMAGE_CODEC_JPEG, progressive, 0, QW, QH},  // no EXIF: the frame header
      {"/nand2/cut.jpg", IMAGE_CODEC_JPEG, bytes(jpeg.begin(), jpeg.begin() + 20), SOC_IMAGE_ERR_SIZE, -1, -1},
      {"/nand2/s.png", IMAGE_CODEC_PNG, make_png(30, 20, true, false), 0, 30, 20},
      {"/nand2/s.bmp", IMAGE_CODEC_BMP, make_bmp(12, 9, 24, true), 0, 12, 9},
      {"/nand2/bad.bmp", IMAGE_CODEC_BMP, bytes(10, 1), SOC_IMAGE_ERR_SIZE, -1, -1},
      {"/nand2/s.gif", IMAGE_CODEC_GIF, make_gif({{0, 0, 8, 8, 1, 0, 0, 0}}), 0, 8, 8},
      {"/nand2/bad.gif", IMAGE_CODEC_GIF, bytes(10, 1), 0, 800, 480},  // the default size
      {"/nand2/s.tif", IMAGE_CODEC_UNKNOWN, bytes(10, 1), 0, 800, 480},
  };
  for (auto& c : cases) {
    put_picture(c.path, c.data);
    FILE* f = SOC_fopen(c.path, "rb");
    ASSERT_NE(f, nullptr);
    // Starting from -1 shows that a failed read leaves both sides untouched.
    int w = -1, h = -1;
    EXPECT_EQ(soc_image_omx_socdec_get_org_size(c.codec, f, &w, &h, 800, 480), c.result) << c.path;
    EXPECT_EQ(w, c.w) << c.path;
    EXPECT_EQ(h, c.h) << c.path;
    SOC_fclose(f);
  }
}

// Builds each component straight from its constructor, without a graph or a thread of the
// engine's. Both JPEG decoders answer to the same name and role, so the init function is what
// tells them apart.
TEST(ImageDecoders, NamesRolesPortsAndValues) {
  struct {
    omx_client_init_fn init;
    OMX_ERRORTYPE (*construct)(OMX_COMPONENTTYPE*, const char*);
    const char* name;
    const char* role;
  } table[] = {
      {omx_jpegdec_component_Init, omx_jpegdec_component_Constructor, "OMX.soc.image_decoder.jpg", "image_decoder.jpg"},
      {omx_jpegdec_89hw_component_Init, omx_jpegdec_89hw_component_Constructor, "OMX.soc.image_decoder.jpg",
       "image_decoder.jpg"},
      {omx_pngdec_component_Init, omx_pngdec_component_Constructor, "OMX.soc.image_decoder.png", "image_decoder.png"},
      {omx_bmpdec_component_Init, omx_bmpdec_component_Constructor, "OMX.soc.image_decoder.bmp", "image_decoder.bmp"},
      {omx_gifdec_component_Init, omx_gifdec_component_Constructor, "OMX.soc.image_decoder.gif", "image_decoder.gif"},
  };
  for (auto& t : table) {
    OMX_COMPONENTTYPE c{};
    ASSERT_EQ(t.construct(&c, t.name), OMX_ErrorNone) << t.name;
    OMX_PARAM_COMPONENTROLETYPE role{};
    setHeader(&role, sizeof role);
    EXPECT_EQ(c.GetParameter(&c, OMX_IndexParamStandardComponentRole, &role), OMX_ErrorNone);
    EXPECT_STREQ(reinterpret_cast<char*>(role.cRole), t.role);
    OMX_IMAGE_PARAM_PORTFORMATTYPE fmt{};
    setHeader(&fmt, sizeof fmt);
    // The component has one port, number 0, so a query for port 1 must fail before the same query
    // for 0 succeeds.
    fmt.nPortIndex = 1;
    EXPECT_EQ(c.GetParameter(&c, OMX_IndexParamImagePortFormat, &fmt), OMX_ErrorBadPortIndex);
    fmt.nPortIndex = 0;
    EXPECT_EQ(c.GetParameter(&c, OMX_IndexParamImagePortFormat, &fmt), OMX_ErrorNone);
    OMX_PORT_PARAM_TYPE layout{};
    setHeader(&layout, sizeof layout);
    EXPECT_EQ(c.GetParameter(&c, OMX_IndexParamImageInit, &layout), OMX_ErrorNone);
    EXPECT_EQ(layout.nPorts, 1u);
    OMX_PARAM_PORTDEFINITIONTYPE def{};
    setHeader(&def, sizeof def);
    def.nPortIndex = 0;
    EXPECT_EQ(c.GetParameter(&c, OMX_IndexParamPortDefinition, &def), OMX_ErrorNone);
    // The same figure as the smallest buffer run_sequence() allocates.
    EXPECT_EQ(def.nBufferSize, 6144000u);
    EXPECT_EQ(def.format.image.eColorFormat, OMX_COLOR_FormatYUV420Planar);
    // Matches IMAGE_ENGINE_MAX_SIDE, the limit the engine checks before it creates a component.
    EXPECT_EQ(def.format.image.nFrameWidth, 8264u);
    EXPECT_STREQ(def.format.image.cMIMEType, "raw/image");
    // No file: the values are refused, a value of 0 is a null pointer.
    EXPECT_EQ(uint32_t(c.SetParameter(&c, static_cast<OMX_INDEXTYPE>(SOC_IndexImageOutWidth), reinterpret_cast<OMX_PTR>(uintptr_t{64}))),
              IMAGEDEC_ERROR_OPEN);
    // This refusal of a null pointer is why the engine does not send an offset of 0.
    EXPECT_EQ(c.SetParameter(&c, static_cast<OMX_INDEXTYPE>(SOC_IndexImageOutFormat), nullptr), OMX_ErrorBadParameter);
    EXPECT_EQ(uint32_t(c.SetParameter(&c, static_cast<OMX_INDEXTYPE>(SOC_IndexImageFilePath), const_cast<char*>("/nand2/none"))),
              IMAGEDEC_ERROR_OPEN);
    c.ComponentDeInit(&c);
    OMX_COMPONENTTYPE d{};
    EXPECT_EQ(t.construct(&d, "OMX.soc.image_decoder.tif"), OMX_ErrorInvalidComponentName);
    // The constructor rejected the name, yet ComponentDeInit is called, so it has to be set before
    // the name is checked.
    d.ComponentDeInit(&d);
  }
}

}  // namespace
