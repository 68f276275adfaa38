// The four generators of the gamut table.
#include <algorithm>
#include <climits>
#include <cmath>

#include "viqe_gamut.h"

namespace {

// Fills YUVCube, a 9 x 9 x 9 table indexed 81 * i + 9 * j + k, where i steps luma, j Cb and k Cr
// by 32. Three generators compute entries from direct formulas and write them through store. The
// fourth builds a list of region triangles and hands the work to VIQE_CLUTGen, which uses YUVCube
// as both grid and result. The cube is shared and not locked here, so generators must not overlap,
// and the loader sees a new table only once gamut_table_publish has copied it.
struct GainRow {
  double above;
  double factor;
};
constexpr GainRow conGainTable[] = {{178, 0.00}, {162, 0.05}, {146, 0.10}, {130, 0.15}, {114, 0.20},
                                    {98, 0.25},  {82, 0.30},  {66, 0.35},  {50, 0.40},  {34, 0.45},
                                    {18, 0.50},  {8, 0.55}};
constexpr double conGainFloor = 0.60;

// Rows descend, so the first threshold strictly below the range wins: 178 exactly gives 0.05, 100
// gives 0.25, and 8 or less falls through to 0.60. Near-grey colours thus get the largest factor.
double gain_factor(double range) {
  for (const GainRow& row : conGainTable)
    if (range > row.above) return row.factor;
  return conGainFloor;
}

// Rounds to nearest (halves to even), then clamps to 0..255.
int32_t round_byte(double v) {
  // The negated test also sends NaN to 0 before it can reach the cast.
  if (!(v > -0.5)) return 0;
  if (v >= 255) return 255;
  return (int32_t)std::nearbyint(v);
}

// Truncates a set-up value after clamping it to the 32-bit range.
int32_t trunc_int32(double v) {
  if (std::isnan(v)) return 0;
  return (int32_t)std::clamp(v, (double)INT32_MIN, (double)INT32_MAX);
}

void store(int i, int j, int k, int32_t y, int32_t cb, int32_t cr) {
  int32_t* e = YUVCube[81 * i + 9 * j + k];
  e[0] = y;
  e[1] = cb;
  e[2] = cr;
}

}  // namespace

int GamutLUTGenAlg0(double gain) {
  for (int i = 0; i < GAMUT_GRID; ++i)
    for (int j = 0; j < GAMUT_GRID; ++j)
      for (int k = 0; k < GAMUT_GRID; ++k) {
        double y = 32.0 * i, cb = 32.0 * j - 128, cr = 32.0 * k - 128;
        double l = 1.164 * (y - 16);
        double r = l + 1.596 * cr, g = l - 0.813 * cr - 0.391 * cb, b = l + 2.018 * cb;
        double s = gain * gain_factor(std::max({r, g, b}) - std::min({r, g, b}));
        // Each channel moves away from the mean of the other two by s times the difference, which
        // keeps r + g + b unchanged. Greys stay put: i = j = k = 4 gives 130.368 in all three, and
        // luma returns as 127.99, rounded to 128.
        double r2 = (1 + s) * r - (s / 2) * (g + b);
        double g2 = (1 + s) * g - (s / 2) * (r + b);
        double b2 = (1 + s) * b - (s / 2) * (r + g);
        store(i, j, k, round_byte(0.257 * r2 + 0.504 * g2 + 0.098 * b2 + 16),
              round_byte(-0.148 * r2 - 0.291 * g2 + 0.439 * b2 + 128),
              round_byte(0.439 * r2 - 0.368 * g2 - 0.071 * b2 + 128));
      }
  return 1;
}

int GamutLUTGenAlg1() {
  for (int i = 0; i < GAMUT_GRID; ++i)
    for (int j = 0; j < GAMUT_GRID; ++j)
      for (int k = 0; k < GAMUT_GRID; ++k) {
        // The 16 taken off here is added back below, so the grey column j = k = 4 keeps luma 32 *
        // i, with 256 clamped to 255.
        double y = 32.0 * i - 16, cb = 32.0 * j - 128, cr = 32.0 * k - 128;
        store(i, j, k, round_byte(y - 0.2541 * cb + 0.3213 * cr + 16), round_byte(0.9375 * cb - 0.1853 * cr + 128),
              round_byte(0.1853 * cb + 1.0301 * cr + 128));
      }
  return 1;
}

void GamutLUTGenAlg2(int32_t brightness, int32_t contrast, int32_t hue, int32_t saturation) {
  // Set-up in doubles; products in 64 bits so that no console value overflows.
  const int64_t bQ = trunc_int32(brightness * 255.0 / 100);
  // 512 stands for 1.0 and is undone by >> 9: contrast 100 with brightness 0 turns i = 4 into 16 +
  // 112 = 128.
  const int64_t lQ = trunc_int32(contrast / 100.0 * 512);
  const int64_t cQ = trunc_int32(saturation / 100.0 * 512);
  const double theta = hue * 3.1415926 / 180;
  // Sine and cosine carry 12 fraction bits, which >> 12 removes before saturation is applied.
  const int64_t ns = trunc_int32(sin(theta) * 4096);
  const int64_t nc = trunc_int32(cos(theta) * 4096);
  // Luma depends on i alone and chroma on j and k, so each is computed once and combined in the
  // last loop.
  int32_t luma[GAMUT_GRID];
  for (int i = 0; i < GAMUT_GRID; ++i) {
    int64_t y = bQ + 16 + ((lQ * (32 * i - 16)) >> 9);
    luma[i] = y > 254 ? 255 : y < 0 ? 0 : (int32_t)y;
  }
  for (int j = 0; j < GAMUT_GRID; ++j)
    for (int k = 0; k < GAMUT_GRID; ++k) {
      int64_t cb = 32 * j - 128, cr = 32 * k - 128;
      int64_t u = nc * cb + ns * cr, v = nc * cr - ns * cb;
      // Chroma is held to 16..235 even at neutral settings: with hue 0 and saturation 100, j = 5
      // gives 160, but j = 0 gives 0 and becomes 16.
      int64_t cb2 = std::clamp<int64_t>((((u >> 12) * cQ) >> 9) + 128, 16, 235);
      int64_t cr2 = std::clamp<int64_t>((((v >> 12) * cQ) >> 9) + 128, 16, 235);
      for (int i = 0; i < GAMUT_GRID; ++i) store(i, j, k, luma[i], (int32_t)cb2, (int32_t)cr2);
    }
}

void GamutLUTGenAlg3(int32_t plane, double strength, double YishG, double YG, double GishY, double Y,
                     double YishO, double O, double OPin, double Pin, double PishPin, double RishO, double R,
                     double PishR, double RP, double RishP, double P, double BishP, double PishB, double B,
                     double GishB, double BG, double BishG, double G) {
  // This order must match conRegionNames, because MakeTriangleListFromFile pairs strengths with
  // names by index.
  const double strengths[GAMUT_REGIONS] = {YishG, YG, GishY, Y, YishO, O, OPin, Pin, PishPin, RishO, R,
                                           PishR, RP, RishP, P, BishP, PishB, B, GishB, BG, BishG, G};
  // Only the target moves to the u'v' plane; the matrices are built from NTSCsystem, which must
  // stay in xy.
  ColourSystem target = NTSCsystem;
  if (plane == 1) {
    xy_to_upvp(NTSCsystem.xRed, NTSCsystem.yRed, &target.xRed, &target.yRed);
    xy_to_upvp(NTSCsystem.xGreen, NTSCsystem.yGreen, &target.xGreen, &target.yGreen);
    xy_to_upvp(NTSCsystem.xBlue, NTSCsystem.yBlue, &target.xBlue, &target.yBlue);
    xy_to_upvp(NTSCsystem.xWhite, NTSCsystem.yWhite, &target.xWhite, &target.yWhite);
  }
  Triangle* list = nullptr;
  MakeTriangleListFromFile(plane, &list, target.xWhite, target.yWhite, strengths);
  VIQE_CLUTGen(&NTSCsystem, &target, plane, strength, list, YUVCube);
  FreeTriangleList(list);
}
