// Reads every frame of a one-minute 720p file through the container front and through
// libavformat directly, and prints both times and their ratio (target: at most 1.2), then the
// time of a seek with the frame after it. The argument is a file path or a sample's name
// (bench_720p.mp4 by default; bench_720p.ts is a transport stream without an index, read with
// its video and audio interleaved by time as a player reads it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdk_service.h"
#include "cdk_test_service.h"
#include "cdk/cdmx_front.h"
#include "media_fixture.h"
#include "soc_log.h"
#include "sys/soc_file.h"
#include "sys/soc_mem.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

struct run_t {
  double seconds;
  long frames;
  long long bytes;
};

run_t direct_read(const std::string& path) {
  AVFormatContext* ctx = nullptr;
  run_t r = {0, 0, 0};
  auto t = clock_type::now();
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return r;
  avformat_find_stream_info(ctx, nullptr);
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(ctx, pkt) >= 0) {
    ++r.frames;
    r.bytes += pkt->size;
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  r.seconds = seconds_since(t);
  return r;
}

run_t front_read(const std::string& path, cdk_service_table_t* table) {
  run_t r = {0, 0, 0};
  auto t = clock_type::now();
  cdmx_func_t front = SOC_CDK_GetDMXFunc(get_input_container_type(path.c_str()));
  if (!front || front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), table) < 0) return r;
  cdmx_info_t info;
  std::memset(&info, 0, sizeof info);
  front(CDMX_GET_INFO, 0, nullptr, &info);
  // Frames of any type in file order; the transport-stream front keeps to one type per call,
  // so there the reads go as a player's demuxer asks: the stream that is behind in time next,
  // until both have ended.
  static uint8_t buffer[1 << 21];  // the program-stream and ASF fronts write frames into it
  bool by_type = get_input_container_type(path.c_str()) == CONTAINER_TYPE_TS;
  if (!by_type) {
    cdmx_input_t in = {buffer, sizeof buffer, CDMX_TYPE_ANY, {0, 0}};
    cdmx_output_t out = {};
    while (front(CDMX_GETSTREAM, 0, &in, &out) == 0) {
      ++r.frames;
      r.bytes += out.length;
    }
  } else {
    bool ended[2] = {!info.video_fourcc, info.audio_tag == 0};
    int64_t at[2] = {0, 0};
    while (!ended[0] || !ended[1]) {
      int k = ended[0] ? 1 : ended[1] ? 0 : at[1] < at[0] ? 1 : 0;
      cdmx_input_t in = {buffer, sizeof buffer, k == 0 ? CDMX_TYPE_VIDEO : CDMX_TYPE_AUDIO, {0, 0}};
      cdmx_output_t out = {};
      if (front(CDMX_GETSTREAM, 0, &in, &out) != 0) {
        ended[k] = true;
        continue;
      }
      at[k] = out.timestamp;
      ++r.frames;
      r.bytes += out.length;
    }
  }
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  r.seconds = seconds_since(t);
  return r;
}

// Seeks to targets spread over the file and reads the video frame each lands on: ms per seek.
double front_seeks(const std::string& path, cdk_service_table_t* table, int* landed) {
  cdmx_func_t front = SOC_CDK_GetDMXFunc(get_input_container_type(path.c_str()));
  *landed = 0;
  if (!front || front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), table) < 0) return 0;
  cdmx_info_t info;
  std::memset(&info, 0, sizeof info);
  front(CDMX_GET_INFO, 0, nullptr, &info);
  static uint8_t buffer[1 << 21];
  constexpr int SEEKS = 20;
  auto t = clock_type::now();
  for (int i = 0; i < SEEKS; ++i) {
    cdmx_seek_t s = {static_cast<int32_t>(static_cast<int64_t>(info.duration_ms) * ((i * 7) % SEEKS) / SEEKS), 1};
    cdmx_input_t in = {buffer, sizeof buffer, info.video_fourcc ? CDMX_TYPE_VIDEO : CDMX_TYPE_AUDIO, {0, 0}};
    cdmx_output_t out = {};
    if (front(CDMX_SEEK, 0, &s, nullptr) == 0 && front(CDMX_GETSTREAM, 0, &in, &out) == 0 &&
        out.timestamp <= s.time_ms + 40)
      ++*landed;
  }
  double ms = seconds_since(t) * 1000 / SEEKS;
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "bench_720p.mp4";
  std::string path = std::strchr(name, '/') ? name : soc_test_media(name);
  if (path.empty()) {
    std::fprintf(stderr, "no sample file\n");
    return 1;
  }
  cdk_service_table_t table = cdk_device_service_table();
  cdk_test_register(&table);

  // Quiet the front's per-open lines; keep the best of several runs of each (warm cache).
  run_t best_direct = {1e9, 0, 0}, best_front = {1e9, 0, 0};
  for (int i = 0; i < 5; ++i) {
    run_t d = direct_read(path);
    run_t f = [&] {
      soc_log_scope quiet(soc_log_level::off);
      return front_read(path, &table);
    }();
    if (d.seconds < best_direct.seconds) best_direct = d;
    if (f.seconds < best_front.seconds) best_front = f;
  }
  std::printf("file: %s\n", path.c_str());
  std::printf("libavformat direct: %ld frames, %lld bytes, %.1f ms\n", best_direct.frames, best_direct.bytes,
              best_direct.seconds * 1000);
  std::printf("container front:    %ld frames, %lld bytes, %.1f ms\n", best_front.frames, best_front.bytes,
              best_front.seconds * 1000);
  double ratio = best_front.seconds / best_direct.seconds;
  std::printf("ratio front/direct: %.2f (target <= 1.20) %s\n", ratio, ratio <= 1.2 ? "ok" : "OVER");
  int landed = 0;
  double seek_ms = [&] {
    soc_log_scope quiet(soc_log_level::off);
    return front_seeks(path, &table, &landed);
  }();
  std::printf("seek and first frame: %.1f ms each, %d of 20 at or before the target\n", seek_ms, landed);
  return best_front.frames == best_direct.frames ? 0 : 2;
}
