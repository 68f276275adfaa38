// Image entries of the resource compiler: the symbol is drawn into its square with cairo (an SVG
// through librsvg, a PNG scaled), tinted when asked, turned, and laid over the background.
#include "zarres_image.h"

#include <cairo.h>
#include <dirent.h>
#include <librsvg/rsvg.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Finds the file behind an image source and renders it over a flat background into packed pixels.
// The caller resolves the source with zarres_source_path, stores it in a ZarresImage and calls
// zarres_render; a pressed form is a second render whose background went through zarres_lighter.
// Colours arrive with red in the top byte, are premultiplied ARGB while cairo holds them, and
// leave with red in the lowest byte. A failed lookup gives an empty string, a failed render an
// empty vector with the reason in error.
constexpr const char* conDefaultTheme = "/usr/share/icons/Adwaita";
// The theme's PNG sizes, largest first: a symbol is shrunk, never blown up, where it can be.
constexpr const char* conPngSizes[] = {"512x512", "256x256", "96x96", "64x64", "48x48", "32x32", "24x24", "16x16"};

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Cairo = std::unique_ptr<cairo_t, CairoFree>;

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ends_with(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// NAME + ext in any context folder (actions, places, ...) under dir.
std::string find_in_contexts(const std::string& dir, const std::string& file) {
  // A folder that cannot be opened counts as not found, so zarres_icon_path goes on to its next
  // size.
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  std::vector<std::string> contexts;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') contexts.emplace_back(e->d_name);
  closedir(d);
  std::sort(contexts.begin(), contexts.end());  // the same choice on every machine
  for (const std::string& c : contexts) {
    std::string path = dir + "/" + c + "/" + file;
    if (is_file(path)) return path;
  }
  return "";
}

void set_rgba(cairo_t* cr, uint32_t rgba) {
  cairo_set_source_rgba(cr, (rgba >> 24) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
                        (rgba & 0xFF) / 255.0);
}

// The symbol drawn to fill a side x side square, centred, or false with the reason.
bool draw_symbol(cairo_t* cr, const std::string& path, int side, std::string* error) {
  // The suffix alone picks the decoder, and its case matters; every other name is read as PNG.
  if (ends_with(path, ".svg")) {
    GError* err = nullptr;
    RsvgHandle* svg = rsvg_handle_new_from_file(path.c_str(), &err);
    RsvgRectangle box{0, 0, (double)side, (double)side};
    bool ok = svg && rsvg_handle_render_document(svg, cr, &box, &err);
    if (!ok) *error = path + ": " + (err ? err->message : "cannot be drawn");
    if (err) g_error_free(err);
    if (svg) g_object_unref(svg);
    return ok;
  }
  Surface png(cairo_image_surface_create_from_png(path.c_str()));
  // Cairo reports a failed load through the surface's status, not a null pointer.
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
    *error = path + ": not a PNG file";
    return false;
  }
  int pw = cairo_image_surface_get_width(png.get()), ph = cairo_image_surface_get_height(png.get());
  // The longer side fills the square and the shape is kept: 96x48 in a square of 48 scales by 0.5
  // to 48x24, moved down 12.
  double scale = (double)side / std::max(pw, ph);
  cairo_save(cr);
  cairo_translate(cr, (side - pw * scale) / 2, (side - ph * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, png.get(), 0, 0);
  // The filter belongs to the pattern made by the line above, so it has to be set after it.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

// Every pixel of a premultiplied ARGB surface takes the colour, keeping its coverage.
void tint(cairo_surface_t* s, uint32_t rgb) {
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + (size_t)y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t a = row[x] >> 24;
      // Premultiplied channels must be scaled by alpha: tint channel 255 at alpha 128 is stored as
      // 128.
      row[x] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
    }
  }
  cairo_surface_mark_dirty(s);
}

}  // namespace

std::string zarres_icon_path(const std::string& name) {
  const char* env = getenv("ZARRES_ICON_THEME");
  std::string theme = env && *env ? env : conDefaultTheme;
  std::string svg = find_in_contexts(theme + "/scalable", name + ".svg");
  if (!svg.empty()) return svg;
  for (const char* size : conPngSizes) {
    std::string png = find_in_contexts(theme + "/" + size, name + ".png");
    if (!png.empty()) return png;
  }
  return "";
}

uint32_t zarres_lighter(uint32_t rgba) {
  uint32_t out = rgba & 0xFF;
  for (int shift : {24, 16, 8}) {
    uint32_t c = (rgba >> shift) & 0xFF;
    // Moves a channel a third of the way to 255, so it cannot carry into its neighbour: 0x20 (32)
    // gives 32 + 223 / 3 = 106, 0x6A. Alpha is kept.
    out |= (c + (255 - c) / 3) << shift;
  }
  return out;
}

std::string zarres_source_path(const std::string& source, const std::string& list_dir) {
  // Only icon names are looked up here; a missing file path shows up when it is drawn.
  if (source.rfind("icon:", 0) == 0) return zarres_icon_path(source.substr(5));
  return !source.empty() && source[0] == '/' ? source : list_dir + "/" + source;
}

std::vector<uint32_t> zarres_render(const ZarresImage& img, std::string* error) {
  const std::string& path = img.source;
  // 64x64 gives 48 and 100x20 gives 15; a picture one pixel wide or high gives 0 and is refused
  // below.
  int side = img.side > 0 ? img.side : std::min(img.w, img.h) * 3 / 4;
  if (side <= 0) {
    *error = "no room for the symbol";
    return {};
  }
  Surface symbol(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
  {
    Cairo cr(cairo_create(symbol.get()));
    if (!draw_symbol(cr.get(), path, side, error)) return {};
  }
  // Tinting comes before the background is laid, which would otherwise be coloured too.
  if (img.tinted) tint(symbol.get(), img.tint);

  Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.w, img.h));
  {
    Cairo cr(cairo_create(out.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    set_rgba(cr.get(), img.background);
    cairo_paint(cr.get());
    // With SOURCE still set, the symbol's transparent parts would erase the background.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    // The origin goes to the square's centre so that the rotation turns the symbol in place; a
    // negative left means centred. With left 0 and side 20 in a 100x20 picture the centre is (10,
    // 10).
    cairo_translate(cr.get(), img.left >= 0 ? img.left + side / 2.0 : img.w / 2.0, img.h / 2.0);
    cairo_rotate(cr.get(), img.rotate * M_PI / 180);
    cairo_set_source_surface(cr.get(), symbol.get(), -side / 2.0, -side / 2.0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(out.get());
  const uint8_t* data = cairo_image_surface_get_data(out.get());
  int stride = cairo_image_surface_get_stride(out.get());
  std::vector<uint32_t> px((size_t)img.w * img.h);
  for (int y = 0; y < img.h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + (size_t)y * stride);
    for (int x = 0; x < img.w; ++x) {
      uint32_t v = row[x], a = v >> 24;
      // Undoes the premultiplication with rounding: 64 at alpha 128 becomes (16320 + 64) / 128 =
      // 128. Alpha 0 yields 0 instead of dividing by zero.
      auto un = [&](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      uint32_t r = un((v >> 16) & 0xFF), g = un((v >> 8) & 0xFF), b = un(v & 0xFF);
      // This is the channel order bitmap_of unpacks.
      px[(size_t)y * img.w + x] = r | g << 8 | b << 16 | a << 24;
    }
  }
  return px;
}
