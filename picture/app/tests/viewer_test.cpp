// The viewer's own parts in one process: the list buffer into the play list, and decode
// notices that are not the running decode's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_image.h"
#include "viewer.h"
#include "zarnof/zarnof_session.h"

namespace {

using namespace std::string_literals;

TEST(PictureList, WholeNamesOnlyAndTheChosenIndexHeldToTheList) {
  struct Case {
    std::u16string buffer;
    int chosen;
    int want_count;
    const char16_t* want_current;
  } cases[] = {
      {u"a\0b\0c\0\0"s, 1, 3, u"b"},
      {u"a\0b\0c\0\0"s, 7, 3, u"c"},   // past the end: the last
      {u"a\0b\0c\0\0"s, -3, 3, u"a"},  // below 0: the first
      {u"a\0bc"s, 0, 1, u"a"},         // a name the buffer's end cuts is not a file
      {u"\0a\0"s, 0, 0, nullptr},      // an empty first name ends the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(FillPlayerlist(c.buffer.data(), (DWORD)c.buffer.size(), c.chosen), c.want_count);
    LPCWSTR current = player_list_get_current(nullptr);
    if (c.want_current)
      EXPECT_EQ(std::u16string(current ? current : u""), c.want_current);
    else
      EXPECT_EQ(current, nullptr);
  }
}

std::vector<std::u16string> g_decoded;
bool idle() { return true; }
void decode(const char16_t* file, PictureSurface* into) {
  g_decoded.push_back(file);
  into->state = PICTURE_DECODING;
}

class PictureNotices : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysUserSessionLocalInit("/nand1/programs/picture"));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Notices";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, u"Notices", u"", 0, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
    player_image_init(hwnd_);
    g_decoded.clear();
    pane_.assign(size_t{800} * 480 * 2, 0);
    g_PictureUI = {};
    g_PictureUI.pane = {pane_.data(), {800, 480}, 0, nullptr};
    for (int i = 0; i < PICTURE_RING_SLOTS; ++i) {
      pixels_[i].assign(size_t{800} * 480 * 2, 0);
      surfaces_[i] = {};
      surfaces_[i].zoom = 100;
      surfaces_[i].pixels = pixels_[i].data();
      g_PictureUI.ring.slots[i] = &surfaces_[i];
    }
    g_PictureUI.ring.decoder = {idle, decode};
    g_PictureUI.ring.files = 2;
    player_list_init();
    player_list_add(u"D:\\a.jpg");
    player_list_add(u"D:\\b.jpg");
    // a.jpg shown, b.jpg being decoded into the next slot.
    surfaces_[0].state = PICTURE_DECODED;
    surfaces_[1].state = PICTURE_DECODING;
    g_PictureUI.ring.decoding = 1;
  }
  void TearDown() override {
    player_image_deinit();
    DestroyWindow(hwnd_);
    sysUserSessionLocalClose(0);
  }
  HWND hwnd_ = 0;
  std::vector<uint16_t> pane_;
  std::vector<uint16_t> pixels_[PICTURE_RING_SLOTS];
  PictureSurface surfaces_[PICTURE_RING_SLOTS];
};

TEST_F(PictureNotices, OnlyTheRunningDecodesNoticeLandsInTheSlot) {
  // No decode ran in this process: serial 0 is the running one.
  const LPARAM stale = 41, current = 0;
  ASSERT_FALSE(player_image_notice_is_current(stale));
  for (WPARAM code : {PLAYER_IMAGE_FRAME, PLAYER_IMAGE_DONE, PLAYER_IMAGE_FAILED}) {
    OnPlayer(hwnd_, code, stale);
    EXPECT_EQ(surfaces_[1].state, PICTURE_DECODING) << code;
  }
  EXPECT_TRUE(g_decoded.empty());
  OnPlayer(hwnd_, PLAYER_IMAGE_FAILED, current);
  EXPECT_EQ(surfaces_[1].state, PICTURE_FAILED);
  EXPECT_EQ(surfaces_[1].pixels[96 * 800 + 96], 0xFFFF);  // the error picture's outline
}

}  // namespace
