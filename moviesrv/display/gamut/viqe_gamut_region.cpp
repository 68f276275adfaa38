// The 22 named colour regions of the chromaticity diagram, each split into two triangles.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soc_log.h"
#include "viqe_gamut.h"

namespace {

// Turns the text lines below, which are built into the program, into a linked list of triangles
// that the mapping searches by point. MakeTriangleListFromFile parses a line, looks up its
// strength by name, converts the corners to the chosen plane and appends two triangles relative to
// the white point. GetMyTriRegion then walks the list and returns the first triangle containing
// the colour. The caller owns the list and releases it with FreeTriangleList.
constexpr int conRegionSlot = 100;

// Corners A to D are xy pairs and must run around the quadrilateral, because it is later cut along
// A to C. A line and its terminator must fit in conRegionSlot.
constexpr char conRegionLines[GAMUT_REGIONS][conRegionSlot] = {
    "-square -name:G -A:0.15:0.81 -B:0.01:0.51 -C:0.26:0.36 -D:0.28:0.38 -XSTR:100.0",
    "-square -name:BishG -A:0.01:0.51 -B:0.03:0.37 -C:0.23:0.33 -D:0.26:0.36 -XSTR:100.0",
    "-square -name:BG -A:0.03:0.37 -B:0.06:0.25 -C:0.22:0.30 -D:0.23:0.33 -XSTR:100.0",
    "-square -name:GishB -A:0.06:0.25 -B:0.08:0.13 -C:0.20:0.23 -D:0.22:0.30 -XSTR:100.0",
    "-square -name:B -A:0.08:0.13 -B:0.13:0.04 -C:0.21:0.20 -D:0.20:0.23 -XSTR:100.0",
    "-square -name:PishB -A:0.13:0.04 -B:0.15:0.01 -C:0.23:0.19 -D:0.21:0.20 -XSTR:100.0",
    "-square -name:BishP -A:0.15:0.01 -B:0.21:0.02 -C:0.25:0.19 -D:0.23:0.19 -XSTR:100.0",
    "-square -name:P -A:0.21:0.02 -B:0.28:0.05 -C:0.29:0.20 -D:0.25:0.19 -XSTR:100.0",
    "-square -name:RishP -A:0.28:0.05 -B:0.32:0.07 -C:0.32:0.22 -D:0.29:0.20 -XSTR:100.0",
    "-square -name:PishPin -A:0.31:0.26 -B:0.32:0.19 -C:0.48:0.26 -D:0.37:0.30 -XSTR:100.0",
    "-square -name:Pin -A:0.37:0.30 -B:0.48:0.26 -C:0.54:0.33 -D:0.40:0.33 -XSTR:100.0",
    "-square -name:OPin -A:0.40:0.33 -B:0.54:0.33 -C:0.52:0.38 -D:0.43:0.38 -XSTR:100.0",
    "-square -name:RP -A:0.32:0.19 -B:0.32:0.07 -C:0.44:0.12 -D:0.38:0.215 -XSTR:100.0",
    "-square -name:PishR -A:0.38:0.215 -B:0.44:0.12 -C:0.63:0.22 -D:0.48:0.26 -XSTR:100.0",
    "-square -name:R -A:0.48:0.26 -B:0.63:0.22 -C:0.73:0.28 -D:0.54:0.33 -XSTR:100.0",
    "-square -name:RishO -A:0.54:0.33 -B:0.73:0.28 -C:0.61:0.39 -D:0.52:0.38 -XSTR:100.0",
    "-square -name:O -A:0.48:0.38 -B:0.61:0.39 -C:0.55:0.44 -D:0.48:0.42 -XSTR:100.0",
    "-square -name:YishO -A:0.48:0.42 -B:0.55:0.44 -C:0.53:0.47 -D:0.46:0.44 -XSTR:100.0",
    "-square -name:Y -A:0.46:0.44 -B:0.53:0.47 -C:0.48:0.52 -D:0.41:0.45 -XSTR:100.0",
    "-square -name:GishY -A:0.41:0.45 -B:0.48:0.52 -C:0.43:0.56 -D:0.38:0.43 -XSTR:100.0",
    "-square -name:YG -A:0.38:0.43 -B:0.43:0.56 -C:0.34:0.66 -D:0.33:0.41 -XSTR:100.0",
    "-square -name:YishG -A:0.33:0.41 -B:0.34:0.66 -C:0.15:0.81 -D:0.28:0.38 -XSTR:100.0",
};

// The order of the strengths the generator is given.
constexpr const char* conRegionNames[GAMUT_REGIONS] = {
    "YishG", "YG",  "GishY", "Y",     "YishO", "O", "OPin", "Pin",   "PishPin", "RishO", "R",
    "PishR", "RP",  "RishP", "P",     "BishP", "PishB", "B", "GishB", "BG",    "BishG", "G"};

// Returns false when the key or either number is missing; an absent key leaves x and y untouched,
// so callers set defaults first.
bool read_point(const char* line, const char* key, double* x, double* y) {
  const char* p = strstr(line, key);
  return p && sscanf(p + strlen(key), "%lf:%lf", x, y) == 2;
}

}  // namespace

double Dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

// Corners are stored relative to white, so lookups must subtract the same white point. calloc
// leaves next null, which ends the list. Returns null when memory runs out.
Triangle* NewTriangle(double wx, double wy, int32_t type, double strength, double ax, double ay, double bx, double by,
                      double cx, double cy) {
  auto* t = static_cast<Triangle*>(calloc(1, sizeof(Triangle)));
  if (!t) return nullptr;
  t->type = type;
  t->strength = strength;
  t->ax = ax - wx;
  t->ay = ay - wy;
  t->bx = bx - wx;
  t->by = by - wy;
  t->cx = cx - wx;
  t->cy = cy - wy;
  return t;
}

void InsertTriangle(Triangle** head, Triangle* triangle) {
  // Lets the result of NewTriangle be passed unchecked; a failed allocation just leaves that
  // triangle out.
  if (!triangle) return;
  if (!*head) {
    *head = triangle;
    return;
  }
  // Appending at the tail keeps table order, which decides the winner where triangles overlap.
  Triangle* t = *head;
  while (t->next) t = t->next;
  t->next = triangle;
}

void FreeTriangleList(Triangle* triangle) {
  while (triangle) {
    // The link must be read before the node is freed.
    Triangle* next = triangle->next;
    free(triangle);
    triangle = next;
  }
}

// Solves for the point as a + u * (c - a) + v * (b - a). With a (0, 0), b (1, 0) and c (0, 1), the
// point (0.25, 0.5) gives u 0.5 and v 0.25 and is inside. (0.5, 0.5) sums to 1 and is outside:
// points on an edge, including the diagonal shared by a region's halves, belong to neither
// triangle.
int PointInTriangle(double x, double y, const Triangle* t) {
  double e0x = t->cx - t->ax, e0y = t->cy - t->ay;
  double e1x = t->bx - t->ax, e1y = t->by - t->ay;
  double e2x = x - t->ax, e2y = y - t->ay;
  double d00 = Dot(e0x, e0y, e0x, e0y), d01 = Dot(e0x, e0y, e1x, e1y), d02 = Dot(e0x, e0y, e2x, e2y);
  double d11 = Dot(e1x, e1y, e1x, e1y), d12 = Dot(e1x, e1y, e2x, e2y);
  double inv = 1 / (d00 * d11 - d01 * d01);
  double u = (d11 * d02 - d01 * d12) * inv;
  // Written as a negation so that NaN counts as outside.
  if (!(u > 0)) return 0;
  double v = (d00 * d12 - d01 * d02) * inv;
  if (!(v > 0)) return 0;
  return u + v < 1 ? 1 : 0;
}

// The returned pointer still belongs to the list; null means no region holds the point.
Triangle* GetMyTriRegion(Triangle* first, double x, double y) {
  for (Triangle* t = first; t; t = t->next)
    if (PointInTriangle(x, y, t)) return t;
  return nullptr;
}

// Appends to *head, so it must be null or a valid list on entry. White must already be in the
// chosen plane, because only the corners are converted here.
void MakeTriangleListFromFile(int32_t plane, Triangle** head, double wx, double wy,
                              const double strengths[GAMUT_REGIONS]) {
  for (const char* line : conRegionLines) {
    if (strncmp(line, "//", 2) == 0) continue;
    int square = strstr(line, "-square") ? 1 : 0;
    char name[10] = "";
    const char* p = strstr(line, "-name:");
    // The width 9 leaves room for the terminator in name.
    bool named = p && sscanf(p + 6, "%9s", name) == 1;
    double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0, dx = 0, dy = 0;
    read_point(line, "-A:", &ax, &ay);
    read_point(line, "-B:", &bx, &by);
    read_point(line, "-C:", &cx, &cy);
    read_point(line, "-D:", &dx, &dy);
    double strength = 0;
    for (int n = 0; named && n < GAMUT_REGIONS; ++n)
      if (strcmp(name, conRegionNames[n]) == 0) strength = strengths[n];
    // The lines spell this key -XSTR:, which does not contain -STR:, so their 100.0 is not read
    // and a strength of 0 from the caller stays 0.
    const char* s = strstr(line, "-STR:");
    if (s && strength == 0) sscanf(s + 5, "%lf", &strength);
    soc_log_info("-Square = %d, -A:%lf:%lf -B%lf:%lf -C:%lf:%lf -D:%lf:%lf -STR:%lf\n", square, ax, ay, bx, by, cx, cy,
           dx, dy, strength);
    if (plane == 1) {
      xy_to_upvp(ax, ay, &ax, &ay);
      xy_to_upvp(bx, by, &bx, &by);
      xy_to_upvp(cx, cy, &cx, &cy);
      xy_to_upvp(dx, dy, &dx, &dy);
    }
    // Type 0 tells the mapping to leave the region's colours alone, unlike a point in no triangle,
    // which gets the general strength.
    int32_t type = strength != 0 ? 1 : 0;
    // The two halves are A-B-C and C-D-A, with the same type and strength.
    InsertTriangle(head, NewTriangle(wx, wy, type, strength, ax, ay, bx, by, cx, cy));
    InsertTriangle(head, NewTriangle(wx, wy, type, strength, cx, cy, dx, dy, ax, ay));
  }
}
