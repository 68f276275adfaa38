// Lyrics: the index of a timed lyrics file and the line due at a play position.
#include "consel_lrc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "consel_debug.h"
#include "consel_file.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

void clear(ConselLrcHandle* h) {
  memset(h, 0, sizeof *h);
  h->time[0] = conLrcEndMark;
}

// The next line into h->line (terminated), its first byte's file position in *pos; its length,
// or -1 at the end of the file. A line ends at a line feed (a carriage return before it is not
// part of the line); bytes past conLrcLineBytes are skipped up to the line feed, so the lines
// after a long one keep their own positions.
int read_line(ConselLrcHandle* h, int32_t* pos) {
  *pos = h->consumed - h->left;
  int len = 0;
  int64_t raw = 0;
  char prev = 0;
  bool ended = false;
  for (;;) {
    if (h->left == 0) {
      int n = consel_fread(h->block, 1, conLrcBlockBytes, h->file);
      if (n <= 0) break;
      h->block_bytes = n;
      h->left = n;
      h->consumed += n;
    }
    char c = h->block[h->block_bytes - h->left--];
    if (c == '\n') {
      ended = true;
      break;
    }
    if (len < conLrcLineBytes) h->line[len++] = c;
    ++raw;
    prev = c;
  }
  if (!ended && raw == 0) return -1;
  if (ended && prev == '\r' && raw <= conLrcLineBytes) --len;
  h->line[len] = 0;
  return len;
}

// "dd:dd" at t, as ms, with an optional ".d" or ".dd" behind it (further digits ignored). The
// caller has checked the five characters; the line is terminated, so the fraction stops there.
int32_t tag_time(const char* t) {
  int32_t ms = (((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0')) * 1000;
  if (t[5] == '.' && digit(t[6])) {
    ms += (t[6] - '0') * 100;
    if (digit(t[7])) ms += (t[7] - '0') * 10;
  }
  return ms;
}

bool tag_valid(const char* t) { return digit(t[0]) && digit(t[1]) && t[2] == ':' && digit(t[3]) && digit(t[4]); }

void add_entry(ConselLrcHandle* h, int32_t time, int32_t pos, int32_t len) {
  h->time[h->count] = time;
  h->text_pos[h->count] = pos;
  h->text_len[h->count] = len;
  h->count++;
}

// Every valid tag of the line from its start adds an entry with the text behind its last "]";
// the first invalid tag ends the line.
void index_line(ConselLrcHandle* h, int len, int32_t pos) {
  const char* line = h->line;
  const char* last = static_cast<const char*>(memrchr(line, ']', (size_t)len));
  if (!last) return;
  int32_t text_pos = pos + (int32_t)(last - line) + 1;
  int32_t text_len = len - (int32_t)(last - line) - 1;
  for (int at = 0; at < len && h->count < conLrcMaxEntries;) {
    const char* lb = static_cast<const char*>(memchr(line + at, '[', (size_t)(len - at)));
    const char* rb = static_cast<const char*>(memchr(line + at, ']', (size_t)(len - at)));
    if (!lb || !rb || rb - lb < 6 || !tag_valid(lb + 1)) return;
    add_entry(h, tag_time(lb + 1), text_pos, text_len);
    at = (int)(rb - line) + 1;
  }
}

// Ascending by time: each position exchanged with every later entry of a smaller time.
void sort_entries(ConselLrcHandle* h) {
  for (int i = 0; i < h->count; ++i)
    for (int j = i + 1; j < h->count; ++j)
      if (h->time[j] < h->time[i]) {
        std::swap(h->time[i], h->time[j]);
        std::swap(h->text_pos[i], h->text_pos[j]);
        std::swap(h->text_len[i], h->text_len[j]);
      }
}

void format_lrc(ConselLrcHandle* h) {
  int32_t pos;
  for (int len; h->count < conLrcMaxEntries && (len = read_line(h, &pos)) >= 0;)
    if (len > 0) index_line(h, len, pos);
  h->time[h->count] = conLrcEndMark;
  sort_entries(h);
}

// The entry due at ms: the last one at or before it; -1 before the first.
int due(const ConselLrcHandle* h, int32_t ms) {
  if (h->count == 0 || ms < h->time[0]) return -1;
  if (ms >= h->time[h->count - 1]) return h->count - 1;
  int i = 0;
  while (!(h->time[i] <= ms && ms < h->time[i + 1])) ++i;
  return i;
}

void load(ConselLrcHandle* h, int i, ConselLrcNode* node) {
  int want = std::min(h->text_len[i], conLrcBlockBytes);
  int got = 0;
  if (consel_fseek(h->file, h->text_pos[i], CONSEL_SEEK_SET) == h->text_pos[i])
    got = consel_fread(h->line, 1, want, h->file);
  h->line[got] = 0;  // a file that changed since the index gives what it still holds
  if (!node) return;
  node->text = h->line;
  node->length = got;
  node->start = h->time[i];
  node->end = h->time[i + 1];
}

}  // namespace

ConselLrcHandle* consel_lrc_open() {
  auto* h = static_cast<ConselLrcHandle*>(malloc(sizeof(ConselLrcHandle)));
  if (!h) {
    xobj_debug_linux_tryerr("consel_lrc_open:no more memory!\n");
    return nullptr;
  }
  clear(h);
  return h;
}

int consel_lrc_play(ConselLrcHandle* h, const char16_t* path) {
  if (!h) {
    xobj_debug_linux_tryerr("consel_lrc_play:invalid handle!\n");
    return 2;
  }
  consel_fclose(h->file);
  clear(h);
  h->file = consel_fopen(path, CONSEL_FILE_READ, CONSEL_OPEN_EXISTING);
  if (!h->file) {
    xobj_debug_linux_tryerr("consel_lrc_play:fopen pathname error!\n");
    return 1;
  }
  format_lrc(h);
  return 0;
}

void consel_lrc_close(ConselLrcHandle* h) {
  if (!h) {
    xobj_debug_linux_tryerr("consel_lrc_close:invalide handle h!\n");
    return;
  }
  consel_fclose(h->file);
  free(h);
}

int consel_lrc_getnodecount(const ConselLrcHandle* h) {
  if (!h) {
    xobj_debug_linux_tryerr("consel_lrc_getnodecount:invalid handle!\n");
    return 0;
  }
  return h->count;
}

int consel_lrc_loadlrcnode(ConselLrcHandle* h, int32_t ms, ConselLrcNode* node) {
  if (!h) return 0;
  int i = due(h, ms);
  if (i < 0) return 0;
  load(h, i, node);
  return i;
}

int consel_lrc_loadlrcnodeex(ConselLrcHandle* h, int index, ConselLrcNode* node) {
  if (!h || index < 0 || index >= h->count) return 2;
  load(h, index, node);
  return 0;
}

int consel_lrc_getnodetime(const ConselLrcHandle* h, int index, int32_t* start, int32_t* end) {
  if (!h) {
    xobj_debug_linux_tryerr("consel_lrc_getnodetime:invalid handle!\n");
    return -1;
  }
  if (index < 0 || index >= h->count) {
    xobj_debug_linux_trylog("consel_lrc_getnodetime:invalid index!\n");
    return -1;
  }
  if (start) *start = h->time[index];
  if (end) *end = h->time[index + 1];
  return index;
}

int consel_lrc_LoadLrcOneTimer(const ConselLrcHandle* h, int32_t ms) { return h ? due(h, ms) : -1; }

void consel_lrc_checkprevnode(ConselLrcHandle* h, int index) {
  if (!h || index < 0 || index >= h->count) return;
  for (int j = index - 1; j >= 0 && h->text_len[j] == 0; --j) {
    h->text_pos[j] = h->text_pos[index];
    h->text_len[j] = h->text_len[index];
  }
}
