// Reads every frame of a one-minute 720p file through the container front and through
// libavformat directly, and prints both times and their ratio (target: at most 1.2).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "cdk_core.h"
#include "cdk_detect.h"
#include "cdmx_front.h"
#include "media_fixture.h"
#include "soc_file.h"
#include "soc_mem.h"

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
  cdmx_input_t in = {nullptr, 0, CDMX_TYPE_ANY, {0, 0}};
  cdmx_output_t out = {};
  while (front(CDMX_GETSTREAM, 0, &in, &out) == 0) {
    ++r.frames;
    r.bytes += out.length;
  }
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  r.seconds = seconds_since(t);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : soc_test_media("bench_720p.mp4");
  if (path.empty()) {
    std::fprintf(stderr, "no sample file\n");
    return 1;
  }
  cdk_service_table_t table = {};
  table.malloc = SOC_malloc;
  table.nc_malloc = SOC_malloc;
  table.free = SOC_free;
  table.nc_free = SOC_free;
  table.memcpy = std::memcpy;
  table.memset = std::memset;
  table.realloc = SOC_realloc;
  table.memmove = std::memmove;
  table.calloc = SOC_calloc;
  table.fopen = SOC_fopen;
  table.fread = SOC_fread;
  table.fseek = SOC_fseek;
  table.ftell = SOC_ftell;
  table.fwrite = SOC_fwrite;
  table.fclose = SOC_fclose;
  table.feof = SOC_feof;
  table.fflush = SOC_fflush;
  table.fseek64 = SOC_fseeko;
  table.ftell64 = SOC_ftello;
  void* handle = nullptr;
  SOC_CDK_PROC(CDK_COMMAND_CREATE, &handle, nullptr);
  cdk_set_service_arg_t arg = {3, &table, 1, 1, 1, 0, 1, 1};
  SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &handle, &arg);

  // Quiet the front's per-open lines; keep the best of several runs of each (warm cache).
  FILE* saved = stdout;
  run_t best_direct = {1e9, 0, 0}, best_front = {1e9, 0, 0};
  for (int i = 0; i < 5; ++i) {
    run_t d = direct_read(path);
    stdout = std::fopen("/dev/null", "w");
    run_t f = front_read(path, &table);
    std::fclose(stdout);
    stdout = saved;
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
  return best_front.frames == best_direct.frames ? 0 : 2;
}
