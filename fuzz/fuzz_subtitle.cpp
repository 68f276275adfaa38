// Subtitle files: the first byte picks the extension, the rest is the file next to the video;
// the player finds and loads it, then follows it over the times of its own entries.
#include <unistd.h>

#include "fuzz_support.h"
#include "video_subtitle.h"

namespace {

constexpr const char* conSubtitleFiles[] = {"/nand2/fuzz.srt", "/nand2/fuzz.ssa", "/nand2/fuzz.sub",
                                            "/nand2/fuzz.txt", "/nand2/fuzz.smi"};
constexpr int conFollowedEntries = 64;

void follow(uint32_t ms) {
  char16_t* text = nullptr;
  int32_t length = 0;
  SubtitleTimer(ms, &text, &length);
  SubtitleGetCurrentLines(ms, &text, &length);
}

}  // namespace

int fuzz_subtitle(const uint8_t* data, size_t size) {
  fuzz_root_ensure();
  if (size < 1) return 0;
  for (const char* f : conSubtitleFiles) unlink(f);
  if (!fuzz_put_file(conSubtitleFiles[data[0] % 5], data + 1, size - 1)) return 0;
  SubtitleInit();
  if (SubtittleSetVideoFileName(u"D:\\fuzz.avi")) {
    int n = 0;
    for (SubtitleEntry* e = g_SubtitleClass.head.first; e && e != subtitle_list_end(&g_SubtitleClass) &&
                                                        n < conFollowedEntries;
         e = e->next, ++n) {
      follow(e->start);
      follow(e->end);
    }
    SubtitleSeek(0);
    follow(0);
    SubtitleSeek(0xFFFFFFFFu);
    follow(0xFFFFFFFFu);
  }
  SubtitleDeinit();
  return 0;
}
