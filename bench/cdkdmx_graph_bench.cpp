// CPU time of playing the audio of a 5-minute video file (MP3 track) through demuxer, audio
// decoder and ALSA sink with the media clock, on the test card without pacing, against
// libavformat and libavcodec reading and decoding the same track directly in one thread (the
// graph reads the file too). The device has one processor core, so the target (at most 1.2
// times) holds on one core; the figure with the threads spread over every core of the host,
// where each hand-over between threads wakes another core, is printed beside it. Each side runs
// three times and its best run counts: one run's CPU time varies with the machine's load.
// Runs in a fresh device root of its own.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bench_av_direct.h"
#include "board/board.h"
#include "bench_root.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk/cdk_service.h"
#include "cdk_test_service.h"
#include "media_fixture.h"
#include "omx_cdkdmx_graph.h"
#include "soc_log.h"
#include "sound/sound.h"

namespace {

// The audio packets of the file, read before the clock starts.
bool read_packets(const std::string& path, std::vector<AVPacket*>* packets, AVCodecParameters** par) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(fmt, nullptr);
  const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (ai >= 0) {
    *par = avcodec_parameters_alloc();
    avcodec_parameters_copy(*par, fmt->streams[ai]->codecpar);
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == ai) packets->push_back(av_packet_clone(pkt));
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
  }
  avformat_close_input(&fmt);
  return !packets->empty();
}

// libavcodec alone over the packets read beforehand.
long long direct_decode(const std::vector<AVPacket*>& packets, const AVCodecParameters* par) {
  AVCodecContext* ctx = bench_open_decoder(par);
  AVFrame* f = av_frame_alloc();
  long long samples = 0;
  for (AVPacket* p : packets) samples += bench_decode_packet(ctx, f, p);
  samples += bench_decode_packet(ctx, f, nullptr);
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  return samples;
}

struct figures {
  double decode_s = 1e9, direct_s = 1e9, graph_s = 1e9;
  std::map<std::string, long long> threads;  // of the graph's best run
  long long decoded = 0, direct = 0;
  bool played = true;
};

void print(const figures& f, const char* where, bool target) {
  std::printf("%s:\n", where);
  std::printf("  libavcodec decoding alone:        %lld samples, %.3f s CPU\n", f.decoded, f.decode_s);
  bench_print_run("graph", f.direct, f.direct_s, f.played, f.graph_s, f.threads, target);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : soc_test_media("bench_mp3_5min.mkv");
  std::vector<AVPacket*> packets;
  AVCodecParameters* par = nullptr;
  if (path.empty() || !read_packets(path, &packets, &par)) {
    std::fprintf(stderr, "no sample file\n");
    return 1;
  }
  BenchRoot root("/tmp/dmx_bench.XXXXXX");
  if (!root.ok()) {
    std::fprintf(stderr, "no device root\n");
    return 1;
  }
  setenv(SOUND_CARD_ENV, "test", 1);
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  cdk_service_table_t table = cdk_device_service_table();
  cdk_test_register(&table);

  const int container = get_input_container_type(path.c_str());
  cdmx_func_t front = SOC_CDK_GetDMXFunc(container);
  cdmx_info_t info{};
  // Best of three runs of each side; the graph's threads take the calling thread's cores.
  auto measure = [&](figures* f) {
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; run++) {
      double t = bench_cpu_seconds();
      f->decoded = direct_decode(packets, par);
      f->decode_s = std::min(f->decode_s, bench_cpu_seconds() - t);
      f->direct_s = std::min(f->direct_s, bench_direct_play(path, &f->direct));

      // The engine's open of the file, then the play; the components' lines go to /dev/null.
      if (!front || front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table) < 0 ||
          front(CDMX_GET_INFO, 0, nullptr, &info) < 0)
        return false;
      {
        soc_log_scope quiet(soc_log_level::off);
        // As for the direct side, the set-up (components, tunnels, buffers, the card's opening)
        // is left out: the time runs from Executing to the sink's end of stream.
        dmx_audio_graph g;
        bool ok = g.start(info, container);
        t = bench_cpu_seconds();
        const auto before = bench_thread_cpu();
        ok = ok && g.wait_end(600000);
        const double used = bench_cpu_seconds() - t;
        if (used < f->graph_s) {
          f->graph_s = used;
          f->threads = bench_thread_cpu_since(before);
        }
        f->played = g.stop() && ok && f->played;
      }
      front(CDMX_CLOSE, 0, nullptr, nullptr);
    }
    return true;
  };

  cpu_set_t all;
  figures single, spread;
  bool opened = bench_hold_to_one_core(&all) && measure(&single);
  opened = opened && sched_setaffinity(0, sizeof all, &all) == 0 && measure(&spread);
  if (!opened) {
    std::fprintf(stderr, "the container front cannot open %s\n", path.c_str());
    return 1;
  }

  std::printf("file: %s (%zu audio packets, %.0f s), best of 3 runs\n", path.c_str(), packets.size(),
              info.duration_ms / 1000.0);
  print(single, "on one core, as on the device", true);
  print(spread, "threads spread over every core of this host", false);
  for (AVPacket* p : packets) av_packet_free(&p);
  avcodec_parameters_free(&par);
  return single.played && spread.played ? 0 : 2;
}
