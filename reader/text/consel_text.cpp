// The pagination engine: one pass over the book counts its pages and indexes some of their
// offsets; a look-up re-reads from the nearest indexed page. Both paths top the buffer up to
// 64 KiB before each page and hand the callback at most CONSEL_TEXT_LINE_WINDOW bytes, so a
// page is the same whichever path laid it out.
#include "consel_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "consel_debug.h"
#include "consel_file.h"

namespace {

constexpr int conBigRead = 126976;
constexpr int conSmallRead = 4096;
constexpr int conTopUp = 65536;
constexpr int conBufferData = CONSEL_TEXT_BUFFER_SIZE - 4;  // room for the data; two NULs follow
// A page whose lines each take a whole window still fits in one top-up, so a line late in the page
// gets a shorter window only when the file runs out.
static_assert(MAX_LINES_PERPAGE - 1 <= conTopUp / CONSEL_TEXT_LINE_WINDOW);

// One hook for all handles; it hears of pages while a book is counted, not during look-ups.
ConselTextPageHook g_pageHook;

// Tops the buffer up: the unread bytes move to the front and reads fill the free room in pieces
// of `piece` bytes until 64 KiB are buffered or the file gives no more.
void consel_txt_ReadFile(ConselTextHandle* h, bool big) {
  // Nothing moves on this early return. Otherwise the buffer is rewritten and line pointers from
  // an earlier page no longer hold.
  if (h->remain >= conTopUp || h->readpos >= h->filebytes) return;
  if (h->remain > 0 && h->cursor != h->buffer) memmove(h->buffer, h->cursor, (size_t)h->remain);
  h->cursor = h->buffer;
  int piece = big ? conBigRead : conSmallRead;
  while (h->remain < conTopUp && h->readpos < h->filebytes) {
    // The last piece may overshoot 64 KiB: from 60000 bytes, two small reads end at 68192. The
    // middle term keeps it inside the buffer.
    int want = std::min({piece, conBufferData - h->remain, h->filebytes - h->readpos});
    if (want <= 0) break;
    int got = consel_fread(h->buffer + h->remain, 1, want, h->file);
    if (got <= 0) break;
    got = std::min(got, want);
    // readpos is the file offset just behind the buffered bytes, so readpos - remain is the
    // cursor's offset. The page offsets rest on this.
    h->readpos += got;
    h->remain += got;
  }
  // Two NULs terminate UTF-16 text as well as 8-bit text.
  h->buffer[h->remain] = 0;
  h->buffer[h->remain + 1] = 0;
}

// Lays out one page at the cursor; its byte count.
int consel_txt_LocalOnePage(ConselTextHandle* h) {
  if (!h->linecb) return 0;
  int lines = 0, bytes = 0;
  if (h->linesperpage > 0) {
    while (h->remain > 0 && lines < h->linesperpage) {
      int given = std::min(h->remain, CONSEL_TEXT_LINE_WINDOW);
      int n = h->linecb(h->cbcontext, h->cursor, given, h->format);
      n = std::min(n, given);
      // A callback that takes nothing ends the page. If that happens on the first line, the page
      // has 0 bytes and paginate takes it for the end of the book.
      if (n <= 0) break;
      h->lineptr[lines] = h->cursor;
      h->linelen[lines] = n;
      h->cursor += n;
      h->remain -= n;
      bytes += n;
      ++lines;
    }
  }
  h->linelen[lines] = 0;  // 31 lines at most: entry 31 is the last one written
  h->linecount = lines;
  return bytes;
}

void consel_txt_AddPageInfo(ConselTextHandle* h, int bytes) {
  if (h->indexcount >= CONSEL_TEXT_INDEX_SIZE) {
    // Keeps every second entry, since the stride doubles: entry 3 takes the offset of page 6,
    // which is then found as 6 / 2. Ascending order reads each source before it is overwritten.
    for (int i = 0; i * 2 < CONSEL_TEXT_INDEX_SIZE; ++i) h->pageindex[i] = h->pageindex[i * 2];
    h->indexcount = CONSEL_TEXT_INDEX_SIZE / 2 + 1;
    h->stride *= 2;
  }
  int page = h->totalpages - 1;
  // The cursor already stands behind the page, so its bytes are subtracted: readpos 1000, remain
  // 700 and 298 bytes give offset 2, the first page after a byte order mark.
  int offset = h->readpos - h->remain - bytes;
  if (g_pageHook) g_pageHook(page, offset, bytes);
  if (h->stride == 1 || page == 0 || page % h->stride == 0) h->pageindex[h->indexcount++] = offset;
}

// Positions the buffer at the indexed page at or before page; false when the file cannot be read.
bool consel_txt_LocalPageInfo(ConselTextHandle* h, int page) {
  int slot = page / h->stride;
  int offset = h->pageindex[slot];
  h->remain = 0;
  h->cursor = h->buffer;
  // Reading starts on a 512-byte boundary: offset 1000 seeks to 512 and skips 488 bytes. After a
  // short read the skip stops at the end of the data.
  long aligned = offset & ~511;
  if (consel_fseek(h->file, aligned, CONSEL_SEEK_SET) != aligned) return false;
  h->readpos = (int)aligned;
  consel_txt_ReadFile(h, false);
  int skip = std::min(offset - (int)aligned, h->remain);
  h->cursor += skip;
  h->remain -= skip;
  return true;
}

bool bad_handle(const ConselTextHandle* h, const char* text) {
  if (h) return false;
  xobj_debug_linux_tryerr(text);
  return true;
}

void close_file(ConselTextHandle* h) {
  if (h->file) consel_fclose(h->file);
  h->file = 0;
}

int paginate(ConselTextHandle* h) {
  for (;;) {
    consel_txt_ReadFile(h, true);
    int bytes = consel_txt_LocalOnePage(h);
    if (bytes == 0) return CONSEL_TEXT_OK;
    // The page is counted before the check, so on this failure totalpages is one above the limit.
    if (++h->totalpages > CONSEL_TEXT_MAX_PAGES) {
      xobj_debug_linux_tryerr("consel_text_play:large file size!\n");
      return CONSEL_TEXT_TOO_LARGE;
    }
    consel_txt_AddPageInfo(h, bytes);
  }
}

}  // namespace

ConselTextHandle* consel_text_open() {
  auto* h = static_cast<ConselTextHandle*>(calloc(1, sizeof(ConselTextHandle)));
  if (h) {
    h->buffer = static_cast<char*>(calloc(1, CONSEL_TEXT_BUFFER_SIZE));
    h->pageindex = static_cast<int32_t*>(calloc(CONSEL_TEXT_INDEX_SIZE, sizeof(int32_t)));
  }
  // The handle is zeroed, so a buffer that was not allocated is null and free ignores it.
  if (!h || !h->buffer || !h->pageindex) {
    if (h) {
      free(h->buffer);
      free(h->pageindex);
      free(h);
    }
    xobj_debug_linux_tryerr("consel_text_open:memory overflow!\n");
    return nullptr;
  }
  h->cursor = h->buffer;
  h->stride = 1;
  return h;
}

// Counts the whole book before returning. The file stays open and cb and context are kept, because
// look-ups lay pages out again; both must stay usable and break lines the same way.
int consel_text_play(ConselTextHandle* h, const char16_t* path, int linesperpage, TEXT_LINE_CBF cb,
                     uint32_t context) {
  if (bad_handle(h, "consel_text_play:invalide handle h!\n")) return CONSEL_TEXT_BAD;
  h->linesperpage = linesperpage;
  if (linesperpage >= MAX_LINES_PERPAGE) {
    xobj_debug_linux_tryerr("consel_text_play:lineperpage>=MAX_LINES_PERPAGE!\n");
    return CONSEL_TEXT_BAD;
  }
  h->cursor = h->buffer;
  h->stride = 1;
  // With totalpages at 0, look-ups are refused if a step below fails, even when an earlier book
  // left its callback.
  h->totalpages = h->indexcount = h->remain = h->readpos = h->filebytes = 0;
  h->linecount = 0;
  h->format = CONSEL_TEXT_ASC;
  close_file(h);
  h->file = path ? consel_fopen(path, CONSEL_FILE_READ, CONSEL_OPEN_EXISTING) : 0;
  if (!h->file) {
    xobj_debug_linux_tryerr("consel_text_play:open file error!\n");
    return CONSEL_TEXT_NOT_OPENED;
  }
  long size = consel_fseek(h->file, 0, CONSEL_SEEK_END);
  consel_fseek(h->file, 0, CONSEL_SEEK_SET);
  if (size <= 0) {
    xobj_debug_linux_tryerr("consel_text_play:empty file size!\n");
    return CONSEL_TEXT_EMPTY;
  }
  // Offsets are 32-bit, so anything beyond 0x7FFFFFFF bytes is left out.
  h->filebytes = (int32_t)std::min<long>(size, 0x7FFFFFFF);
  consel_txt_ReadFile(h, true);
  auto* b = reinterpret_cast<unsigned char*>(h->cursor);
  if (h->remain >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    h->format = b[0] == 0xFF ? CONSEL_TEXT_UTF16LE : CONSEL_TEXT_UTF16BE;
    // The mark belongs to no line. A file holding nothing else counts as empty.
    h->cursor += 2;
    h->remain -= 2;
    if (h->remain <= 0) {
      xobj_debug_linux_tryerr("consel_text_play:empty file size!\n");
      return CONSEL_TEXT_EMPTY;
    }
  }
  h->linecb = cb;
  h->cbcontext = context;
  return paginate(h);
}

int consel_text_getpageinfo(ConselTextHandle* h, int page, ConselTextPageInfo* info) {
  if (!h || !info || !h->linecb || page < 0 || page >= h->totalpages || h->indexcount == 0) return CONSEL_TEXT_BAD;
  memset(info, 0, sizeof *info);
  info->page = page;
  if (!consel_txt_LocalPageInfo(h, page)) return CONSEL_TEXT_NOT_OPENED;
  // Walks from the indexed page to the wanted one: with stride 4, page 10 starts at 8 and lays out
  // 8, 9 and 10. The top-up before each gives the callback the same windows as the count did.
  for (int at = page / h->stride * h->stride;; ++at) {
    consel_txt_ReadFile(h, false);
    if (consel_txt_LocalOnePage(h) == 0 || at == page) break;
  }
  info->linecount = h->linecount;
  for (int i = 0; i < h->linecount; ++i) {
    // These point into the handle's buffer and last only until it is refilled or closed.
    info->lineptr[i] = h->lineptr[i];
    info->linelen[i] = h->linelen[i];
  }
  info->firstline = h->linecount > 0 ? h->lineptr[0] : nullptr;
  return CONSEL_TEXT_OK;
}

int consel_text_getpageinfo_pn() { return 0; }

int consel_text_gettotalpage(ConselTextHandle* h) {
  return bad_handle(h, "consel_text_gettotalpage:invalide handle h!\n") ? 0 : h->totalpages;
}

int consel_text_getformat(ConselTextHandle* h) {
  return bad_handle(h, "consel_text_getformat:invalide handle h!\n") ? 0 : (int)h->format;
}

void consel_text_close(ConselTextHandle* h) {
  if (bad_handle(h, "consel_text_close:invalide handle h!\n")) return;
  close_file(h);
  free(h->buffer);
  free(h->pageindex);
  free(h);
}

void consel_text_setpagehook(ConselTextPageHook hook) { g_pageHook = hook; }

// File offset of the page laid out last. A count that reached the end finishes on an empty page,
// so this gives -1 until a look-up.
int consel_text_pageoffset(const ConselTextHandle* h) {
  if (!h || h->linecount <= 0) return -1;
  return h->readpos - h->remain - (int)(h->cursor - h->lineptr[0]);
}
