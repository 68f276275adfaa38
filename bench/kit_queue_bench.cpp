// Two hours of a Matroska file with a subtitle track nobody reads, read through the kit as the
// player reads it (video and audio in step, the subtitle stream selected and never taken): the
// process's max RSS early and at the end, with and without the subtitle track selected, and
// the subtitle queue's packets and drops (the queue's cap at work). The argument is a file path
// or a sample's name (long_2h_subtitles.mkv by default).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "cdk/kit/cdk_kit.h"
#include "cdk/kit/kit_lavf.h"
#include "cdk_test_service.h"
#include "media_fixture.h"

namespace {

long max_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct run_t {
  long rss_early_kb = 0, rss_end_kb = 0;
  long video = 0, audio = 0;
  size_t subtitle_queued = 0;
  uint64_t subtitle_dropped = 0;
  double seconds = 0;
  bool ok = false;
};

// Video and audio taken in step by time, as the two decoders take them.
run_t read_all(const std::string& path, bool subtitles) {
  run_t r;
  cdk_service_table_t table = cdk_test_service_table();
  kit_funcs_t funcs{};
  kit_funcs_from_table(&funcs, &table);
  kit_lavf_config_t config{"matroska", KIT_STAMPS_PTS, 0x80000, 0, subtitles};
  kit_lavf_t* k = nullptr;
  if (kit_lavf_open(&k, &funcs, path.c_str(), &config) < 0 || !k) return r;
  auto start = std::chrono::steady_clock::now();
  kit_frame_out_t out{};
  int32_t video_at = 0, audio_at = 0;
  bool video_end = false, audio_end = false;
  while (!video_end || !audio_end) {
    bool take_video = !video_end && (audio_end || video_at <= audio_at);
    if (kit_lavf_read(k, take_video ? 1 : 2, &out) < 0) {
      (take_video ? video_end : audio_end) = true;
      continue;
    }
    (take_video ? video_at : audio_at) = out.timestamp;
    ++(take_video ? r.video : r.audio);
    if (!r.rss_early_kb && video_at >= 60000) r.rss_early_kb = max_rss_kb();
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.rss_end_kb = max_rss_kb();
  r.subtitle_queued = kit_lavf_queued(k, 4);
  r.subtitle_dropped = kit_lavf_dropped(k, 4);
  r.ok = true;
  kit_lavf_close(k);
  return r;
}

void print(const char* what, const run_t& r) {
  printf("%-22s %8ld %8ld %7ld %7ld %9zu %9llu %7.1f\n", what, r.rss_early_kb, r.rss_end_kb, r.video, r.audio,
         r.subtitle_queued, (unsigned long long)r.subtitle_dropped, r.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argc > 1 ? argv[1] : "long_2h_subtitles.mkv";
  std::string path = name.find('/') != std::string::npos ? name : soc_test_media(name.c_str());
  if (path.empty()) {
    fprintf(stderr, "no sample %s\n", name.c_str());
    return 1;
  }
  printf("%s\n", path.c_str());
  printf("%-22s %8s %8s %7s %7s %9s %9s %7s\n", "run", "rss@1min", "rss@end", "video", "audio", "sub-queue", "sub-drops",
         "seconds");
  // Without the subtitle track first: max RSS only grows, so the second run shows what the
  // selected track adds on top.
  run_t plain = read_all(path, false);
  run_t with = read_all(path, true);
  if (!plain.ok || !with.ok) {
    fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  print("subtitles not selected", plain);
  print("subtitles selected", with);
  printf("queue cap: %zu packets, %zu bytes per stream\n", KIT_LAVF_QUEUE_PACKETS, KIT_LAVF_QUEUE_BYTES);
  return 0;
}
