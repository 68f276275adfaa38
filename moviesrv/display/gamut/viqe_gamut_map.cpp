// Gamut expansion in a chromaticity plane: colours move from the white point toward the edge
// of the target triangle, by a strength chosen per named region.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "viqe_gamut.h"

namespace {

// Pushes each grid colour along the ray from the white point toward the target triangle's edge,
// keeping its luminance. GMappingAlgorithm takes the strength from the region triangle holding the
// colour, or the general strength if none does, then finds the edge by angle, measures the
// distance to it and lets Calculate_dt choose the new distance. VIQE_CLUTGen wraps this in the
// full YUV to YUV conversion. Target, triangle list and XYZCube must all use the same plane and
// white point.
constexpr double conTwoPi = 6.28;  // the angle range as the mapping defines it

struct Edge {
  double m, c;
};

// Returns y = m * x + c through two points, which must differ in x because the slope divides by
// that difference.
Edge edge_through(double ax, double ay, double bx, double by) {
  double m = (by - ay) / (bx - ax);
  return {m, ay - m * ax};
}

}  // namespace

// Moves angles of negative y into the upper half of the range: straight down is -1.571 + 6.28 =
// 4.709. Colours and primaries both go through here, so their angles compare on the same scale.
double ATan2(double y, double x) {
  double a = atan2(y, x);
  return y < 0 ? a + conTwoPi : a;
}

double AbsF(double value) { return value < 0 ? -value : value; }

// Returns the sector facing an edge: 1 red to green, 2 green to blue, 3 blue to red. Sector 3
// needs two ranges because it crosses angle 0: with NTSC in xy, red lies near 0.04 and blue near
// 4.09, so 5.0 and 0.01 both belong to it. 0 is left for an angle such as NaN.
int GetRegion(const ColourSystem* system, double dx, double dy, double wx, double wy) {
  double t = ATan2(dy, dx);
  double tr = ATan2(system->yRed - wy, system->xRed - wx);
  double tg = ATan2(system->yGreen - wy, system->xGreen - wx);
  double tb = ATan2(system->yBlue - wy, system->xBlue - wx);
  assert(tr < tg && tg < tb);  // only primaries with increasing angles reach the mapping
  if (tr <= t && t < tg) return 1;
  if (tg <= t && t < tb) return 2;
  if ((tb <= t && t <= conTwoPi) || (0 <= t && t < tr)) return 3;
  return 0;
}

double Calculate_dt(double strength, double inner, double boundary, double distance) {
  // Colours at the inner limit or beyond the boundary stay where they are, as does a NaN distance.
  if (!(inner < distance && distance <= boundary)) return distance;
  double divisor = 5 + strength * distance;
  if (divisor <= 0) return distance;  // only negative strengths get here: no move
  double gap = boundary - distance;
  // A larger strength shrinks the remaining gap, but a positive divisor never lets the result pass
  // the boundary. Strength 10, boundary 0.4 and distance 0.2 give 0.4 - 0.2 * 4.5 / 7, about
  // 0.271.
  return boundary - gap * (gap / (boundary - inner) + 4) / divisor;
}

void CalculateTarget(double dx, double dy, double newDistance, double distance, double* x, double* y, double* z,
                     double wx, double wy) {
  if (distance != 0) {
    *x = wx + dx * newDistance / distance;
    *y = wy + dy * newDistance / distance;
  } else {
    *x = wx + dx;
    *y = wy + dy;
  }
  *z = 1 - *x - *y;
}

void GMappingAlgorithm(const ColourSystem* target, double strength, Triangle* list) {
  const double wx = target->xWhite, wy = target->yWhite;
  const double rx = target->xRed - wx, ry = target->yRed - wy;
  const double gx = target->xGreen - wx, gy = target->yGreen - wy;
  const double bx = target->xBlue - wx, by = target->yBlue - wy;
  // Entry 0 is a filler so that the sector number indexes its edge directly. Lines are relative to
  // white, like dx and dy.
  const Edge edges[4] = {{0, 0}, edge_through(rx, ry, gx, gy), edge_through(gx, gy, bx, by),
                         edge_through(bx, by, rx, ry)};
  for (int n = 0; n < GAMUT_ENTRIES; ++n) {
    const double* in = XYZCube[n];
    double* out = XYZCube2[n];
    double dx = in[0] - wx, dy = in[1] - wy;
    const Triangle* tri = GetMyTriRegion(list, dx, dy);
    double k;
    if (!tri) {
      k = strength;
      if (strength == 0) {
        std::copy(in, in + 4, out);
        continue;
      }
    } else if (tri->type == 0) {
      std::copy(in, in + 4, out);
      continue;
    } else {
      k = tri->strength;
    }
    int sector = GetRegion(target, dx, dy, wx, wy);
    if (sector == 0) {
      std::copy(in, in + 4, out);
      continue;
    }
    const Edge& e = edges[sector];
    double d = sqrt(dx * dx + dy * dy);
    double bd;
    if (dx != 0) {
      double q = dy / dx;
      // Solves q * x = m * x + c for the point where the colour's ray meets the edge. A vertical
      // ray has no slope and meets it at height c.
      double xb = e.c / (q - e.m), yb = q * e.c / (q - e.m);
      bd = sqrt(xb * xb + yb * yb);
    } else {
      bd = AbsF(e.c);
    }
    double dn = Calculate_dt(k, 0, bd, d);
    CalculateTarget(dx, dy, dn, d, &out[0], &out[1], &out[2], wx, wy);
    out[3] = in[3];
  }
}

void VIQE_CLUTGen(const ColourSystem* source, const ColourSystem* target, int32_t plane, double strength,
                  Triangle* list, int32_t cube[][3]) {
  // Both XYZ stages read these matrices, so they must be built first, from the source's xy
  // primaries.
  GetCTransMatrix(source, XYZ_to_RGB_Matrix, RGB_to_XYZ_Matrix);
  InitColourCube(cube);
  YUV_to_RGB_CubeConversion(cube);
  RGB_to_XYZConversion(source, plane);
  GMappingAlgorithm(target, strength, list);
  XYZ_to_RGB_CubeConversion(source, plane);
  RGB_to_YUV_CubeConversion(cube);
}

// Results are not clamped: white (255, 255, 255) gives a red of 344.5, so the caller must limit
// them.
void HoSepia(int r, int g, int b, double* ro, double* go, double* bo) {
  *ro = 0.393 * r + 0.769 * g + 0.189 * b;
  *go = 0.349 * r + 0.686 * g + 0.168 * b;
  *bo = 0.272 * r + 0.534 * g + 0.131 * b;
}

// Raises intensity by 100 and puts the saturation into blue, leaving red equal to green. (30, 60,
// 90) has s = 0.5 and intensity 160, giving 80, 80 and 320, clamped to 255. Black has no
// saturation and becomes 100 in each channel.
void HoBluish(int r, int g, int b, double* ro, double* go, double* bo) {
  double sum = (double)r + g + b;
  double s = sum == 0 ? 0 : 1 - 3.0 * std::min({r, g, b}) / sum;
  double intensity = sum / 3 + 100;
  double g2 = (1 - s) * intensity, b2 = (1 + 2 * s) * intensity;
  double r2 = 3 * intensity - g2 - b2;
  *ro = std::clamp(r2, 0.0, 255.0);
  *go = std::clamp(g2, 0.0, 255.0);
  *bo = std::clamp(b2, 0.0, 255.0);
}

double Calculate_xy(double a, double b, double c, double e, double f, double g) {
  double q = b / a;
  return AbsF(b) > AbsF(a) ? (e + c * f - g) / (1 - c * q) : (e + c * f - g) / (q - c);
}

static double srgb_trans(double v) {
  double t = v <= 0.0031308 ? 12.92 * v : 1.055 * pow(v, 1 / 2.4) - 0.055;
  return std::clamp(t, 0.0, 255.0);
}

void linear_to_srgb(double* r, double* g, double* b) {
  *r = srgb_trans(*r);
  *g = srgb_trans(*g);
  *b = srgb_trans(*b);
}
