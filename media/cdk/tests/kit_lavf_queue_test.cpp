// The kit's read-ahead queues: a long file read by one stream alone keeps the other's queue
// bounded, the oldest packets dropped and counted, and the stream read loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cdk/kit/cdk_kit.h"
#include "cdk/kit/kit_lavf.h"
#include "cdk_test_service.h"
#include "media_fixture.h"

namespace {

TEST(KitLavfQueue, AStreamNobodyReadsStaysBoundedAndCountsItsDrops) {
  std::string path = soc_test_media("long_two_streams.mkv");
  ASSERT_FALSE(path.empty());
  cdk_service_table_t table = cdk_test_service_table();
  kit_funcs_t funcs{};
  kit_funcs_from_table(&funcs, &table);
  kit_lavf_config_t config{"matroska", KIT_STAMPS_PTS, 0x80000, 0, true};
  kit_lavf_t* k = nullptr;
  ASSERT_GE(kit_lavf_open(&k, &funcs, path.c_str(), &config), 0);
  ASSERT_NE(k, nullptr);
  size_t most = 0;
  int video = 0;
  kit_frame_out_t out{};
  while (kit_lavf_read(k, 1, &out) >= 0) {
    ++video;
    most = std::max(most, kit_lavf_queued(k, 2));
  }
  EXPECT_EQ(video, 1200 * 5);  // every video frame
  EXPECT_LE(most, KIT_LAVF_QUEUE_PACKETS);
  EXPECT_GT(kit_lavf_dropped(k, 2), 0u);
  EXPECT_EQ(kit_lavf_dropped(k, 1), 0u);
  // The audio still queued is the newest: it reads to the end of the file.
  const size_t queued = kit_lavf_queued(k, 2);
  int audio = 0;
  int32_t last = 0;
  while (kit_lavf_read(k, 2, &out) >= 0) {
    ++audio;
    last = out.timestamp;
  }
  EXPECT_EQ(size_t(audio), queued);
  EXPECT_GT(last, 1199000);
  kit_lavf_close(k);
}

}  // namespace
