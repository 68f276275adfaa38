// Every input of the fuzz corpus through its reader, as the fuzzer ran it: an input that once
// crashed a reader stays in the corpus and must pass here (the sanitizer builds report what the
// default build cannot see).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

std::vector<std::string> corpus_files(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    uint8_t chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
  }
  return bytes;
}

class FuzzReplay : public ::testing::TestWithParam<size_t> {};

TEST_P(FuzzReplay, EveryCorpusInputPassesItsReader) {
  const fuzz_target& t = conFuzzTargets[GetParam()];
  std::vector<std::string> files = corpus_files(std::string(SOC_FUZZ_CORPUS) + "/" + t.name);
  ASSERT_FALSE(files.empty()) << "no corpus for " << t.name;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::vector<uint8_t> bytes = file_bytes(f);
    EXPECT_EQ(t.one(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::Range<size_t>(0, conFuzzTargetCount),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(conFuzzTargets[i.param].name); });

}  // namespace
