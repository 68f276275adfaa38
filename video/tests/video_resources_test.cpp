// The video program's resource file against what its layouts draw: every picture the overlay,
// its buttons, trackbars and waiting animation and the file dialog ask for is there, of the kind
// its drawing call takes and at the size the layout gives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

#include "ctrl_filedlg.h"
#include "video_window.h"
#include "zarnof/zarnof_resfile.h"

namespace {

struct Picture {
  uint32_t kind;
  int w, h;
};

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The pictures of a resource file by id (bitmaps' sizes from their header, PNGs' from IHDR).
std::map<UINT, Picture> pictures_of(const char* path) {
  std::vector<uint8_t> file;
  if (FILE* f = fopen(path, "rb")) {
    uint8_t buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) file.insert(file.end(), buf, buf + n);
    fclose(f);
  }
  std::map<UINT, Picture> out;
  if (file.size() < sizeof(ZarResHeader) || le32(file.data()) != ZAR_RES_MAGIC) return out;
  uint32_t count = le32(file.data() + 8);
  for (uint32_t i = 0; i < count && 16 + 16 * (i + 1) <= file.size(); ++i) {
    const uint8_t* e = file.data() + 16 + 16 * i;
    uint32_t id = le32(e), kind = le32(e + 4), offset = le32(e + 8), size = le32(e + 12);
    if (offset + size > file.size() || size < 24) continue;
    const uint8_t* d = file.data() + offset;
    if (kind == ZAR_RES_BITMAP) out[id] = {kind, (int)le32(d), (int)le32(d + 4)};
    if (kind == ZAR_RES_PNG) out[id] = {kind, (int)be32(d + 16), (int)be32(d + 20)};
  }
  return out;
}

// What a layout draws: a bitmap (DrawBmpResource), a PNG (DrawPngResource) or either
// (DrawImageResource: buttons, trackbars).
enum Kind : uint32_t { EITHER = 0, BITMAP = ZAR_RES_BITMAP, PNG = ZAR_RES_PNG };
struct Need {
  UINT id;
  Kind kind;
  int w, h;
};

std::vector<Need> video_needs() {
  std::vector<Need> needs = {
      // The overlay's strips (Front's paint and the status bar's background).
      {IDB_TOP, BITMAP, 800, 64}, {IDB_BOTTOM, BITMAP, 800, 105}, {IDB_VOLUMEPANEL, BITMAP, 486, 64},
      // The 64x64 buttons, each state's picture.
      {IDB_PREV, EITHER, 64, 64}, {IDB_PLAYING, EITHER, 64, 64}, {IDB_PAUSED, EITHER, 64, 64},
      {IDB_NEXT, EITHER, 64, 64}, {IDB_EXIT, EITHER, 64, 64}, {IDB_TOOLBAR, EITHER, 64, 64},
      // The tool bar's 85-wide buttons.
      {IDB_SCREEN_FIT, EITHER, 85, 70}, {IDB_SCREEN_FULL, EITHER, 85, 70}, {IDB_HDMI_OFF, EITHER, 85, 65},
      {IDB_HDMI_ON, EITHER, 85, 65}, {IDB_TV_OFF, EITHER, 85, 65}, {IDB_TV_ON, EITHER, 85, 65},
      {IDB_REPEAT_0, EITHER, 85, 65}, {IDB_REPEAT_1, EITHER, 85, 65}, {IDB_REPEAT_2, EITHER, 85, 65},
      // Trackbars: the time bar 736x71 with its done part inside the margins (24, 15, 24, 0);
      // the volume bar 454x56 with margins (24, 0, 24, 0); the 25x25 thumb.
      {IDB_TIME_TRACK, EITHER, 736, 71}, {IDB_TIME_DONE, EITHER, 688, 56}, {IDB_VOLUME_TRACK, EITHER, 454, 56},
      {IDB_VOLUME_DONE, EITHER, 406, 56}, {IDB_THUMB, EITHER, 25, 25},
  };
  for (int n = 0; n < VIDEO_WAIT_FRAMES; ++n) needs.push_back({IDB_WAIT_FIRST + (UINT)n, BITMAP, 50, 49});
  for (const CtrlPicture& p : conFileDlgPictures) needs.push_back({p.id, p.png ? PNG : EITHER, p.w, p.h});
  return needs;
}

TEST(VideoResources, EveryPictureALayoutDrawsIsThereAtItsSize) {
  std::map<UINT, Picture> have = pictures_of(VIDEO_RES);
  ASSERT_FALSE(have.empty()) << VIDEO_RES;
  for (const Need& n : video_needs()) {
    auto it = have.find(n.id);
    if (it == have.end()) {
      ADD_FAILURE() << "no picture " << n.id;
      continue;
    }
    if (n.kind != EITHER) {
      EXPECT_EQ(it->second.kind, (uint32_t)n.kind) << "picture " << n.id;
    }
    EXPECT_EQ(it->second.w, n.w) << "picture " << n.id;
    EXPECT_EQ(it->second.h, n.h) << "picture " << n.id;
  }
}

}  // namespace
