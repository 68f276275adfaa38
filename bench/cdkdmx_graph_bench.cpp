// CPU time of playing the audio of a 5-minute video file (MP3 track) through demuxer, audio
// decoder and ALSA sink with the media clock, on the test card without pacing, against
// libavcodec decoding the same packets directly. Prints both and their ratio (target: at most
// 1.2). Runs in a fresh device root of its own.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "board/board.h"
#include "cdk_core.h"
#include "cdk_detect.h"
#include "media_fixture.h"
#include "omx_cdkdmx_graph.h"
#include "sound/sound.h"

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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

long long direct_decode(const std::vector<AVPacket*>& packets, const AVCodecParameters* par) {
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, par);
  ctx->thread_count = 1;
  avcodec_open2(ctx, codec, nullptr);
  AVFrame* f = av_frame_alloc();
  long long samples = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, f) == 0) {
      samples += f->nb_samples;
      av_frame_unref(f);
    }
  };
  for (AVPacket* p : packets) {
    avcodec_send_packet(ctx, p);
    drain();
  }
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  return samples;
}

cdk_service_table_t service_table() {
  cdk_service_table_t t = {};
  t.malloc = std::malloc;
  t.nc_malloc = std::malloc;
  t.free = std::free;
  t.nc_free = std::free;
  t.memcpy = std::memcpy;
  t.memset = std::memset;
  t.realloc = std::realloc;
  t.memmove = std::memmove;
  t.calloc = std::calloc;
  t.fopen = std::fopen;
  t.fread = std::fread;
  t.fseek = std::fseek;
  t.ftell = std::ftell;
  t.fwrite = std::fwrite;
  t.fclose = std::fclose;
  t.feof = std::feof;
  t.fflush = std::fflush;
  t.fseek64 = fseeko;
  t.ftell64 = ftello;
  return t;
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
  char dir[] = "/tmp/dmx_bench.XXXXXX";
  if (!mkdtemp(dir) || board_root_create(dir) != 0) {
    std::fprintf(stderr, "no device root\n");
    return 1;
  }
  setenv(SOUND_CARD_ENV, "test", 1);
  setenv(SOUND_NO_PACE_ENV, "1", 1);
  cdk_service_table_t table = service_table();
  void* handle = nullptr;
  SOC_CDK_PROC(CDK_COMMAND_CREATE, &handle, nullptr);
  cdk_set_service_arg_t arg = {3, &table, 1, 1, 1, 0, 1, 1};
  SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &handle, &arg);

  double t = cpu_seconds();
  const long long direct = direct_decode(packets, par);
  const double direct_s = cpu_seconds() - t;

  // The engine's open of the file, then the play; the components' lines go to /dev/null.
  const int container = get_input_container_type(path.c_str());
  cdmx_func_t front = SOC_CDK_GetDMXFunc(container);
  cdmx_info_t info{};
  if (!front || front(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table) < 0 ||
      front(CDMX_GET_INFO, 0, nullptr, &info) < 0) {
    std::fprintf(stderr, "the container front cannot open %s\n", path.c_str());
    return 1;
  }
  FILE* saved = stdout;
  stdout = std::fopen("/dev/null", "w");
  bool played;
  double graph_s;
  {
    t = cpu_seconds();
    dmx_audio_graph g;
    played = g.start(info, container) && g.wait_end(600000);
    graph_s = cpu_seconds() - t;
    played = g.stop() && played;
  }
  front(CDMX_CLOSE, 0, nullptr, nullptr);
  std::fclose(stdout);
  stdout = saved;

  std::printf("file: %s (%zu audio packets, %.0f s)\n", path.c_str(), packets.size(), info.duration_ms / 1000.0);
  std::printf("libavcodec direct:   %lld samples, %.3f s CPU\n", direct, direct_s);
  std::printf("through the graph:   %s, %.3f s CPU\n", played ? "played to the end" : "FAILED", graph_s);
  const double ratio = graph_s / direct_s;
  std::printf("ratio graph/direct: %.3f (target <= 1.2) %s\n", ratio, ratio <= 1.2 ? "ok" : "OVER");
  for (AVPacket* p : packets) av_packet_free(&p);
  avcodec_parameters_free(&par);
  return played ? 0 : 2;
}
