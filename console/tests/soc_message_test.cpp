// The queues between the console's threads: limits, order, duplicates, a producer and a
// consumer thread, the synchronous round trip and the command builders' records.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "soc_cmd.h"
#include "soc_video_dec_cmd.h"
#include "sys/soc_mem.h"
#include "test_support.h"

namespace {

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SOC_Init_Message_Queue();
    ASSERT_EQ(SOC_Init_CMD(), 0);
    SOC_Set_Video_Dec_Opcode(0);
  }
  void TearDown() override {
    drain(SOC_Get_Process_Message_Queue());
    drain(SOC_Get_UI_Message_Queue());
    SOC_Deinit_CMD();
  }
  static void drain(SOC_Message_Queue* q) {
    while (SOC_Message* m = SOC_Get_Message(q)) SOC_Delete_Message(m);
  }
  // A message that owns a 16-byte payload.
  static SOC_Message* owned(int32_t type) {
    return SOC_Set_Process_Message(type, SOC_MSG_COMMAND, 1, 16, SOC_calloc(1, 16), nullptr);
  }
};

TEST_F(MessageTest, QueueLimitsOrderAndDuplicates) {
  SOC_Message_Queue* q = SOC_Get_Process_Message_Queue();
  EXPECT_EQ(q->number, 1);
  EXPECT_EQ(SOC_Get_UI_Message_Queue()->number, 2);
  EXPECT_EQ(SOC_Get_Message(q), nullptr);

  // A priority message into an empty queue comes out first, an ordinary one behind it.
  SOC_Message* urgent = owned(5);
  EXPECT_EQ(SOC_Put_Priority_Message(q, urgent), 0);
  EXPECT_EQ(SOC_Put_Message(q, owned(6)), 1);
  SOC_Message* m = SOC_Get_Message(q);
  EXPECT_EQ(m, urgent);
  SOC_Delete_Message(m);
  m = SOC_Get_Message(q);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, 6);
  SOC_Delete_Message(m);
  EXPECT_EQ(q->head, nullptr);
  EXPECT_EQ(q->tail, nullptr);

  // A duplicate of a queued type and module is refused and stays the caller's.
  ASSERT_EQ(SOC_Put_Checked_Duplication_Message(q, owned(7)), 0);
  SOC_Message* twin = owned(7);
  EXPECT_EQ(SOC_Put_Checked_Duplication_Message(q, twin), -1);
  SOC_Delete_Message(twin);
  EXPECT_EQ(SOC_Put_Checked_Duplication_Message(q, owned(8)), 1);
  drain(q);

  // 1000 messages fit; the 1001st is refused (and freed with its payload).
  for (int i = 0; i < SOC_MESSAGE_QUEUE_MAX; ++i) ASSERT_EQ(SOC_Put_Message(q, owned(3)), i);
  testing::internal::CaptureStdout();
  EXPECT_EQ(SOC_Put_Message(q, owned(3)), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(" -------------Message Over------------------ "),
            std::string::npos);
  SOC_Message* extra = owned(4);
  EXPECT_EQ(SOC_Put_Priority_Message(q, extra), -1);
  EXPECT_EQ(SOC_Put_Checked_Duplication_Message(q, extra), -1);
  SOC_Delete_Message(extra);
  EXPECT_EQ(SOC_Get_Message_Count(q), SOC_MESSAGE_QUEUE_MAX);
}

TEST_F(MessageTest, TwoThreadsExchangePayloadsInOrder) {
  constexpr int conCount = 5000;
  SOC_Message_Queue* q = SOC_Get_UI_Message_Queue();
  std::thread producer([&] {
    for (int i = 0; i < conCount;) {
      auto* value = static_cast<int*>(SOC_malloc(sizeof(int)));
      *value = i;
      SOC_Message* m = SOC_Set_UI_Message(9, SOC_MSG_REPLY, 1, sizeof(int), value, nullptr);
      if (SOC_Put_Message(q, m) >= 0) {
        ++i;
      } else {
        std::this_thread::yield();  // full: the refused one was freed, send it again
      }
    }
  });
  int expected = 0;
  bool in_order = true;
  ASSERT_TRUE(test_within(20000, [&] {
    while (SOC_Get_Message_Count(q) > 0) {
      SOC_Message* m = SOC_Get_Message(q);
      if (!m) break;
      in_order = in_order && *static_cast<int*>(m->payload) == expected && m->opcode == SOC_OPCODE_VIDEO_DEC;
      ++expected;
      SOC_Delete_Message(m);
    }
    return expected == conCount;
  }, 0));
  producer.join();
  EXPECT_TRUE(in_order);
}

// The main loop's side of a synchronous command: run the handler, then the reply builder.
void serve_one(std::atomic<bool>* handled, std::atomic<int>* seen_type) {
  SOC_Message* m = nullptr;
  test_within(10000, [&] { return m || (m = SOC_Get_Process_Message()) != nullptr; }, 1);
  if (!m) return;
  seen_type->store(m->type);
  if (m->payload && m->type == SOC_VIDEO_PLAY) static_cast<soc_video_play_info*>(m->payload)->result = 1;
  handled->store(true);
  SOC_Consume_Message(m);
}

TEST_F(MessageTest, SynchronousCommandWaitsForItsReply) {
  std::atomic<bool> handled{false};
  std::atomic<int> seen{0};
  std::thread main_loop(serve_one, &handled, &seen);
  ASSERT_EQ(SOC_Video_Dec_Play_CMD("/nand2/a.avi", 0, 7), 0);
  EXPECT_TRUE(handled.load());  // the UI thread resumed only after the handler
  main_loop.join();
  EXPECT_EQ(seen.load(), SOC_VIDEO_PLAY);

  SOC_Message* reply = SOC_Get_UI_Message();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->type, SOC_VIDEO_PLAY);
  EXPECT_EQ(reply->direction, SOC_MSG_REPLY);
  EXPECT_EQ(reply->owns, 1);
  EXPECT_EQ(reply->length, (int32_t)sizeof(soc_video_play_info));
  auto* play = static_cast<soc_video_play_info*>(reply->payload);
  EXPECT_EQ(play->kind, SOC_PLAY_PATH);
  EXPECT_STREQ(play->path, "/nand2/a.avi");
  EXPECT_EQ(play->start_time, 7);
  EXPECT_EQ(play->result, 1);
  SOC_Delete_Message(reply);  // the payload goes with it, once
  EXPECT_EQ(SOC_Get_UI_Message_Count(), 0);
}

TEST_F(MessageTest, SynchronousCommandIntoAFullQueueFailsWithoutWaiting) {
  SOC_Message_Queue* q = SOC_Get_Process_Message_Queue();
  for (int i = 0; i < SOC_MESSAGE_QUEUE_MAX; ++i) ASSERT_GE(SOC_Put_Message(q, owned(99)), 0);
  std::atomic<int> result{1};
  std::thread ui([&] { result = SOC_Video_Dec_Pause_CMD(); });
  bool returned = test_within(5000, [&] { return result.load() != 1; });
  if (!returned) tsem_up(SOC_Get_CMD()->semaphore);  // free the thread before failing
  ui.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(result.load(), -1);
}

TEST_F(MessageTest, BuildersFillTheirRecords) {
  struct play_case {
    const char* path;
    int32_t index;
    int32_t kind;
  };
  constexpr play_case conPlays[] = {{nullptr, 0, SOC_PLAY_CURRENT}, {nullptr, 3, SOC_PLAY_INDEX},
                                    {"/nand2/b.mkv", 0, SOC_PLAY_PATH}, {"/nand2/b.mkv", 2, SOC_PLAY_CURRENT}};
  for (const play_case& c : conPlays) {
    std::atomic<bool> handled{false};
    std::atomic<int> seen{0};
    std::thread main_loop(serve_one, &handled, &seen);
    ASSERT_EQ(SOC_Video_Dec_Play_CMD(c.path, c.index, 0), 0);
    main_loop.join();
    SOC_Message* reply = SOC_Get_UI_Message();
    ASSERT_NE(reply, nullptr);
    auto* play = static_cast<soc_video_play_info*>(reply->payload);
    EXPECT_EQ(play->kind, c.kind) << c.index;
    EXPECT_EQ(play->index, c.kind == SOC_PLAY_INDEX ? c.index : 0);
    EXPECT_STREQ(play->path, c.kind == SOC_PLAY_PATH ? c.path : "");
    SOC_Delete_Message(reply);
  }

  // A path longer than the record is refused, not cut.
  std::string long_path(1100, 'x');
  EXPECT_EQ(SOC_Video_Dec_Play_CMD(long_path.c_str(), 0, 0), -1);
  EXPECT_EQ(SOC_Video_Dec_Get_Thumb_CMD(long_path.c_str(), 10, 10, 0, 0), -1);
  EXPECT_EQ(SOC_Video_Dec_Seek_CMD(-1), -1);
  EXPECT_EQ(SOC_Get_Process_Message_Count(), 0);

  // Levels below 1 are sent as 0; the open, close, volume and TV-out records go with their message.
  for (int32_t level : {0, -5, 12}) {
    ASSERT_EQ(SOC_Video_Dec_Volume_CMD(level), 0);
    SOC_Message* m = SOC_Get_Process_Message();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->owns, 1);
    EXPECT_EQ(static_cast<soc_video_volume_info*>(m->payload)->level, level < 1 ? 0 : level);
    SOC_Consume_Message(m);
  }
  for (auto build : {SOC_Video_Dec_Open_CMD, SOC_Video_Dec_Close_CMD, +[] { return SOC_Video_Dec_Set_TVOut_Mode_CMD(2); }}) {
    ASSERT_EQ(build(), 0);
    SOC_Message* m = SOC_Get_Process_Message();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->owns, 1);
    SOC_Consume_Message(m);
  }

  // A scan to a time moves at speed 1.0.
  std::thread main_loop([] {
    SOC_Message* m = nullptr;
    test_within(10000, [&] { return m || (m = SOC_Get_Process_Message()) != nullptr; }, 1);
    if (m) SOC_Consume_Message(m);
  });
  ASSERT_EQ(SOC_Video_Dec_Rew_Seek_CMD(5000), 0);
  main_loop.join();
  SOC_Message* reply = SOC_Get_UI_Message();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->type, SOC_VIDEO_REW);
  auto* seek = static_cast<soc_video_seek_info*>(reply->payload);
  EXPECT_EQ(seek->direction, SOC_SEEK_BACKWARD);
  EXPECT_EQ(seek->time, 5000);
  EXPECT_FLOAT_EQ(seek->speed, 1.0f);
  SOC_Delete_Message(reply);

  // Replies without payload: volume, and the equaliser (its value went with the command).
  SOC_Video_Dec_Volume_DONE();
  ASSERT_EQ(SOC_Video_Dec_Set_EQ_CMD(3), 0);
  SOC_Consume_Message(SOC_Get_Process_Message());
  for (int32_t type : {SOC_VIDEO_VOLUME, SOC_VIDEO_SET_EQ}) {
    SOC_Message* m = SOC_Get_UI_Message();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, type);
    EXPECT_EQ(m->length, 0);
    EXPECT_EQ(m->payload, nullptr);
    SOC_Delete_Message(m);
  }

  // The A-B indication is unasked and owns its record.
  ASSERT_EQ(SOC_Video_Dec_AB_Repeat_IND(1000, 4000, 1), 0);
  SOC_Message* ind = SOC_Get_UI_Message();
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(ind->direction, SOC_MSG_INDICATION);
  auto* ab = static_cast<soc_video_ab_info*>(ind->payload);
  EXPECT_EQ(ab->a_time, 1000);
  EXPECT_EQ(ab->b_time, 4000);
  EXPECT_EQ(ab->result, 1);
  SOC_Delete_Message(ind);
}

TEST_F(MessageTest, AllocationFailuresQueueNothing) {
  for (unsigned long nth : {1ul, 2ul, 3ul}) {
    SOC_mem_fail_nth(nth);
    EXPECT_EQ(SOC_Video_Dec_Get_Info_CMD(), -1) << nth;
    SOC_mem_fail_nth(0);
  }
  EXPECT_EQ(SOC_Get_Process_Message_Count(), 0);
}

}  // namespace
