/*
 * Decodes a file's audio with plain libavcodec as a baseline, and measures CPU time for the whole
 * process and per thread name. bench_direct_play feeds the packets of one audio stream to a
 * decoder and returns the CPU spent in that loop. For the other side, a caller takes
 * bench_thread_cpu before a run, passes it to bench_thread_cpu_since afterwards, and gives both
 * sides' figures to bench_print_run. No state is kept between calls.
 */
#include "bench_av_direct.h"

#include <algorithm>
#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

long long bench_decode_packet(AVCodecContext* ctx, AVFrame* f, const AVPacket* p) {
  long long samples = 0;
  avcodec_send_packet(ctx, p);
  // One packet may give no frame or several, so frames are taken until the decoder wants more
  // input or, after a null packet, has ended.
  while (avcodec_receive_frame(ctx, f) == 0) {
    samples += f->nb_samples;
    av_frame_unref(f);
  }
  return samples;
}

AVCodecContext* bench_open_decoder(const AVCodecParameters* par) {
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, par);
  // Must be set before avcodec_open2, which sets up the decoder's threading.
  ctx->thread_count = 1;
  avcodec_open2(ctx, codec, nullptr);
  return ctx;
}

void bench_print_run(const char* what, long long direct_samples, double direct_s, bool played, double run_s,
                     const std::map<std::string, long long>& threads, bool target) {
  std::printf("  libavformat + libavcodec direct:  %lld samples, %.3f s CPU\n", direct_samples, direct_s);
  const std::string label = std::string(what) + ":";
  std::printf("  through the %-22s%s, %.3f s CPU\n", label.c_str(), played ? "played to the end" : "FAILED", run_s);
  for (const auto& [name, ns] : threads)
    if (ns >= 1000000) std::printf("    %-16s %.3f s\n", name.c_str(), ns / 1e9);
  // 0.55 s against 0.50 s gives 1.100 and "ok"; 0.65 s gives 1.300 and "OVER".
  const double ratio = run_s / direct_s;
  std::printf("  ratio %s/direct: %.3f", what, ratio);
  if (target) std::printf(" (target <= 1.2) %s", ratio <= 1.2 ? "ok" : "OVER");
  std::printf("\n");
}

double bench_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double bench_direct_play(const std::string& path, long long* samples) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(fmt, nullptr);
  const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (ai < 0) {
    avformat_close_input(&fmt);
    return -1;
  }
  AVCodecContext* ctx = bench_open_decoder(fmt->streams[ai]->codecpar);
  AVFrame* f = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  const double t = bench_cpu_seconds();
  *samples = 0;
  while (av_read_frame(fmt, pkt) >= 0) {
    // Packets of other streams still cost their reading, but are not decoded.
    if (pkt->stream_index == ai) *samples += bench_decode_packet(ctx, f, pkt);
    av_packet_unref(pkt);
  }
  *samples += bench_decode_packet(ctx, f, nullptr);
  const double used = bench_cpu_seconds() - t;
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return used;
}

std::map<std::string, long long> bench_thread_cpu() {
  std::map<std::string, long long> used;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return used;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(task + "/comm"), stat(task + "/schedstat");
    std::string name;
    long long ns = 0;
    // A thread can end after it was listed; its files then fail to read and it is skipped. Threads
    // sharing a name are summed.
    if (std::getline(comm, name) && (stat >> ns)) used[name] += ns;
  }
  closedir(dir);
  return used;
}

std::map<std::string, long long> bench_thread_cpu_since(const std::map<std::string, long long>& before) {
  std::map<std::string, long long> now = bench_thread_cpu();
  // A name not in the earlier reading keeps its full count: 12 ms now against 5 ms before gives 7
  // ms, against nothing 12 ms.
  for (auto& [name, ns] : now)
    if (auto b = before.find(name); b != before.end()) ns -= b->second;
  return now;
}

bool bench_hold_to_one_core(cpu_set_t* all) {
  sched_getaffinity(0, sizeof *all, all);
  cpu_set_t one;
  CPU_ZERO(&one);
  // sched_getcpu gives -1 on failure, which becomes core 0. Threads started later inherit this
  // one-core set.
  CPU_SET(std::max(0, sched_getcpu()), &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}
