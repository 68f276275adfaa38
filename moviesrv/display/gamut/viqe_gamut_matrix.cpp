// Matrices between CIE XYZ and linear RGB for a set of primaries.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "soc_log.h"
#include "viqe_gamut.h"

// Builds the XYZ to RGB matrix straight from the primaries and white point, then inverts it for
// the opposite direction. Determinant expands along the first row by recursion and also supplies
// the 2 x 2 cofactors for the inverse. GetCTransMatrix must succeed before the cube conversions
// use either matrix.
double Determinant(double** matrix, int n) {
  if (n <= 0) return 0;
  if (n == 1) return matrix[0][0];
  if (n == 2) return matrix[0][0] * matrix[1][1] - matrix[0][1] * matrix[1][0];
  double result = 0;
  double rows[8][8];
  double* minor[8];
  // A 9 x 9 input already needs an 8 x 8 minor, the largest that rows can hold.
  if (n > 9) return 0;  // the system uses 2 and 3
  for (int j = 0; j < n; ++j) {
    for (int r = 1; r < n; ++r) {
      int c2 = 0;
      for (int c = 0; c < n; ++c)
        if (c != j) rows[r - 1][c2++] = matrix[r][c];
      minor[r - 1] = rows[r - 1];
    }
    double sign = (j % 2 == 0) ? 1 : -1;
    result += sign * matrix[0][j] * Determinant(minor, n - 1);
  }
  return result;
}

void GetCTransMatrix(const ColourSystem* s, double xyzToRgb[3][3], double rgbToXyz[3][3]) {
  const double xr = s->xRed, yr = s->yRed, zr = 1 - xr - yr;
  const double xg = s->xGreen, yg = s->yGreen, zg = 1 - xg - yg;
  const double xb = s->xBlue, yb = s->yBlue, zb = 1 - xb - yb;
  const double xw = s->xWhite, yw = s->yWhite, zw = 1 - xw - yw;
  // Each row is the cross product of the other two primaries, so it gives 0 for them and responds
  // only to its own.
  const double r[3] = {yg * zb - yb * zg, xb * zg - xg * zb, xg * yb - xb * yg};
  const double g[3] = {yb * zr - yr * zb, xr * zb - xb * zr, xb * yr - xr * yb};
  const double b[3] = {yr * zg - yg * zr, xg * zr - xr * zg, xr * yg - xg * yr};
  const double* rows[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    // Dividing by this scales the rows so that white with luminance 1 becomes RGB (1, 1, 1); yw
    // must not be 0.
    double w = (rows[i][0] * xw + rows[i][1] * yw + rows[i][2] * zw) / yw;
    for (int c = 0; c < 3; ++c) xyzToRgb[i][c] = rows[i][c] / w;
  }
  double copy[3][3];
  memcpy(copy, xyzToRgb, sizeof copy);
  double* m[3] = {copy[0], copy[1], copy[2]};
  double det = Determinant(m, 3);
  // On this return xyzToRgb has already been overwritten, while rgbToXyz keeps its previous
  // contents.
  if (det == 0 || !std::isfinite(det)) {  // a non-finite one comes from degenerate primaries
    soc_log_info("\nNo determinant(A)\n");
    return;
  }
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // Element (row, col) of the inverse is cofactor (col, row) / det.
      double minor[2][2];
      int mr = 0;
      for (int i = 0; i < 3; ++i) {
        // The indices are swapped on purpose: for row 0, col 1 this drops row 1 and column 0 of
        // the copy, with sign -1.
        if (i == col) continue;
        int mc = 0;
        for (int j = 0; j < 3; ++j)
          if (j != row) minor[mr][mc++] = copy[i][j];
        ++mr;
      }
      double* mm[2] = {minor[0], minor[1]};
      double sign = ((row + col) % 2 == 0) ? 1 : -1;
      rgbToXyz[row][col] = sign * Determinant(mm, 2) / det;
    }
}
