// Makes every sample of the media fixture (run by the test set-up before the tests).
#include <cstdio>
#include <cstring>

#include "media_fixture.h"

int main() {
  int n = 0, failed = 0;
  const soc_media_recipe_t* r = soc_media_recipes(&n);
  for (int i = 0; i < n; ++i)
    if (std::strncmp(r[i].name, "bench_", 6) == 0)
      continue;  // the benchmark makes its own large file
    else if (soc_test_media(r[i].name).empty()) ++failed;
  std::printf("%d samples in %s, %d failed\n", n, soc_test_media_dir().c_str(), failed);
  return failed ? 1 : 0;
}
