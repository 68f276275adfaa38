// Colour conversions of the chromaticity algorithm: grid, BT.601, transfer functions, XYZ.
#include <algorithm>
#include <cmath>

#include "viqe_gamut.h"

// Carries the colour grid through the stages around the gamut mapping: YUV to RGB bytes, to linear
// light, to chromaticity plus luminance in XYZCube, then from XYZCube2 back to RGB bytes and YUV.
// The stages pass data through the global cubes and matrices below, so they must run in the order
// VIQE_CLUTGen uses, one run at a time. A plane value of 1 selects u'v' coordinates and other
// values select xy; both XYZ stages must get the same one.
const ColourSystem NTSCsystem = {"NTSC", 0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162, 0};

// Used twice in a run: first for the colours going into the mapping, then overwritten with the
// mapped ones.
uint8_t RGBCube[GAMUT_ENTRIES][3];
// An entry holds the two plane coordinates, then 1 - x - y taken from xy even in the u'v' plane,
// then luminance Y.
double XYZCube[GAMUT_ENTRIES][4];
double XYZCube2[GAMUT_ENTRIES][4];
double RGB_to_XYZ_Matrix[3][3];
double XYZ_to_RGB_Matrix[3][3];

namespace {

constexpr double conLinearSlope = 0.22154406753006375;
// Makes the straight part meet the power curve at 0.018, where both give about 0.08125.
constexpr double conGammaSlope = 4.513774668618915;

// Truncates toward zero, then clamps to 0..255 (NaN gives 0); never converts an out-of-range double.
int trunc_byte(double v) {
  if (!(v > -1)) return 0;
  if (v >= 255) return 255;
  return (int)v;
}

void multiply(const double m[3][3], double a, double b, double c, double* x, double* y, double* z) {
  *x = m[0][0] * a + m[0][1] * b + m[0][2] * c;
  *y = m[1][0] * a + m[1][1] * b + m[1][2] * c;
  *z = m[2][0] * a + m[2][1] * b + m[2][2] * c;
}

}  // namespace

void InitColourCube(int32_t cube[][3]) {
  for (int i = 0; i < GAMUT_GRID; ++i)
    for (int j = 0; j < GAMUT_GRID; ++j)
      for (int k = 0; k < GAMUT_GRID; ++k) {
        int n = 81 * i + 9 * j + k;
        // The ninth step would be 256, which a byte would wrap to 0, so it is held at 255.
        int v[3] = {std::min(32 * i, 255), std::min(32 * j, 255), std::min(32 * k, 255)};
        for (int c = 0; c < 3; ++c) {
          cube[n][c] = v[c];
          // These are still the raw grid values; YUV_to_RGB_CubeConversion replaces them with real
          // RGB.
          RGBCube[n][c] = (uint8_t)v[c];
        }
      }
}

void YUV_to_RGB_CubeConversion(const int32_t cube[][3]) {
  for (int n = 0; n < GAMUT_ENTRIES; ++n) {
    double y = cube[n][0], cb = cube[n][1] - 128.0, cr = cube[n][2] - 128.0;
    double l = 1.164 * (y - 16);
    RGBCube[n][0] = (uint8_t)trunc_byte(l + 1.596 * cr);
    RGBCube[n][1] = (uint8_t)trunc_byte(l - 0.813 * cr - 0.391 * cb);
    RGBCube[n][2] = (uint8_t)trunc_byte(l + 2.018 * cb);
  }
}

void RGB_to_YUV_CubeConversion(int32_t cube[][3]) {
  for (int n = 0; n < GAMUT_ENTRIES; ++n) {
    double r = RGBCube[n][0], g = RGBCube[n][1], b = RGBCube[n][2];
    double v[3] = {0.257 * r + 0.504 * g + 0.098 * b + 16, -0.148 * r - 0.291 * g + 0.439 * b + 128,
                   0.439 * r - 0.368 * g - 0.071 * b + 128};
    // The cast truncates: grid grey 128 became RGB 130 on the way in and returns as luma 127.67,
    // stored as 127.
    for (int c = 0; c < 3; ++c) cube[n][c] = (int32_t)std::clamp(v[c], 0.0, 255.0);
  }
}

void nonlinear_to_linear_rgb(double gamma, double* value) {
  double v = *value;
  if (gamma == 0) *value = v < 0.018 ? v * conLinearSlope : pow((v + 0.099) / 1.099, 1 / 0.45);
  else *value = pow(v, gamma);
}

void gamma_correct_gamut(const ColourSystem* system, double* value) {
  double v = *value;
  // A gamma of 0 selects the two-part curve instead of an exponent, so 1 / gamma is never formed
  // from it.
  if (system->gamma == 0) *value = v < 0.018 ? v * conGammaSlope : 1.099 * pow(v, 0.45) - 0.099;
  else *value = pow(v, 1 / system->gamma);
}

void gamma_correct_rgb_gamut(const ColourSystem* system, double* r, double* g, double* b) {
  gamma_correct_gamut(system, r);
  gamma_correct_gamut(system, g);
  gamma_correct_gamut(system, b);
}

// Lifts all three by the same amount until the lowest is 0, which adds white rather than clipping:
// (-0.1, 0.5, 0.2) becomes (0, 0.6, 0.3). Values above 1 are left for trunc_byte to cap. Returns 1
// if it changed anything.
int constrain_rgb_gamut(double* r, double* g, double* b) {
  double w = std::min({0.0, *r, *g, *b});
  if (w >= 0) return 0;
  *r -= w;
  *g -= w;
  *b -= w;
  return 1;
}

// Inputs are passed by value, so the outputs may be the same variables, as the region code relies
// on. White (0.3101, 0.3162) maps to about (0.2009, 0.4609), and upvp_to_xy reverses it.
void xy_to_upvp(double x, double y, double* up, double* vp) {
  double d = -2 * x + 12 * y + 3;
  *up = 4 * x / d;
  *vp = 9 * y / d;
}

void upvp_to_xy(double up, double vp, double* x, double* y) {
  double d = 6 * up - 16 * vp + 12;
  *x = 9 * up / d;
  *y = 4 * vp / d;
}

void rgb_to_xyz_ntsc(const ColourSystem* system, int r, int g, int b, double* x, double* y, double* z) {
  double rr = r / 255.0, gg = g / 255.0, bb = b / 255.0;
  nonlinear_to_linear_rgb(system->gamma, &rr);
  nonlinear_to_linear_rgb(system->gamma, &gg);
  nonlinear_to_linear_rgb(system->gamma, &bb);
  constrain_rgb_gamut(&rr, &gg, &bb);
  multiply(RGB_to_XYZ_Matrix, rr, gg, bb, x, y, z);
}

void RGB_to_XYZConversion(const ColourSystem* system, int32_t plane) {
  for (int n = 0; n < GAMUT_ENTRIES; ++n) {
    double X, Y, Z;
    rgb_to_xyz_ntsc(system, RGBCube[n][0], RGBCube[n][1], RGBCube[n][2], &X, &Y, &Z);
    double sum = X + Y + Z;
    // Black has a zero sum, and this test avoids 0 / 0. Its Y stays 0, so it returns as black
    // wherever the mapping moves it.
    double x = X != 0 ? X / sum : 0;
    double y = Y != 0 ? Y / sum : 0;
    double* e = XYZCube[n];
    e[2] = 1 - x - y;
    e[3] = Y;
    if (plane == 1) xy_to_upvp(x, y, &e[0], &e[1]);
    else {
      e[0] = x;
      e[1] = y;
    }
  }
}

void XYZ_to_RGB_CubeConversion(const ColourSystem* system, int32_t plane) {
  for (int n = 0; n < GAMUT_ENTRIES; ++n) {
    const double* e = XYZCube2[n];
    double x = e[0], y = e[1];
    if (plane == 1) upvp_to_xy(e[0], e[1], &x, &y);
    // X and Z are rebuilt by dividing by y, so a zero y is written as black instead.
    if (y == 0) {
      RGBCube[n][0] = RGBCube[n][1] = RGBCube[n][2] = 0;
      continue;
    }
    double Y = e[3];
    double X = (x / y) * Y, Z = ((1 - x - y) / y) * Y;
    double r, g, b;
    multiply(XYZ_to_RGB_Matrix, X, Y, Z, &r, &g, &b);
    // Negative components must be lifted before the transfer curve, since pow of a negative base
    // with a fractional exponent gives NaN.
    constrain_rgb_gamut(&r, &g, &b);
    gamma_correct_rgb_gamut(system, &r, &g, &b);
    RGBCube[n][0] = (uint8_t)trunc_byte(255 * r);
    RGBCube[n][1] = (uint8_t)trunc_byte(255 * g);
    RGBCube[n][2] = (uint8_t)trunc_byte(255 * b);
  }
}
