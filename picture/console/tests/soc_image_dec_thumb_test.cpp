// Thumbnails on the picture console's process side: a picture of a path or of the list decoded
// into the caller's buffer at the caller's size, a JPEG's embedded EXIF thumbnail when asked for
// and there, the picture itself otherwise; refusals leave the buffer alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ik_test_jpeg.h"
#include "ik_test_pictures.h"
#include "soc_cmd.h"
#include "soc_filebrws.h"
#include "soc_image_dec_cmd.h"
#include "soc_image_dec_records.h"
#include "soc_imageprocess.h"
#include "soc_message.h"
#include "soc_playlist.h"
#include "soc_timer.h"
#include "test_support.h"

namespace {

uint32_t green(int, int) { return 0x00FF00; }
uint32_t red(int, int) { return 0xFF0000; }

constexpr int conW = 160, conH = 96;
constexpr size_t conGuard = 4096;

void write(const char* path, const std::vector<uint8_t>& b) {
  ASSERT_TRUE(test_write_file(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
}

class ImageThumb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(soc_timer_init(), 1);
    SOC_Init_Message_Queue();
    SOC_Init_CMD();
    SOC_Set_Photo_Dec_Opcode(0);
    ASSERT_EQ(SOC_Image_Dec_Init(), 1);
    SOC_Common_UI_Playlist_Init();
    // A green 800 x 480 picture whose EXIF block holds a red 160 x 96 thumbnail, and one without.
    const std::vector<uint8_t> thumb = ik_test_jpeg(conW, conH, false, red);
    write("/nand2/exif.jpg", with_segments(ik_test_jpeg(800, 480, false, green),
                                           segment(0xE1, exif_payload(800, 480, thumb, uint32_t(thumb.size())))));
    write("/nand2/plain.jpg", ik_test_jpeg(800, 480, false, green));
    write("/nand2/broken.jpg", {0xFF, 0xD8, 0xFF, 0xDB, 0x00});
    write("/nand2/notes.txt", {'x'});
    buffer_.assign(size_t(conW) * conH * 3 / 2 + conGuard, 0xAB);
  }
  void TearDown() override {
    SOC_Common_UI_Playlist_Deinit();
    SOC_Image_Dec_Deinit();
    SOC_Deinit_CMD();
    soc_timer_deinit();
  }
  // The thumbnail request through the process side; its reply.
  soc_image_thumb_info thumb(const char* path, int32_t index, int32_t flag, int32_t w = conW, int32_t h = conH,
                             void* buffer = reinterpret_cast<void*>(1)) {
    if (buffer == reinterpret_cast<void*>(1)) buffer = buffer_.data();
    EXPECT_EQ(SOC_Image_Dec_Thumb_Play_CMD(path, index, buffer, w, h), 0);
    SOC_Message* m = SOC_Get_Message(SOC_Get_Process_Message_Queue());
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    static_cast<soc_image_thumb_info*>(m->payload)->thumb_flag = flag;
    SOC_Image_Dec_Process(m);
    soc_image_thumb_info r{};
    // Stale engine reports may come first; the reply is the thumbnail's.
    while (SOC_Message* reply = SOC_Get_Message(SOC_Get_UI_Message_Queue())) {
      if (reply->type == SOC_IMAGE_THUMB && reply->payload) r = *static_cast<soc_image_thumb_info*>(reply->payload);
      SOC_Delete_Message(reply);
    }
    return r;
  }
  // The mean red-difference of the decoded picture (high for red, low for green).
  int mean_cr() const {
    const uint8_t* cr = buffer_.data() + size_t(conW) * conH * 5 / 4;
    long sum = 0;
    for (size_t i = 0; i < size_t(conW) * conH / 4; ++i) sum += cr[i];
    return int(sum / (conW * conH / 4));
  }
  bool guard_intact() const {
    for (size_t i = size_t(conW) * conH * 3 / 2; i < buffer_.size(); ++i)
      if (buffer_[i] != 0xAB) return false;
    return true;
  }
  bool untouched() const {
    for (uint8_t b : buffer_)
      if (b != 0xAB) return false;
    return true;
  }
  std::vector<uint8_t> buffer_;
};

TEST_F(ImageThumb, EmbeddedThumbnailOrThePictureIntoTheCallersBuffer) {
  const struct {
    const char* path;
    int32_t flag;
    bool red;
  } cases[] = {
      {"/nand2/exif.jpg", 1, true},    // its thumbnail
      {"/nand2/exif.jpg", 0, false},   // the picture, not asked for the thumbnail
      {"/nand2/plain.jpg", 1, false},  // no thumbnail: the picture itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " flag " + std::to_string(c.flag));
    buffer_.assign(buffer_.size(), 0xAB);
    const soc_image_thumb_info r = thumb(c.path, 0, c.flag);
    ASSERT_EQ(r.result, 1) << std::hex << r.error;
    EXPECT_STREQ(r.name, strrchr(c.path, '/') + 1);
    EXPECT_EQ(r.state, SOC_IMAGE_IDLE);
    if (c.red) EXPECT_GT(mean_cr(), 180);
    else EXPECT_LT(mean_cr(), 80);
    EXPECT_TRUE(guard_intact());
  }
  EXPECT_EQ(SOC_Image_Dec_Get()->state, SOC_IMAGE_IDLE);
}

TEST_F(ImageThumb, ListItemsByIndex) {
  SOC_Common_UI_Playlist_Add_File("/nand2/plain.jpg", SOC_MEDIA_PHOTO);
  SOC_Common_UI_Playlist_Add_File("/nand2/exif.jpg", SOC_MEDIA_PHOTO);
  soc_image_thumb_info r = thumb(nullptr, 2, 1);
  ASSERT_EQ(r.result, 1) << std::hex << r.error;
  EXPECT_STREQ(r.name, "exif.jpg");
  EXPECT_EQ(r.index, 2);
  EXPECT_GT(mean_cr(), 180);
  r = thumb(nullptr, 3, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.error, SOC_IMAGE_ERR_NO_CONTENT);
}

TEST_F(ImageThumb, RefusalsLeaveTheBufferAlone) {
  const struct {
    const char* what;
    const char* path;
    int32_t w, h;
    bool buffer;
    int32_t error;
  } cases[] = {
      {"missing file", "/nand2/none.jpg", conW, conH, true, SOC_IMAGE_ERR_FILE},
      {"not a picture", "/nand2/notes.txt", conW, conH, true, SOC_IMAGE_ERR_FORMAT},
      {"no buffer", "/nand2/plain.jpg", conW, conH, false, SOC_IMAGE_ERR_REFUSED_BUFFER},
      {"no size", "/nand2/plain.jpg", 0, conH, true, SOC_IMAGE_ERR_REFUSED_BUFFER},
      {"negative size", "/nand2/plain.jpg", conW, -96, true, SOC_IMAGE_ERR_REFUSED_BUFFER},
      {"odd size", "/nand2/plain.jpg", 161, conH, true, SOC_IMAGE_ERR_REFUSED_BUFFER},
      {"empty list", nullptr, conW, conH, true, SOC_IMAGE_ERR_NO_CONTENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const soc_image_thumb_info r = thumb(c.path, 0, 1, c.w, c.h, c.buffer ? buffer_.data() : nullptr);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.error, c.error) << std::hex << r.error;
    EXPECT_TRUE(untouched());
  }
  // A broken JPEG fails in the decoder: an error, and the guard holds.
  const soc_image_thumb_info r = thumb("/nand2/broken.jpg", 0, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.error, SOC_IMAGE_ERR_FORMAT);
  EXPECT_TRUE(guard_intact());
}

}  // namespace
