// Finding the subtitle file next to the video: same base name, one of five extensions, the
// first such file in the folder's own order.
#include <cstdio>

#include "video_subtitle.h"
#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_string.h"

namespace {

constexpr int conPathUnits = 780;  // folder + name, as the loader's path

using SubtitleParser = int (*)(SubtitleClass*);
struct SubtitleKind {
  const char16_t* spec;
  SubtitleParser parse;
};
constexpr SubtitleKind conSubtitleKinds[] = {
    {u"*.srt", SubtitleSRT_Init}, {u"*.ssa", SubtitleSSA_Init}, {u"*.sub", SubtitleSUB_Init},
    {u"*.txt", SubtitleTXT_Init}, {u"*.smi", SubtitleSMI_Init},
};

// name is "base." followed by an extension, or by a tag and a three-character extension
// ("base.eng.srt"); base is compared without regard to case.
bool is_candidate(const char16_t* name, const char16_t* base, int n, const char16_t* video) {
  int len = lstrlenW(name);
  if (len <= n || name[n] != u'.' || lstrcmpin(name, base, n) != 0 || lstrcmpiW(name, video) == 0) return false;
  if (len <= n + 4) return true;
  int dots = 0, last_dot = -1;
  for (int i = n + 1; i < len; ++i)
    if (name[i] == u'.') {
      ++dots;
      last_dot = i;
    }
  return dots == 1 && len - last_dot - 1 == 3;
}

const SubtitleKind* kind_of(const char16_t* name) {
  for (const SubtitleKind& k : conSubtitleKinds)
    if (PathMatchSpecExW(name, k.spec, PMSF_NORMAL) == S_OK) return &k;
  return nullptr;
}

}  // namespace

int SubtittleSetVideoFileName(const char16_t* videoPath) {
  SubtitleClass* store = &g_SubtitleClass;
  store->loaded = 0;
  if (!videoPath) return 0;
  const char16_t* video = PathFindFileNameW(videoPath);
  int folder_len = (int)(video - videoPath);
  int n = lstrlenW(video);
  for (int i = n - 1; i >= 0; --i)
    if (video[i] == u'.') {
      n = i;
      break;
    }
  char16_t path[conPathUnits];
  if (folder_len + 4 > conPathUnits - 1) return 0;
  lstrcpynW(path, videoPath, folder_len + 1);
  lstrcpyW(path + folder_len, u"*.*");

  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(path, &found);
  if (!find || find == INVALID_HANDLE_VALUE) {
    printf("%s(%d) : error : FindFirstFile \n", __func__, __LINE__);
    return 0;
  }
  const SubtitleKind* kind = nullptr;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
    if (is_candidate(found.cFileName, video, n, video) && (kind = kind_of(found.cFileName))) break;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  if (!kind) return 0;

  // The subtitle's path is bounded like every path of the loader.
  if (folder_len + lstrlenW(found.cFileName) > conPathUnits - 1) return 0;
  lstrcpyW(path + folder_len, found.cFileName);
  if (!SubtitleLoad(path) || !kind->parse(store)) return 0;
  store->lastShown = nullptr;
  store->current = nullptr;
  store->loaded = 1;
  store->paintState = SUBTITLE_PAINT_SEEK;
  SubtitleSeek(0);
  return 1;
}
