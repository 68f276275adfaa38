/*
 * Exercises disp_pic_info, which keeps picture records between decoding and display. Records are
 * pushed in decode order under a frame buffer index and popped by that index when the picture is
 * shown; depending on codec and mode, the time stamps are corrected on the way. INIT must come
 * before any push, because it ties the table's record pointers to the store. The last test covers
 * the separate mapping of picture types to the classes used for frame skipping.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cdk/cdk_disp_order.h"
#include "cdk/cdmx_types.h"

namespace {
// The table holds pointers into store, so a copied fixture would still refer to the original's
// records.
struct disp_fixture_t {
  cdk_pic_record_t store[CDK_DISP_SLOTS] = {};
  cdk_disp_table_t table = {};
  explicit disp_fixture_t(int codec, int ring = 0) {
    cdk_disp_ctrl_t c = {0, codec, ring};
    disp_pic_info(CDK_DISP_INIT, &table, store, &c);
  }
  // The record is a local, so the table has to take over its contents during the call.
  void push(int idx, int32_t ts, int32_t type = 0, int32_t tr = 0, int32_t fields = 0) {
    cdk_pic_record_t p = {type, ts, tr, 3, 0, fields, 0};
    cdk_disp_ctrl_t c = {idx, table.codec, table.ring_mode};
    disp_pic_info(CDK_DISP_PUSH, &table, &p, &c);
  }
  // Returns a pointer to a record of the table, not a copy; read it before further pushes, which
  // may reuse the record.
  cdk_pic_record_t* pop(int idx) {
    cdk_pic_record_t* out = nullptr;
    cdk_disp_ctrl_t c = {idx, table.codec, table.ring_mode};
    disp_pic_info(CDK_DISP_POP, &table, &out, &c);
    return out;
  }
  std::vector<int> slots(int n) { return std::vector<int>(table.index, table.index + n); }
};
}  // namespace

TEST(CdkDispOrder, PendingEntriesAreFoundWhereverFreedSlotsLie) {
  disp_fixture_t d(STD_H264);
  d.push(3, 0);
  d.push(5, 40);
  d.push(7, 80);
  EXPECT_EQ(d.pop(5)->timestamp, 40);
  EXPECT_EQ(d.slots(3), (std::vector<int>{3, -1, 7}));
  EXPECT_EQ(d.table.count, 2);
  EXPECT_EQ(d.pop(7)->timestamp, 80);
  // New entries take the lowest free slot. After the two pops slots 1 and 2 are free, so 9 goes to
  // slot 1 and 11 to slot 2.
  d.push(9, 120);
  EXPECT_EQ(d.slots(2), (std::vector<int>{3, 9}));
  d.push(11, 160);
  EXPECT_EQ(d.slots(3), (std::vector<int>{3, 9, 11}));
  EXPECT_EQ(d.table.count, 3);
  // Every record of the store stays owned by exactly one slot.
  std::vector<cdk_pic_record_t*> seen(d.table.record, d.table.record + CDK_DISP_SLOTS);
  // Sorting brings equal pointers together, so std::unique reaches the end unchanged exactly when
  // no record is shared.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(CdkDispOrder, UnknownIndexAndFullTable) {
  disp_fixture_t d(STD_H264);
  d.push(1, 10);
  d.push(2, 20);
  // Popping an index that was never pushed returns the first record and removes nothing, so the
  // caller gets a usable pointer and the count stays 2.
  cdk_pic_record_t* r = d.pop(9);
  EXPECT_EQ(r, d.table.record[0]);
  EXPECT_EQ(d.table.count, 2);
  for (int i = 3; i <= 32; ++i) d.push(i, i);  // the 32nd pending push empties the index table
  for (int i = 0; i < CDK_DISP_SLOTS; ++i) EXPECT_EQ(d.table.index[i], -1) << i;
}

TEST(CdkDispOrder, Mpeg2InterpolatesStampsNotLaterThanTheLast) {
  SOC_CDK_InitMpeg2PTSCtrl(29970);
  disp_fixture_t d(STD_MPEG2);
  for (int i = 0; i < 3; ++i) d.push(i, 0, 0, 0, 2);
  d.push(3, 500, 0, 0, 2);
  std::vector<int32_t> out;
  for (int i = 0; i < 4; ++i) out.push_back(d.pop(i)->timestamp);
  // The rate is in thousandths of a frame per second: 1000000 / 29970 is 33 ms. The repeated 0
  // stamps become 33 and 66, while 500 is later than the last stamp and is kept.
  EXPECT_EQ(out, (std::vector<int32_t>{0, 33, 66, 500}));
}

TEST(CdkDispOrder, Mpeg2FramePeriods) {
  // Periods are cut to whole milliseconds, so 23976 gives 41 and not 42. A rate of 0 gives a
  // period of 0 instead of a division by zero.
  const std::pair<int, int32_t> cases[] = {{29970, 33}, {25000, 40}, {23976, 41}, {0, 0}};
  for (auto& [rate, period] : cases) {
    SOC_CDK_InitMpeg2PTSCtrl(rate);
    disp_fixture_t d(STD_MPEG2);
    d.push(0, 0, 0, 0, 2);
    d.push(1, 0, 0, 0, 2);
    d.pop(0);
    EXPECT_EQ(d.pop(1)->timestamp, period) << rate;
  }
}

TEST(CdkDispOrder, RealVideoTemporalReference) {
  disp_fixture_t d(STD_RV);
  d.push(0, 0, 0, 0);     // I
  d.push(1, 80, 1, 80);   // P
  d.push(2, 80, 2, 40);   // B
  EXPECT_EQ(d.pop(0)->temporal_ref, 0);
  EXPECT_EQ(d.pop(2)->temporal_ref, 40);
  EXPECT_EQ(d.pop(1)->temporal_ref, 80);

  disp_fixture_t w(STD_RV);  // a B picture whose TR is below the reference TR wraps
  w.push(0, 1000, 0, 8000);
  w.push(1, 1100, 1, 100);
  w.push(2, 1050, 2, 50);
  // The reference has stamp 1000 and TR 8000. TR 50 lies after the wrap at 8192, so the distance
  // is 50 - 8000 + 8192 = 242 and the result 1242.
  EXPECT_EQ(w.pop(2)->temporal_ref, 1000 + 50 - 8000 + 8192);
}

TEST(CdkDispOrder, RingModeHandsOutInputOrder) {
  disp_fixture_t d(STD_H264, 1);
  d.push(4, 0);
  d.push(5, 40);
  d.push(6, 80);
  d.push(7, 120);
  std::vector<int32_t> out;
  // The popped index does not choose the record here: the first pop, for 6, receives the stamp of
  // the first push, for 4.
  for (int idx : {6, 4, 7, 5}) out.push_back(d.pop(idx)->timestamp);
  EXPECT_EQ(out, (std::vector<int32_t>{0, 40, 80, 120}));
}

TEST(CdkDispOrder, RingPicturesHeldAcrossAResetTakeNoNewStamp) {
  disp_fixture_t d(STD_H264, 1);
  d.push(4, 6080);
  d.push(6, 6120);
  // A seek: the table starts again while the decoder still holds 4 and 6 for reordering.
  cdk_disp_ctrl_t c = {0, STD_H264, 1};
  disp_pic_info(CDK_DISP_RESET, &d.table, d.store, &c);
  d.push(1, 7000);
  d.push(5, 7040);
  d.push(2, 7080);
  // 4 and 6 were not pushed since the reset, so their pops must not use up ring entries. If they
  // did, picture 1 would receive 7080 instead of 7000.
  d.pop(4);
  d.pop(6);
  std::vector<int32_t> out;
  for (int idx : {1, 2, 5}) out.push_back(d.pop(idx)->timestamp);
  EXPECT_EQ(out, (std::vector<int32_t>{7000, 7040, 7080}));
}

TEST(CdkDispOrder, FrameTypeForSkipping) {
  struct row_t {
    int codec, type, structure, expected;
  };
  // For VC-1 the structure counts too: type 0x08 gives 1 with structure 3 but 2 with structure 0.
  // Type numbers are not comparable between codecs, as 258 gives 4 for MPEG-4 and 0 for H.264.
  const row_t rows[] = {
      {STD_VC1, 0x08, 3, 1}, {STD_VC1, 0x08, 0, 2}, {STD_VC1, 0x18, 0, 3}, {STD_VC1, 0x28, 0, 0},
      {STD_VC1, 0x0D, 3, 2}, {STD_VC1, 0x15, 3, 3}, {STD_MPEG4, 258, 0, 4}, {STD_MPEG4, 2, 0, 3},
      {STD_MPEG4, 3, 0, 0},  {STD_H264, 0, 0, 1},  {STD_H264, 1, 0, 2},    {STD_H264, 258, 0, 0},
  };
  for (const row_t& r : rows)
    EXPECT_EQ(get_frame_type_for_frame_skipping(r.codec, r.type, r.structure), r.expected)
        << r.codec << " " << r.type << " " << r.structure;
}
