/*
 * Checks the gamut table from generator to register memory, then the conversions, matrices and
 * triangle regions under the chromaticity mapping. The generators leave their result in the global
 * YUVCube, and algorithm 3 also leaves the chromaticities before and after mapping in XYZCube and
 * XYZCube2, so a check always concerns the latest generator call. A table travels in three steps:
 * generate, publish, load. The load test expects zero words at first, so nothing in the process
 * may publish before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "viqe_gamut.h"

namespace {

// The last index runs fastest: (3, 5, 7) is entry 243 + 45 + 7 = 295. The indices stand for Y, Cb
// and Cr in that order.
const int32_t* entry(int i, int j, int k) { return YUVCube[81 * i + 9 * j + k]; }

// Grid index of a level of algorithms 0-2 (levels 0, 32, ..., 256).
int idx(int level) { return level / 32; }

struct Yuv {
  int y, cb, cr;
};

// Takes the input as levels that are multiples of 32 and reads whatever generator ran last. For
// example {96, 64, 192} is grid point (3, 2, 6).
void expect_entry(Yuv in, Yuv out) {
  const int32_t* e = entry(idx(in.y), idx(in.cb), idx(in.cr));
  EXPECT_EQ(e[0], out.y) << in.y << "," << in.cb << "," << in.cr;
  EXPECT_EQ(e[1], out.cb) << in.y << "," << in.cb << "," << in.cr;
  EXPECT_EQ(e[2], out.cr) << in.y << "," << in.cb << "," << in.cr;
}

// Whether each index is odd or even picks the bank, and the halved indices form the word. Point
// (8, 8, 8) has halves 4, 4, 4 in a bank of five per axis: 4 * 25 + 4 * 5 + 4 = 124.
TEST(GamutTable, BanksWordsAndPacking) {
  struct {
    int i, j, k, bank, word;
  } const cases[] = {{0, 0, 0, 0, 0}, {8, 8, 8, 0, 124}, {8, 0, 0, 0, 100}, {0, 0, 1, 1, 0},
                     {0, 0, 7, 1, 3}, {1, 1, 1, 7, 0},   {7, 7, 7, 7, 63}};
  for (const auto& c : cases) {
    int bank, word;
    gamut_table_address(c.i, c.j, c.k, &bank, &word);
    EXPECT_EQ(bank, c.bank) << c.i << c.j << c.k;
    EXPECT_EQ(word, c.word) << c.i << c.j << c.k;
  }
  // Every grid point lands on its own word, within its bank's count.
  const int counts[8] = {125, 100, 100, 80, 100, 80, 80, 64};
  // Each axis has five even and four odd indices, which gives the counts 5*5*5 = 125, 5*5*4 = 100,
  // 5*4*4 = 80 and 4*4*4 = 64. Together the eight banks hold 729 words.
  std::set<int> seen;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j)
      for (int k = 0; k < 9; ++k) {
        int bank, word;
        gamut_table_address(i, j, k, &bank, &word);
        EXPECT_LT(word, counts[bank]);
        // A bank spans 128 words (512 bytes), so bank * 128 + word is unique per location, and
        // insert reports false if two grid points share one.
        EXPECT_TRUE(seen.insert(bank * 128 + word).second);
      }
  EXPECT_EQ(seen.size(), 729u);
  const int32_t e[3] = {235, 128, 16};
  // Y sits in bits 16 to 23, Cb in 8 to 15 and Cr in 0 to 7: 235, 128, 16 are EB, 80, 10.
  EXPECT_EQ(gamut_table_word(e), 0x00EB8010u);
}

TEST(GamutTable, LoadWritesOnePublishedGenerationFramedByTheControlWord) {
  // Sized to reach the end of the eighth bank, 0x1000 + 8 * 512 = 0x2000. The filler is not zero,
  // so a zero read later proves that the loader wrote it.
  std::vector<uint32_t> regs(0x2000 / 4, 0xDEADBEEF);
  LoadHwLUT3D(regs.data());  // nothing published yet: zero words
  EXPECT_EQ(regs[0x38 / 4], 0u);
  for (int b = 0; b < 8; ++b) EXPECT_EQ(regs[(0x1000 + 512 * b) / 4], 0u);
  GamutLUTGenAlg1();
  LoadHwLUT3D(regs.data());
  EXPECT_EQ(regs[0x1000 / 4], 0u) << "a generation reaches the mapper only once published";
  gamut_table_publish();
  LoadHwLUT3D(regs.data());
  EXPECT_EQ(regs[0x1000 / 4], gamut_table_word(entry(0, 0, 0)));
  int bank, word;
  gamut_table_address(3, 5, 7, &bank, &word);
  // Three odd indices fall in bank 7, which starts at 0x1000 + 512 * 7 = 0x1E00.
  EXPECT_EQ(regs[(0x1000 + 512 * bank) / 4 + word], gamut_table_word(entry(3, 5, 7)));
}

TEST(GamutAlgorithms, WorkedValues) {
  // Gain 0 leaves colours as they are, and neutral grey does not move even at full gain.
  GamutLUTGenAlg0(1.0);
  expect_entry({128, 128, 128}, {128, 128, 128});
  expect_entry({96, 128, 160}, {92, 128, 177});
  GamutLUTGenAlg0(0.0);
  expect_entry({96, 128, 160}, {96, 128, 160});

  GamutLUTGenAlg1();
  expect_entry({128, 128, 128}, {128, 128, 128});
  expect_entry({0, 0, 0}, {0, 32, 0});
  expect_entry({96, 64, 192}, {133, 56, 182});

  GamutLUTGenAlg2(0, 100, 0, 100);
  // With neutral settings the values are only clamped: Y to 0..255 and chroma to 16..235, so 256
  // becomes 255 in Y and 235 in Cb.
  expect_entry({0, 0, 128}, {0, 16, 128});
  expect_entry({256, 256, 128}, {255, 235, 128});
  GamutLUTGenAlg2(10, 100, 0, 100);
  expect_entry({128, 128, 128}, {153, 128, 128});
  // Hue is in degrees and turns the chroma around 128: at 90 a Cb offset of +64 becomes a Cr
  // offset of -64.
  GamutLUTGenAlg2(0, 100, 90, 100);
  expect_entry({128, 192, 128}, {128, 128, 64});
  GamutLUTGenAlg2(0, 100, 180, 100);
  expect_entry({128, 192, 64}, {128, 64, 191});
  // Saturation is a percentage of the chroma offset: at 50, +64 and -64 shrink to +32 and -32,
  // giving 160 and 96.
  GamutLUTGenAlg2(0, 100, 0, 50);
  expect_entry({128, 192, 64}, {128, 160, 96});
  // Console extremes stay defined and clamped.
  GamutLUTGenAlg2(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX);
  for (int n = 0; n < GAMUT_ENTRIES; ++n) {
    EXPECT_GE(YUVCube[n][0], 0);
    EXPECT_LE(YUVCube[n][0], 255);
    EXPECT_GE(YUVCube[n][1], 16);
    EXPECT_LE(YUVCube[n][1], 235);
  }
}

// Gives all 22 regions the same strength. The separate strength argument applies to colours that
// lie in no region.
void alg3(int plane, double strength, double regionStrength) {
  double r = regionStrength;
  GamutLUTGenAlg3(plane, strength, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r);
}

// Three runs per plane separate the two strengths: none at all, only the default one, then only
// the regions' own.
TEST(GamutAlgorithms, ChromaticityMappingMovesOnlyOutwardAndKeepsLuminance) {
  for (int plane : {0, 1}) {
    alg3(plane, 0, 0);  // nothing mapped: the plain round trip
    // Copied because the later runs overwrite YUVCube; the last check compares against it.
    std::vector<int32_t> plain(&YUVCube[0][0], &YUVCube[0][0] + 3 * GAMUT_ENTRIES);
    for (int n = 0; n < GAMUT_ENTRIES; ++n)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(XYZCube2[n][c], XYZCube[n][c]);
    double wx = NTSCsystem.xWhite, wy = NTSCsystem.yWhite;
    // Plane 1 works in u'v', so the white point must be converted too, or the distances below
    // would mix two coordinate systems.
    if (plane == 1) xy_to_upvp(NTSCsystem.xWhite, NTSCsystem.yWhite, &wx, &wy);
    // Every region protected: colours inside a region stay, the others take the default strength.
    alg3(plane, 50, 0);
    double none[GAMUT_REGIONS] = {};
    Triangle* list = nullptr;
    MakeTriangleListFromFile(plane, &list, wx, wy, none);
    int inside = 0, outsideMoved = 0;
    for (int n = 0; n < GAMUT_ENTRIES; ++n) {
      // The triangles are stored relative to the white point, so it is subtracted before the
      // lookup.
      bool in = GetMyTriRegion(list, XYZCube[n][0] - wx, XYZCube[n][1] - wy) != nullptr;
      bool same = XYZCube2[n][0] == XYZCube[n][0] && XYZCube2[n][1] == XYZCube[n][1];
      if (in) {
        ++inside;
        EXPECT_TRUE(same) << n;
      } else {
        // Not every outside colour has to move, so moves are counted and one is enough.
        outsideMoved += !same;
      }
    }
    FreeTriangleList(list);
    EXPECT_GT(inside, 0);
    EXPECT_GT(outsideMoved, 0);
    alg3(plane, 0, 100);
    int moved = 0;
    for (int n = 0; n < GAMUT_ENTRIES; ++n) {
      EXPECT_EQ(XYZCube2[n][3], XYZCube[n][3]);  // luminance kept
      double d0 = std::hypot(XYZCube[n][0] - wx, XYZCube[n][1] - wy);
      double d1 = std::hypot(XYZCube2[n][0] - wx, XYZCube2[n][1] - wy);
      EXPECT_GE(d1 + 1e-12, d0);
      // The margin keeps rounding noise from counting as a move.
      moved += d1 > d0 + 1e-9;
    }
    EXPECT_GT(moved, 0);
    // Black (Y 0, Cb 128, Cr 128 is RGB 0, 0, 0) stays black.
    const int32_t* black = YUVCube[81 * 0 + 9 * 4 + 4];
    EXPECT_EQ(black[0], 16);
    EXPECT_EQ(black[1], 128);
    EXPECT_EQ(black[2], 128);
    EXPECT_NE(std::vector<int32_t>(&YUVCube[0][0], &YUVCube[0][0] + 3 * GAMUT_ENTRIES), plain);
  }
  // A distance of 0.1 is pushed out to 0.17, short of the boundary at 0.2. Colours at white, on
  // the boundary or beyond it keep their distance.
  EXPECT_NEAR(Calculate_dt(100, 0, 0.2, 0.1), 0.17, 1e-12);
  EXPECT_EQ(Calculate_dt(100, 0, 0.2, 0.2), 0.2);
  EXPECT_EQ(Calculate_dt(100, 0, 0.2, 0.0), 0.0);
  EXPECT_EQ(Calculate_dt(100, 0, 0.2, 0.3), 0.3);
  EXPECT_EQ(Calculate_dt(-100, 0, 0.2, 0.1), 0.1);  // a non-positive divisor moves nothing
}

TEST(GamutConversions, EdgeValues) {
  int32_t cube[GAMUT_ENTRIES][3] = {};
  cube[0][0] = 0;
  cube[0][1] = 128;
  cube[0][2] = 128;
  YUV_to_RGB_CubeConversion(cube);
  EXPECT_EQ(RGBCube[0][0], 0);
  EXPECT_EQ(RGBCube[0][1], 0);
  EXPECT_EQ(RGBCube[0][2], 0);
  double r = -0.2, g = 0.5, b = 0.1;
  // The lowest component, -0.2, is lifted to 0 by adding 0.2 to all three, so 0.5 becomes 0.7 and
  // 0.1 becomes 0.3. The return value tells whether anything was changed.
  EXPECT_EQ(constrain_rgb_gamut(&r, &g, &b), 1);
  EXPECT_NEAR(r, 0, 1e-12);
  EXPECT_NEAR(g, 0.7, 1e-12);
  EXPECT_NEAR(b, 0.3, 1e-12);
  // Set to exactly 0, as the result above is only near it and a tiny negative rest would be
  // corrected again.
  r = 0;
  EXPECT_EQ(constrain_rgb_gamut(&r, &g, &b), 0);
  InitColourCube(cube);
  EXPECT_EQ(cube[728][0], 255);  // this grid stops at 255
  double u, v, x, y;
  xy_to_upvp(0.3101, 0.3162, &u, &v);
  upvp_to_xy(u, v, &x, &y);
  EXPECT_NEAR(x, 0.3101, 1e-12);
  EXPECT_NEAR(y, 0.3162, 1e-12);
}

TEST(GamutMatrices, NtscMatricesAndDeterminants) {
  double toRgb[3][3], toXyz[3][3] = {};
  GetCTransMatrix(&NTSCsystem, toRgb, toXyz);
  const double expectRgb[3][3] = {
      {1.909851, -0.532414, -0.288187}, {-0.984622, 1.999082, -0.028307}, {0.058331, -0.118429, 0.897936}};
  const double expectXyz[3][3] = {
      {0.606937, 0.173509, 0.200263}, {0.298939, 0.586625, 0.114436}, {0.000000, 0.066099, 1.115748}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(toRgb[i][j], expectRgb[i][j], 1e-6);
      EXPECT_NEAR(toXyz[i][j], expectXyz[i][j], 1e-6);
    }
  double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, same[3][3] = {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}};
  // Determinant takes an array of row pointers, which a plain 3x3 array does not convert to.
  double* a[3] = {id[0], id[1], id[2]};
  double* s[3] = {same[0], same[1], same[2]};
  EXPECT_EQ(Determinant(a, 3), 1);
  EXPECT_EQ(Determinant(s, 3), 0);
  // A singular system leaves the inverse as it was.
  ColourSystem flat = NTSCsystem;
  // With green placed on red, two primaries coincide and the matrix cannot be inverted. The sevens
  // below reveal any write to the output.
  flat.xGreen = flat.xRed;
  flat.yGreen = flat.yRed;
  double keep[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
  GetCTransMatrix(&flat, toRgb, keep);
  EXPECT_EQ(keep[0][0], 7);
}

TEST(GamutRegions, TrianglesLookupAndTrace) {
  // White at (0, 0) leaves the corners as given. Only points strictly inside count, so a vertex or
  // an edge gives 0.
  Triangle* t = NewTriangle(0, 0, 1, 5, 0, 0, 1, 0, 0, 1);
  EXPECT_EQ(PointInTriangle(0, 0, t), 0);        // on a vertex
  EXPECT_EQ(PointInTriangle(0.5, 0, t), 0);      // on an edge
  EXPECT_EQ(PointInTriangle(1.0 / 3, 1.0 / 3, t), 1);  // centroid
  EXPECT_EQ(GetMyTriRegion(nullptr, 0.1, 0.1), nullptr);
  FreeTriangleList(t);

  double strengths[GAMUT_REGIONS] = {};
  strengths[21] = 7;  // G, slot 1
  Triangle* list = nullptr;
  // Flushed before stdout is swapped, so text already buffered goes to the real output and not
  // into the trace.
  fflush(stdout);
  char* trace = nullptr;
  size_t traceLen = 0;
  FILE* mem = open_memstream(&trace, &traceLen);
  FILE* saved = stdout;
  stdout = mem;
  MakeTriangleListFromFile(0, &list, NTSCsystem.xWhite, NTSCsystem.yWhite, strengths);
  // The flush makes open_memstream update its buffer, and stdout is restored before the stream is
  // closed. The buffer then belongs to the test, which frees it.
  fflush(stdout);
  stdout = saved;
  fclose(mem);
  std::string first(trace, strchr(trace, '\n') + 1);
  free(trace);
  EXPECT_EQ(first, "-Square = 1, -A:0.150000:0.810000 -B0.010000:0.510000 -C:0.260000:0.360000 "
                   "-D:0.280000:0.380000 -STR:7.000000\n");
  int count = 0, typed = 0;
  for (Triangle* p = list; p; p = p->next) {
    ++count;
    typed += p->type;
  }
  // Each of the 22 regions is a four-cornered shape split into two triangles.
  EXPECT_EQ(count, 44);
  EXPECT_EQ(typed, 2);  // only G's two triangles carry a strength
  // A green point lies in slot 1.
  Triangle* hit = GetMyTriRegion(list, 0.2 - NTSCsystem.xWhite, 0.6 - NTSCsystem.yWhite);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->strength, 7);
  FreeTriangleList(list);
}

}  // namespace
