// What the audio benchmarks compare against and how they count: libavformat and libavcodec
// reading and decoding a file's audio in one thread, the process's CPU time and the CPU time
// of each named thread.
#pragma once

#include <map>
#include <string>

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
