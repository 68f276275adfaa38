/*
 * Points sound output at a test card that records to a file, and turns that recording into
 * segments a test can compare. The choices travel through environment variables, so programs
 * started afterwards inherit them. A test calls sound_record_begin before it plays and passes the
 * returned path to sound_record_read afterwards.
 */
#include "sound_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "sound/sound.h"

namespace {

// Tests never play on the host's speakers: the test card unless a test says otherwise.
__attribute__((constructor)) void sound_fixture_default_card() { setenv(SOUND_CARD_ENV, "test", 0); }

std::string root_file(const char* rel) { return std::string(board_root()) + "/" + rel; }

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

}  // namespace

std::string sound_record_begin() {
  std::string path = root_file("board/sound.rec");
  // Opening for writing empties the file, so chunks of an earlier recording don't mix with the new
  // ones.
  FILE* f = fopen(path.c_str(), "wb");
  if (f) fclose(f);
  setenv(SOUND_CARD_ENV, "test", 1);
  setenv(SOUND_RECORD_ENV, path.c_str(), 1);
  return path;
}

std::vector<sound_segment> sound_record_read(const std::string& path) {
  std::vector<sound_segment> segments;
  std::vector<uint8_t> all = read_file(path);
  size_t pos = 0;
  uint32_t last_setup = 0;
  while (pos + sizeof(sound_chunk) <= all.size()) {
    sound_chunk h;
    memcpy(&h, all.data() + pos, sizeof h);
    pos += sizeof h;
    // A wrong magic or a chunk whose data is cut short ends the reading; the segments built so far
    // are still returned.
    if (memcmp(h.magic, SOUND_CHUNK_MAGIC, 4) != 0 || pos + h.bytes > all.size()) break;
    // strnlen stops at the field's size, because a name that fills the field has no ending NUL.
    std::string device(h.device, strnlen(h.device, sizeof h.device));
    // Chunks are joined while the setup number and the device stay the same, so two setups of one
    // device give two segments even with equal formats.
    if (segments.empty() || h.setup != last_setup || segments.back().device != device) {
      segments.push_back(sound_segment{device, h.format, h.rate, h.channels, {}, int64_t(h.end_ns), 0, 0});
      last_setup = h.setup;
    }
    sound_segment& s = segments.back();
    s.data.insert(s.data.end(), all.begin() + long(pos), all.begin() + long(pos + h.bytes));
    s.last_end_ns = int64_t(h.end_ns);
    ++s.chunks;
    pos += h.bytes;
  }
  return segments;
}

void sound_knob(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

long sound_mixer_value(unsigned numid, unsigned channel) {
  FILE* f = fopen(root_file(SOUND_MIXER_FILE).c_str(), "r");
  if (!f) return -1;
  long result = -1;
  char line[8192];
  while (fgets(line, sizeof line, f)) {
    char* p = line;
    char* next = nullptr;
    // A line holds the control's number and then its channel values: with "7 30 40", numid 7 and
    // channel 1 give 40. The second test skips lines that don't begin with a number, which strtoul
    // would read as 0.
    if (strtoul(p, &next, 10) != numid || next == p) continue;
    p = next;
    for (unsigned i = 0;; ++i, p = next) {
      long v = strtol(p, &next, 10);
      // No further number means the end of the line; a channel beyond the last value leaves result
      // as it was, -1 at the start.
      if (next == p) break;
      if (i == channel) result = v;
    }
  }
  fclose(f);
  return result;
}
