// Resources by number: strings and pictures from the program's resource file, read once per
// instance and checked against the file's size before anything is used; pictures decoded once
// and kept. A missing picture draws a placeholder and is logged once.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "zarnof/zarnof_frame.h"
#include "zarnof/zarnof_path.h"
#include "zarnof/zarnof_resfile.h"
#include "zarnof/zarnof_session.h"
#include "zarnof_dc.h"
#include "zarnof_text.h"
#include "zarnof_win.h"

namespace {

constexpr HINSTANCE conInstanceBase = 0x00400000u;  // as the session hands them out

// One 32-bit word per pixel, rows packed without padding, so pixel (x, y) is rgba[y * width + x].
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;  // byte 0 red ... byte 3 alpha
};

// The whole file stays in data because entries hold offsets into it. images fills up as image()
// decodes on demand.
struct ResFile {
  std::vector<uint8_t> data;
  std::map<std::pair<uint32_t, uint32_t>, ZarResEntry> entries;  // (kind, id)
  std::map<uint32_t, std::unique_ptr<Image>> images;
};

// Guards the maps below and g_nextPathInstance. Pointers from image() and entry() hold only while
// it is locked, since sysCloseInstance can free the file behind them.
std::mutex g_resMutex;
std::map<HINSTANCE, std::unique_ptr<ResFile>> g_files;
// Strings are entered with the top bit of the id set, so a missing string 5 (0x80000005) and a
// missing picture 5 are each logged.
std::set<std::pair<HINSTANCE, UINT>> g_missingLogged;
// Instances opened by their resource file's path, without a session.
constexpr HINSTANCE conPathInstanceBase = 0x00500000u;
std::map<HINSTANCE, std::string> g_paths;
HINSTANCE g_nextPathInstance = conPathInstanceBase;

// Little-endian and read byte by byte, so p needs no alignment: 34 12 00 00 gives 0x1234.
uint32_t rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Under g_resMutex.
std::string res_path(HINSTANCE inst) {
  // Instances opened by path are looked up first, which lets them work without a session.
  auto it = g_paths.find(inst);
  if (it != g_paths.end()) return it->second;
  ZarLock s;
  uint32_t slot = inst - conInstanceBase;
  // The handle is the base plus the process slot: 0x00400003 is slot 3. A slot with pid 0 has no
  // path to give.
  if (!s || inst < conInstanceBase || slot >= (uint32_t)ZAR_MAX_PROCS || !s->procs[slot].pid) return "";
  return std::string(s->procs[slot].path) + ".res";
}

// Any failure here leaves entries empty or shorter, and sysInitInstance takes an empty table as a
// failed open.
void parse(ResFile& f, const std::string& path) {
  const std::vector<uint8_t>& d = f.data;
  // The size is tested first, so that rd32 never reads past a short or empty file.
  if (d.size() < sizeof(ZarResHeader) || rd32(&d[0]) != ZAR_RES_MAGIC || rd32(&d[4]) != ZAR_RES_VERSION) {
    zar_error("zar_res", __LINE__, "%s is not a resource file \n", path.c_str());
    return;
  }
  // Kept in 64 bits so that a huge count cannot wrap the table size below into something that
  // seems to fit.
  uint64_t count = rd32(&d[8]);
  if (sizeof(ZarResHeader) + count * sizeof(ZarResEntry) > d.size()) {
    zar_error("zar_res", __LINE__, "%s: entry table beyond the file \n", path.c_str());
    return;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = &d[sizeof(ZarResHeader) + i * sizeof(ZarResEntry)];
    ZarResEntry e{rd32(p), rd32(p + 4), rd32(p + 8), rd32(p + 12)};
    // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 and pass. A bad entry
    // is skipped alone and the rest of the table stays usable.
    if ((uint64_t)e.offset + e.size > d.size()) {
      zar_error("zar_res", __LINE__, "%s: resource %u beyond the file \n", path.c_str(), e.id);
      continue;
    }
    // Of two entries with the same kind and id, the later one wins.
    f.entries[{e.kind, e.id}] = e;
  }
}

// Under g_resMutex: the resource file of an instance (empty when there is none).
ResFile& file_of(HINSTANCE inst) {
  auto& slot = g_files[inst];
  if (slot) return *slot;
  // Stored before the file is read, so a missing or rejected file leaves an empty ResFile and is
  // not opened again on the next request.
  slot = std::make_unique<ResFile>();
  // Instance 0 stands for the caller's own instance, but its file is kept under key 0.
  std::string path = res_path(inst ? inst : GetInstanceHandle());
  if (FILE* fp = path.empty() ? nullptr : fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, fp)) > 0;) slot->data.insert(slot->data.end(), buf, buf + n);
    fclose(fp);
    parse(*slot, path);
  }
  return *slot;
}

const ZarResEntry* entry(ResFile& f, uint32_t kind, uint32_t id) {
  auto it = f.entries.find({kind, id});
  return it == f.entries.end() ? nullptr : &it->second;
}

// The data is width and height as 32-bit words, then one 16-bit pixel after another. The size must
// match exactly: 2 by 3 pixels take 8 + 12 = 20 bytes.
std::unique_ptr<Image> decode_bitmap(const uint8_t* p, uint32_t size) {
  if (size < 8) return nullptr;
  uint32_t w = rd32(p), h = rd32(p + 4);
  if (w == 0 || h == 0 || w > ZAR_RES_MAX_SIDE || h > ZAR_RES_MAX_SIDE || 8 + (uint64_t)w * h * 2 != size) return nullptr;
  auto img = std::make_unique<Image>();
  img->width = (int)w;
  img->height = (int)h;
  img->rgba.resize((size_t)w * h);
  for (size_t i = 0; i < img->rgba.size(); ++i) {
    uint16_t v = (uint16_t)(p[8 + 2 * i] | p[9 + 2 * i] << 8);
    // zar_colour_of gives red in byte 0, as Image wants it. Bitmaps carry no alpha, so each pixel
    // is made opaque.
    img->rgba[i] = zar_colour_of(v) | 0xFF000000u;
  }
  return img;
}

std::unique_ptr<Image> decode_png(const uint8_t* p, uint32_t size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, p, size)) return nullptr;
  // Only the header has been read so far, so an oversized picture is turned away before its pixels
  // get memory.
  if (png.width == 0 || png.height == 0 || png.width > ZAR_RES_MAX_SIDE || png.height > ZAR_RES_MAX_SIDE) {
    png_image_free(&png);
    return nullptr;
  }
  // Set between the two libpng calls, this makes libpng convert any PNG colour type to four bytes
  // per pixel.
  png.format = PNG_FORMAT_RGBA;
  auto img = std::make_unique<Image>();
  img->width = (int)png.width;
  img->height = (int)png.height;
  img->rgba.resize((size_t)png.width * png.height);
  // A row stride of 0 means tightly packed rows, which matches how rgba was sized. On success
  // libpng releases its own state.
  if (!png_image_finish_read(&png, nullptr, img->rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return nullptr;
  }
  return img;
}

// Under g_resMutex: the picture id of either kind (kind 0) or of the given kind.
const Image* image(HINSTANCE inst, UINT id, uint32_t kind) {
  ResFile& f = file_of(inst);
  auto it = f.images.find(id);
  if (it != f.images.end()) return it->second.get();
  std::unique_ptr<Image> img;
  // With kind 0 the bitmap is tried first, and the PNG only if there is no bitmap or it does not
  // decode.
  for (uint32_t k : {ZAR_RES_BITMAP, ZAR_RES_PNG}) {
    if (img || (kind && kind != k)) continue;
    if (const ZarResEntry* e = entry(f, k, id))
      img = k == ZAR_RES_BITMAP ? decode_bitmap(&f.data[e->offset], e->size) : decode_png(&f.data[e->offset], e->size);
  }
  if (!img) return nullptr;  // not kept: a missing id is looked for again (and logged once)
  return (f.images[id] = std::move(img)).get();
}

// A 24x24 magenta frame with a cross: where a missing picture would be.
void draw_placeholder(const ZarDc& d, int x, int y) {
  uint16_t p = zar_pixel_of(RGB(255, 0, 255), d.layer);
  zar_dc_spans(d, RECT{x, y, x + 24, y + 24}, [&](uint16_t* row, int x0, int x1, int sy) {
    // Spans come in layer coordinates, so the origin and the position are taken off: origin 100, y
    // 10 and sy 115 give row 5 of the frame.
    int ry = sy - d.origin.y - y;
    for (int sx = x0; sx < x1; ++sx) {
      int rx = sx - d.origin.x - x;
      if (rx == 0 || ry == 0 || rx == 23 || ry == 23 || rx == ry || rx == 23 - ry) row[sx] = p;
    }
  });
}

BOOL draw_image(const char* caller, HDC dc, int x, int y, HINSTANCE inst, UINT id, uint32_t kind) {
  ZarDc d;
  if (!zar_dc_copy(dc, &d)) return FALSE;
  // Held until drawing ends, because img points into the cache.
  std::unique_lock<std::mutex> g(g_resMutex);
  const Image* img = image(inst, id, kind);
  if (!img) {
    // insert reports true only the first time, which keeps a picture redrawn often from filling
    // the log.
    if (g_missingLogged.insert({inst, id}).second) zar_error(caller, __LINE__, "no picture %u \n", id);
    // The placeholder uses no cached data, so other threads need not wait for it. The caller still
    // gets FALSE.
    g.unlock();
    draw_placeholder(d, x, y);
    return FALSE;
  }
  zar_dc_spans(d, RECT{x, y, x + img->width, y + img->height}, [&](uint16_t* row, int x0, int x1, int sy) {
    const uint32_t* src = &img->rgba[(size_t)(sy - d.origin.y - y) * img->width];
    for (int sx = x0; sx < x1; ++sx) {
      uint32_t v = src[sx - d.origin.x - x];
      int a = (int)(v >> 24);
      // Alpha 0 leaves the pixel beneath untouched.
      if (a) row[sx] = zar_blend(row[sx], v & 0xFFFFFF, a, d.layer);
    }
  });
  return TRUE;
}

// Returns the number of characters without the closing zero. A missing string gives 0 and an empty
// buffer.
int load_string(HINSTANCE inst, UINT id, LPWSTR buffer, int max, int language) {
  if (!buffer || max <= 0) return 0;
  buffer[0] = 0;
  std::lock_guard<std::mutex> g(g_resMutex);
  ResFile& f = file_of(inst);
  // The language sits in the upper 16 bits of the kind, so language 2 adds 0x20000. Without such
  // an entry the string with no language bits is used.
  const ZarResEntry* e = entry(f, ZAR_RES_STRING | ((uint32_t)language << 16), id);
  if (!e) e = entry(f, ZAR_RES_STRING, id);
  if (!e) {
    if (g_missingLogged.insert({inst, id | 0x80000000u}).second)
      zar_error("LoadStringW", __LINE__, "no string %u \n", id);
    return 0;
  }
  // The size is in bytes, two per character, and one place is kept for the zero: 10 bytes into a
  // buffer of 4 give 3 characters.
  int n = std::min<int>((int)(e->size / 2), max - 1);
  for (int i = 0; i < n; ++i) buffer[i] = (WCHAR)(f.data[e->offset + 2 * i] | f.data[e->offset + 2 * i + 1] << 8);
  buffer[n] = 0;
  return n;
}

// The session lock is gone again before load_string takes g_resMutex. res_path takes the two in
// the order g_resMutex, then session, so holding them the other way round could deadlock.
int current_language() {
  ZarLock s;
  return s ? s->lang : 0;
}

}  // namespace

int LoadStringW(HINSTANCE inst, UINT id, LPWSTR buffer, int max) {
  return load_string(inst, id, buffer, max, current_language());
}

int LoadStringEx(HINSTANCE inst, UINT id, LPWSTR buffer, int max, int language) {
  return load_string(inst, id, buffer, max, language);
}

BOOL DrawBmpResource(HDC dc, int x, int y, HINSTANCE inst, UINT id) {
  return draw_image("DrawBmpResource", dc, x, y, inst, id, ZAR_RES_BITMAP);
}

BOOL DrawPngResource(HDC dc, int x, int y, HINSTANCE inst, UINT id) {
  return draw_image("DrawPngResource", dc, x, y, inst, id, ZAR_RES_PNG);
}

BOOL DrawImageResource(HDC dc, int x, int y, HINSTANCE inst, UINT id, DWORD) {
  return draw_image("DrawImageResource", dc, x, y, inst, id, 0);
}

// Text beyond 511 characters is cut, and a missing string is drawn as empty text, since the buffer
// is then just a zero.
int DrawTextResource(HDC dc, HINSTANCE inst, UINT id, LPRECT rect, UINT format) {
  WCHAR text[512];
  LoadStringW(inst, id, text, 512);
  return DrawTextW(dc, text, -1, rect, format);
}

BOOL GetImageResourceSize(HINSTANCE inst, UINT id, SIZE* size) {
  std::lock_guard<std::mutex> g(g_resMutex);
  const Image* img = image(inst, id, 0);
  if (!img || !size) return FALSE;
  *size = {img->width, img->height};
  return TRUE;
}

// Decodes ahead of use, so that a later draw finds the picture in the cache.
BOOL LoadBitmapToResourceCache(HINSTANCE inst, UINT id) {
  std::lock_guard<std::mutex> g(g_resMutex);
  return image(inst, id, 0) ? TRUE : FALSE;
}

// Each successful call gives a new handle with its own copy of the file, even for a path that is
// already open. On failure *inst is left alone.
BOOL sysInitInstance(HINSTANCE* inst, const char* path) {
  char actual[780];
  if (!inst || !path || !PathVirtualToActualA(path, actual, sizeof actual)) return FALSE;
  std::lock_guard<std::mutex> g(g_resMutex);
  HINSTANCE h = ++g_nextPathInstance;
  // Must come before file_of, which finds the path of h through this map.
  g_paths[h] = actual;
  if (file_of(h).entries.empty()) {
    g_paths.erase(h);
    g_files.erase(h);
    return FALSE;
  }
  *inst = h;
  return TRUE;
}

void sysCloseInstance(HINSTANCE inst) {
  std::lock_guard<std::mutex> g(g_resMutex);
  // Only instances opened by path are dropped. For a session's instance the first erase finds
  // nothing and its file stays cached.
  if (g_paths.erase(inst)) g_files.erase(inst);
}

int LoatBitmapResourceData(HINSTANCE inst, UINT id, SIZE* size, uint16_t* buffer, int bytes) {
  std::lock_guard<std::mutex> g(g_resMutex);
  const Image* img = image(inst, id, 0);
  // bytes is the size of the buffer: 100 by 50 pixels need 10000. The product is formed in 64 bits
  // so it cannot overflow.
  if (!img || !buffer || (int64_t)img->width * img->height * 2 > bytes) return 0;
  // Converted as for layer 1, so no pixel comes out as ZAR_KEY. Alpha is dropped, not blended.
  for (size_t i = 0; i < img->rgba.size(); ++i) buffer[i] = zar_pixel_of(img->rgba[i] & 0xFFFFFF, 1);
  if (size) *size = {img->width, img->height};
  return 1;
}
