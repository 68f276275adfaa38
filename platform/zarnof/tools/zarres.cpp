// zarres LIST OUT.res: writes a program's resource file (zarnof/zarnof_resfile.h) from a text
// list, one resource a line ('#' starts a comment; relative files are taken from the list's
// folder):
//   string ID TEXT              a string (UTF-8 here, "\n" a new line); "string:L ID TEXT" for language L
//   bitmap ID WxH RRGGBB        a bitmap of one colour with a darker frame
//   png ID WxH RRGGBBAA         a PNG of one colour (alpha AA) with a darker frame
//   bitmap ID file PICTURE.png  a PNG turned into a bitmap
//   png ID file PICTURE.png     a PNG file as it is
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zarnof/zarnof_resfile.h"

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

bool picture(const std::string& kind, const std::string& spec, const std::string& arg, const std::string& dir,
             std::vector<uint8_t>* out) {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  if (spec == "file") {
    std::vector<uint8_t> file;
    std::string path = arg.empty() || arg[0] == '/' ? arg : dir + "/" + arg;
    if (!read_file(path, &file)) return false;
    if (kind == "png") {
      *out = file;
      return true;
    }
    if (!decode_png(file, &w, &h, &px)) return false;
  } else {
    if (sscanf(spec.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > (int)ZAR_RES_MAX_SIDE ||
        h > (int)ZAR_RES_MAX_SIDE)
      return false;
    uint32_t colour = (uint32_t)strtoul(arg.c_str(), nullptr, 16);
    px = synth(w, h, kind == "png" ? colour : (colour << 8 | 0xFF));
  }
  *out = kind == "png" ? png_of(w, h, px) : bitmap_of(w, h, px);
  return !out->empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: zarres LIST OUT.res\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "r");
  if (!in) {
    perror(argv[1]);
    return 1;
  }
  std::string dir = argv[1];
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  std::vector<Item> items;
  char line[4096];
  for (int no = 1; fgets(line, sizeof line, in); ++no) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    size_t start = l.find_first_not_of(" \t");
    if (start == std::string::npos || l[start] == '#') continue;
    char kind[32], spec[64] = "", arg[1024] = "";
    unsigned id;
    int used = 0;
    if (sscanf(l.c_str(), "%31s %u %n", kind, &id, &used) < 2) {
      fprintf(stderr, "%s:%d: bad line\n", argv[1], no);
      return 1;
    }
    Item it{{id, 0, 0, 0}, {}};
    std::string k = kind;
    if (k.rfind("string", 0) == 0) {
      unsigned lang = k.size() > 7 && k[6] == ':' ? (unsigned)atoi(k.c_str() + 7) : 0;
      it.e.kind = ZAR_RES_STRING | lang << 16;
      it.data = utf16_of(l.substr((size_t)used));
    } else if ((k == "bitmap" || k == "png") && sscanf(l.c_str() + used, "%63s %1023s", spec, arg) == 2 &&
               picture(k, spec, arg, dir, &it.data)) {
      it.e.kind = k == "png" ? ZAR_RES_PNG : ZAR_RES_BITMAP;
    } else {
      fprintf(stderr, "%s:%d: bad resource\n", argv[1], no);
      return 1;
    }
    items.push_back(std::move(it));
  }
  fclose(in);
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
