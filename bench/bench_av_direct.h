// What the audio benchmarks compare against and how they count: libavformat and libavcodec
// reading and decoding a file's audio in one thread, the process's CPU time and the CPU time
// of each named thread.
#pragma once

#include <sched.h>

#include <map>
#include <string>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

// CPU seconds of the process so far.
double bench_cpu_seconds();
// libavformat reading the file and libavcodec decoding its audio track, as a plain player
// would; the file is opened before the clock starts. The CPU seconds, -1 when it cannot open;
// *samples the samples decoded.
double bench_direct_play(const std::string& path, long long* samples);
// CPU nanoseconds of each named thread of this process (buffer threads carry their component's name).
std::map<std::string, long long> bench_thread_cpu();
// The threads' CPU between two readings.
std::map<std::string, long long> bench_thread_cpu_since(const std::map<std::string, long long>& before);

// One packet (none: the drain) through the decoder; the samples it gave.
long long bench_decode_packet(AVCodecContext* ctx, AVFrame* f, const AVPacket* p);
// A one-thread decoder for the stream's parameters.
AVCodecContext* bench_open_decoder(const AVCodecParameters* par);
// The direct side's line, the run through `what` ("graph", "engine") with the threads that
// used a millisecond or more, and the ratio, with the device's target (at most 1.2) when asked.
void bench_print_run(const char* what, long long direct_samples, double direct_s, bool played, double run_s,
                     const std::map<std::string, long long>& threads, bool target);

// Holds this thread to the core it runs on; *all gets the set it had (to spread again).
bool bench_hold_to_one_core(cpu_set_t* all);
