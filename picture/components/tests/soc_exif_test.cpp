#include "soc_exif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "ik_test_jpeg.h"
#include "ik_test_pictures.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes encode_jpeg(int w, int h, bool progressive) { return ik_test_jpeg(w, h, progressive); }

struct mem_file {
  FILE* f;
  explicit mem_file(const bytes& b) : f(tmpfile()) {
    if (f && !b.empty()) fwrite(b.data(), 1, b.size(), f);
    if (f) rewind(f);
  }
  ~mem_file() {
    if (f) fclose(f);
  }
};

struct sizes {
  int w, h, ok;
};
sizes main_size(const bytes& b) {
  mem_file m(b);
  int w = -1, h = -1;
  int ok = Get_Exif_MainImgSize(m.f, &w, &h);
  return {w, h, ok};
}

TEST(ExifReader, MainSizeFromTheFrameHeaderOrTheExifTags) {
  bytes thumb = encode_jpeg(16, 8, false);
  bytes app1 = segment(0xE1, exif_payload(640, 480, thumb, uint32_t(thumb.size())));
  sizes s = main_size(with_segments(encode_jpeg(40, 24, false), app1));
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.w, 40);  // SOF0 after the EXIF dimensions wins
  EXPECT_EQ(s.h, 24);
  s = main_size(with_segments(encode_jpeg(40, 24, true), app1));
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.w, 640);  // progressive: only the EXIF tags give a size
  EXPECT_EQ(s.h, 480);
  s = main_size(encode_jpeg(40, 24, true));
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.w, 0);
  bytes no_soi = encode_jpeg(40, 24, false);
  no_soi[1] = 0xD9;
  s = main_size(no_soi);
  EXPECT_EQ(s.ok, 0);
  EXPECT_EQ(s.w, 0);
  EXPECT_EQ(s.h, 0);
}

TEST(ExifReader, ThumbnailOffsetLengthAndSize) {
  bytes thumb = encode_jpeg(16, 8, false);
  bytes file = with_segments(encode_jpeg(40, 24, false),
                             segment(0xE1, exif_payload(640, 480, thumb, uint32_t(thumb.size()))));
  mem_file m(file);
  int off = Get_Thumbnail(m.f);
  ASSERT_GT(off, 0);
  EXPECT_EQ(file[off], 0xFF);
  EXPECT_EQ(file[off + 1], 0xD8);
  EXPECT_EQ(ftell(m.f), 0);
  EXPECT_EQ(Get_Thumbnail_Data_Size(m.f), int(thumb.size()));
  int w = 0, h = 0;
  EXPECT_EQ(Get_Exif_ThumbImgSize(m.f, &w, &h), 1);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(Get_Thumbnail_Image_Size(m.f, &w, &h), 1);
  EXPECT_EQ(Get_Jpeg_Image_Size(stdin, &w, &h), 0);  // another stream

  // A declared length past the data is cut to what remains.
  mem_file cut(with_segments(encode_jpeg(40, 24, false), segment(0xE1, exif_payload(1, 1, thumb, 1000000))));
  EXPECT_GT(Get_Thumbnail(cut.f), 0);
  EXPECT_EQ(Get_Thumbnail_Data_Size(cut.f), int(thumb.size()));
}

TEST(ExifReader, PhotoshopThumbnailIsFound) {
  bytes thumb = encode_jpeg(24, 16, false);
  bytes p = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
  // An unrelated block first, then the thumbnail resource (28-byte header, then the JPEG).
  p.insert(p.end(), {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0});
  put32(p, 3);
  p.insert(p.end(), {1, 2, 3, 0});
  p.insert(p.end(), {'8', 'B', 'I', 'M', 0x04, 0x0C, 2, 'n', 'm', 0});
  put32(p, uint32_t(28 + thumb.size()));
  bytes head(28, 0);
  head[20] = uint8_t(thumb.size() >> 24), head[21] = uint8_t(thumb.size() >> 16);
  head[22] = uint8_t(thumb.size() >> 8), head[23] = uint8_t(thumb.size());
  p.insert(p.end(), head.begin(), head.end());
  p.insert(p.end(), thumb.begin(), thumb.end());
  bytes file = with_segments(encode_jpeg(40, 24, false), segment(0xED, p));
  mem_file m(file);
  int off = Get_Thumbnail(m.f);
  ASSERT_GT(off, 0);
  EXPECT_EQ(file[off], 0xFF);
  EXPECT_EQ(file[off + 1], 0xD8);
  EXPECT_EQ(Get_Thumbnail_Data_Size(m.f), int(thumb.size()));
  int w = 0, h = 0;
  EXPECT_EQ(Get_Exif_ThumbImgSize(m.f, &w, &h), 1);
  EXPECT_EQ(w, 24);
}

// A chain of directories, each linking to the next: walked down to level 4 and cut there.
TEST(ExifReader, DeepChainsAndLoopsAreCut) {
  auto chain = [](int depth, bool loop) {
    bytes t = {'M', 'M'};
    put16(t, 42);
    put32(t, 8);
    for (int i = 0; i < depth; ++i) {
      uint32_t at = uint32_t(t.size());
      put16(t, 1);
      put16(t, 0xA002), put16(t, 4), put32(t, 1), put32(t, uint32_t(100 + i));
      put32(t, loop ? 8 : (i + 1 < depth ? at + 18 : 0));
    }
    bytes p = {'E', 'x', 'i', 'f', 0, 0};
    p.insert(p.end(), t.begin(), t.end());
    return with_segments(encode_jpeg(8, 8, true), segment(0xE1, p));
  };
  sizes s = main_size(chain(8, false));
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.w, 104);  // levels 0-4 walked, the fifth directory on cut
  s = main_size(chain(1, true));
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.w, 100);
}

// Hostile segments never read outside them (the section buffer is the segment's exact size,
// so the sanitizer builds see any read past it); the walk fails or ends, never crashes.
TEST(ExifReader, HostileSegmentsStayInsideThemselves) {
  bytes base = encode_jpeg(8, 8, false);
  struct Case {
    bytes payload;
    int ok;
  };
  std::vector<Case> cases = {
      {{'E', 'x', 'i', 'f'}, 0},                                  // short APP1
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0}, 0},  // TIFF header cut
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 5}, 1},  // a count on the last byte: no directory
      {{'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0, '8', 'B', 'I', 'M'}, 0},  // 8BIM at the end
      {{'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0, '8', 'B', 'I', 'M', 4, 12, 0, 0,
        0, 0, 0, 40}, 0},  // a thumbnail block whose data passes the end
  };
  for (const Case& c : cases) {
    sizes s = main_size(with_segments(base, segment(c.payload[0] == 'E' ? 0xE1 : 0xED, c.payload)));
    EXPECT_EQ(s.ok, c.ok) << c.payload.size();
    EXPECT_EQ(s.w, c.ok ? 8 : 0);
  }
  bytes sof_short = with_segments(base, segment(0xC0, {8, 0}));
  EXPECT_EQ(main_size(sof_short).ok, 1);

  // Mutations of a real EXIF file: every outcome is a clean result.
  bytes thumb = encode_jpeg(16, 8, false);
  bytes good = with_segments(base, segment(0xE1, exif_payload(64, 48, thumb, uint32_t(thumb.size()))));
  std::mt19937 rng(33);
  for (int round = 0; round < 3000; ++round) {
    bytes b = good;
    int edits = 1 + int(rng() % 6);
    for (int i = 0; i < edits; ++i) b[2 + rng() % 200] = uint8_t(rng());
    if (round % 7 == 0) b.resize(2 + rng() % b.size());
    mem_file m(b);
    int w = 0, h = 0;
    Get_Exif_MainImgSize(m.f, &w, &h);
    Get_Exif_ThumbImgSize(m.f, &w, &h);
    EXPECT_GE(w, 0);
    EXPECT_LE(w, 65535);
  }
}

TEST(ExifReader, LargeSegmentIsReadWhole) {
  bytes p = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  le16(p, 1);
  le16(p, 0xA002), le16(p, 4), le32(p, 1), le32(p, 777);
  le32(p, 0);
  p.resize(65533 - 2 + 2 - 2, 0);  // length field 65533
  sizes s = main_size(with_segments(encode_jpeg(8, 8, true), segment(0xE1, p)));
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.w, 777);
}

}  // namespace
