// zarres LIST OUT.res: writes a program's resource file (zarnof/zarnof_resfile.h) from a text
// list, one resource a line ('#' starts a comment; relative files are taken from the list's
// folder):
//   string ID TEXT              a string (UTF-8 here, "\n" a new line); "string:L ID TEXT" for language L
//   bitmap ID WxH RRGGBB        a bitmap of one colour with a darker frame
//   png ID WxH RRGGBBAA         a PNG of one colour (alpha AA) with a darker frame
//   bitmap ID file PICTURE.png  a PNG turned into a bitmap
//   png ID file PICTURE.png     a PNG file as it is
//   include LIST                the entries of another list (the pictures programs share)
//   bitmap ID WxH RRGGBB image SOURCE [OPTION...]    a symbol drawn at that size over the colour
//   png ID WxH RRGGBBAA image SOURCE [OPTION...]     (the same as a PNG with alpha)
// An image's SOURCE is "icon:NAME", an icon of the theme (zarres_icon_path), or an SVG or PNG
// file. Options: size=N (the symbol's square, default three quarters of the smaller side),
// tint=RRGGBB (a one-colour icon drawn in that colour), rotate=DEG (turned clockwise), left=X
// (the square's left edge instead of centred),
// pressed=ID (a second picture ID, the same over a background a third lighter: the pressed or
// focused form of a button or row).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "zarnof/zarnof_resfile.h"
#include "zarres_image.h"

namespace {

struct Item {
  ZarResEntry e;
  std::vector<uint8_t> data;
};

void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((uint8_t)(x >> (8 * i)));
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out->insert(out->end(), buf, buf + n);
  fclose(f);
  return true;
}

// One colour with a frame a third darker, so that a picture's extent shows on the panel.
std::vector<uint32_t> synth(int w, int h, uint32_t rgba) {
  std::vector<uint32_t> px((size_t)w * h);
  uint32_t a = rgba & 0xFF, r = rgba >> 24, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
  uint32_t face = r | g << 8 | b << 16 | a << 24;
  uint32_t frame = (r * 2 / 3) | (g * 2 / 3) << 8 | (b * 2 / 3) << 16 | a << 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? frame : face;
  return px;
}

std::vector<uint8_t> bitmap_of(int w, int h, const std::vector<uint32_t>& px) {
  std::vector<uint8_t> d;
  put32(d, (uint32_t)w);
  put32(d, (uint32_t)h);
  for (uint32_t v : px) {
    uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    uint16_t p = (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    d.push_back((uint8_t)p);
    d.push_back((uint8_t)(p >> 8));
  }
  return d;
}

std::vector<uint8_t> png_of(int w, int h, const std::vector<uint32_t>& px) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)w;
  img.height = (png_uint_32)h;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> out;
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr)) return out;
  out.resize(size);
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr)) out.clear();
  out.resize(size);
  return out;
}

bool decode_png(const std::vector<uint8_t>& file, int* w, int* h, std::vector<uint32_t>* px) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) return false;
  img.format = PNG_FORMAT_RGBA;
  *w = (int)img.width;
  *h = (int)img.height;
  px->resize((size_t)img.width * img.height);
  return png_image_finish_read(&img, nullptr, px->data(), 0, nullptr) != 0;
}

std::vector<uint8_t> utf16_of(const std::string& s) {
  std::vector<uint8_t> out;
  auto unit = [&](uint32_t u) {
    out.push_back((uint8_t)u);
    out.push_back((uint8_t)(u >> 8));
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    uint32_t cp;
    int n;
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      unit('\n');
      i += 2;
      continue;
    }
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | ((unsigned char)s[i + k] & 0x3F);
    i += (size_t)n;
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

bool size_of(const std::string& spec, int* w, int* h) {
  return sscanf(spec.c_str(), "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= (int)ZAR_RES_MAX_SIDE &&
         *h <= (int)ZAR_RES_MAX_SIDE;
}

// The words of an image entry after "image": its source and options, into img (and the id of the
// pressed form, 0 when none).
bool image_options(const std::vector<std::string>& words, const std::string& dir, ZarresImage* img, unsigned* pressed,
                   std::vector<std::string>* deps, std::string* error) {
  if (words.size() < 4 || words[2] != "image") return false;
  img->source = zarres_source_path(words[3], dir);
  if (img->source.empty()) {
    *error = "no icon " + words[3].substr(5) + " in the icon theme";
    return false;
  }
  deps->push_back(img->source);
  for (size_t i = 4; i < words.size(); ++i) {
    const std::string& o = words[i];
    size_t eq = o.find('=');
    std::string key = o.substr(0, eq), value = eq == std::string::npos ? "" : o.substr(eq + 1);
    char* end = nullptr;
    long n = strtol(value.c_str(), &end, key == "tint" ? 16 : 10);
    if (value.empty() || *end) {
      *error = "bad option " + o;
      return false;
    }
    if (key == "size") img->side = (int)n;
    else if (key == "tint") img->tinted = true, img->tint = (uint32_t)n;
    else if (key == "rotate") img->rotate = (int)n;
    else if (key == "left") img->left = (int)n;
    else if (key == "pressed") *pressed = (unsigned)n;
    else {
      *error = "unknown option " + o;
      return false;
    }
  }
  return img->side >= 0 && img->side <= (int)ZAR_RES_MAX_SIDE;
}

// A picture entry ("bitmap" or "png" with its words after the id): one item, two with a
// pressed form.
bool picture(const std::string& kind, unsigned id, const std::vector<std::string>& words, const std::string& dir,
             std::vector<Item>* out, std::vector<std::string>* deps, std::string* error) {
  if (words.size() < 2) return false;
  bool is_png = kind == "png";
  uint32_t kind_code = is_png ? ZAR_RES_PNG : ZAR_RES_BITMAP;
  auto encode = [&](int w, int h, const std::vector<uint32_t>& px, unsigned at) {
    Item it{{at, kind_code, 0, 0}, is_png ? png_of(w, h, px) : bitmap_of(w, h, px)};
    if (it.data.empty()) return false;
    out->push_back(std::move(it));
    return true;
  };
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  if (words[0] == "file") {
    std::vector<uint8_t> file;
    std::string path = words[1][0] == '/' ? words[1] : dir + "/" + words[1];
    deps->push_back(path);
    if (!read_file(path, &file)) return false;
    if (is_png) {
      out->push_back({{id, kind_code, 0, 0}, file});
      return true;
    }
    return decode_png(file, &w, &h, &px) && encode(w, h, px, id);
  }
  if (!size_of(words[0], &w, &h)) return false;
  uint32_t colour = (uint32_t)strtoul(words[1].c_str(), nullptr, 16);
  uint32_t rgba = is_png ? colour : (colour << 8 | 0xFF);
  if (words.size() == 2) return encode(w, h, synth(w, h, rgba), id);
  ZarresImage img;
  img.w = w;
  img.h = h;
  img.background = rgba;
  unsigned pressed = 0;
  if (!image_options(words, dir, &img, &pressed, deps, error)) return false;
  px = zarres_render(img, error);
  if (px.empty() || !encode(w, h, px, id)) return false;
  if (!pressed) return true;
  img.background = zarres_lighter(rgba);
  px = zarres_render(img, error);
  return !px.empty() && encode(w, h, px, pressed);
}

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; (i = s.find_first_not_of(" \t", i)) != std::string::npos;) {
    size_t end = s.find_first_of(" \t", i);
    out.push_back(s.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? s.size() : end;
  }
  return out;
}


// Reads a list and the lists it includes ("include LIST", from its folder) into items; the files
// read go to deps.
bool read_list(const std::string& list, int depth, std::vector<Item>* items, std::vector<std::string>* deps) {
  FILE* in = fopen(list.c_str(), "r");
  if (!in || depth > 8) {
    fprintf(stderr, "%s: %s\n", list.c_str(), in ? "included too deep" : strerror(errno));
    if (in) fclose(in);
    return false;
  }
  deps->push_back(list);
  std::string dir = list.find('/') == std::string::npos ? "." : list.substr(0, list.rfind('/'));
  char line[4096];
  bool ok = true;
  for (int no = 1; ok && fgets(line, sizeof line, in); ++no) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    size_t start = l.find_first_not_of(" \t");
    if (start == std::string::npos || l[start] == '#') continue;
    std::vector<std::string> words = words_of(l);
    if (words[0] == "include" && words.size() == 2) {
      ok = read_list(words[1][0] == '/' ? words[1] : dir + "/" + words[1], depth + 1, items, deps);
      continue;
    }
    char kind[32];
    unsigned id;
    int used = 0;
    if (sscanf(l.c_str(), "%31s %u %n", kind, &id, &used) < 2) {
      fprintf(stderr, "%s:%d: bad line\n", list.c_str(), no);
      ok = false;
      continue;
    }
    std::string k = kind, error;
    if (k.rfind("string", 0) == 0) {
      unsigned lang = k.size() > 7 && k[6] == ':' ? (unsigned)atoi(k.c_str() + 7) : 0;
      items->push_back({{id, ZAR_RES_STRING | lang << 16, 0, 0}, utf16_of(l.substr((size_t)used))});
    } else if (!((k == "bitmap" || k == "png") &&
                 picture(k, id, words_of(l.substr((size_t)used)), dir, items, deps, &error))) {
      fprintf(stderr, "%s:%d: bad resource%s%s\n", list.c_str(), no, error.empty() ? "" : ": ", error.c_str());
      ok = false;
    }
  }
  fclose(in);
  return ok;
}

// One picture per id and one string per id and language: a second would never be found.
bool unique(const std::vector<Item>& items, const char* list) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (const Item& it : items) {
    bool picture = (it.e.kind & 0xFFFF) != ZAR_RES_STRING;
    if (!seen.insert({it.e.id, picture ? 0xFFFFFFFF : it.e.kind}).second) {
      fprintf(stderr, "%s: %s %u given twice\n", list, picture ? "picture" : "string", it.e.id);
      return false;
    }
  }
  return true;
}

bool write_deps(const char* path, const char* target, const std::vector<std::string>& deps) {
  FILE* f = fopen(path, "w");
  if (!f) return false;
  fprintf(f, "%s:", target);
  for (const std::string& d : deps) fprintf(f, " \\\n  %s", d.c_str());
  fprintf(f, "\n");
  return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: zarres LIST OUT.res [DEPFILE]\n");
    return 2;
  }
  std::vector<Item> items;
  std::vector<std::string> deps;
  if (!read_list(argv[1], 0, &items, &deps) || !unique(items, argv[1])) return 1;
  if (argc == 4 && !write_deps(argv[3], argv[2], deps)) {
    perror(argv[3]);
    return 1;
  }
  std::vector<uint8_t> out;
  put32(out, ZAR_RES_MAGIC);
  put32(out, ZAR_RES_VERSION);
  put32(out, (uint32_t)items.size());
  put32(out, 0);
  uint32_t offset = (uint32_t)(sizeof(ZarResHeader) + items.size() * sizeof(ZarResEntry));
  for (Item& it : items) {
    it.e.offset = offset;
    it.e.size = (uint32_t)it.data.size();
    offset += it.e.size;
    for (uint32_t v : {it.e.id, it.e.kind, it.e.offset, it.e.size}) put32(out, v);
  }
  for (Item& it : items) out.insert(out.end(), it.data.begin(), it.data.end());
  FILE* f = fopen(argv[2], "wb");
  if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}
