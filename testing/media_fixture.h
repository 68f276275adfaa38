// Sample media for tests and benchmarks, made on this machine by the ffmpeg command-line tool
// from its lavfi test sources (nothing downloaded). Each file is made once and shared by every
// test process of the build (written under a temporary name, then renamed).
#pragma once

#include <string>

struct soc_media_recipe_t {
  const char* name;    // file name, also the key tests ask for
  const char* args;    // ffmpeg arguments between the inputs and the output, blank-separated
  const char* inputs;  // ffmpeg input arguments, blank-separated
  bool to_pipe;        // written to a pipe (the muxer then writes no index)
};

// Every sample the fixture knows.
const soc_media_recipe_t* soc_media_recipes(int* count);
// Host path of the named sample, made when missing; "" when it cannot be made.
std::string soc_test_media(const char* name);
// The folder the samples live in.
std::string soc_test_media_dir();
