// Buffer allocation, use and release on an untunnelled port, and failing allocations.
#include <gtest/gtest.h>

#include "omx/omx_base_port.h"
#include "omx_test_fixtures.h"
#include "sys/soc_mem.h"

namespace {

class OmxAlloc : public ::testing::Test {
 protected:
  void TearDown() override { SOC_mem_fail_nth(0); }
  OMX_ERRORTYPE allocate(OMX_BUFFERHEADERTYPE** h, OMX_U32 size = 4096) {
    return sink_->AllocateBuffer(sink_, h, 0, nullptr, size);
  }
  base_port_Record* port() { return omx_base_private(sink_)->ports[0]; }
  void to_idle() { ASSERT_EQ(sink_->SendCommand(sink_, OMX_CommandStateSet, OMX_StateIdle, nullptr), OMX_ErrorNone); }

  OmxEventRecorder rec_;
  OmxTestComponent sink_{g_omx_test_components, "OMX.test.sink", &rec_};
};

TEST_F(OmxAlloc, RefusedAllocations) {
  OMX_BUFFERHEADERTYPE* h = nullptr;
  EXPECT_EQ(allocate(&h), OMX_ErrorIncorrectStateTransition);  // not told to go to Idle yet
  to_idle();
  EXPECT_EQ(allocate(&h, 4095), OMX_ErrorIncorrectStateTransition);  // one byte short
  EXPECT_EQ(sink_->AllocateBuffer(sink_, &h, 1, nullptr, 4096), OMX_ErrorBadPortIndex);
  std::vector<OMX_BUFFERHEADERTYPE*> headers = omx_test_allocate(sink_, 0);
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_TRUE(rec_.wait_state(sink_, OMX_StateIdle));  // the fourth completes the transition
  EXPECT_TRUE(omx_test_port_definition(sink_, 0).bPopulated);
  EXPECT_EQ(allocate(&h), OMX_ErrorInsufficientResources);  // a fifth
  EXPECT_EQ(headers[0]->nSize, sizeof(OMX_BUFFERHEADERTYPE));
  EXPECT_EQ(headers[0]->nAllocLen, 4096u);
  EXPECT_EQ(headers[0]->pPlatformPrivate, port());
}

TEST_F(OmxAlloc, FreeBufferFreesTheHeaderPassed) {
  to_idle();
  std::vector<OMX_BUFFERHEADERTYPE*> headers = omx_test_allocate(sink_, 0);
  ASSERT_TRUE(rec_.wait_state(sink_, OMX_StateIdle));
  ASSERT_EQ(sink_->SendCommand(sink_, OMX_CommandStateSet, OMX_StateLoaded, nullptr), OMX_ErrorNone);
  ASSERT_EQ(sink_->FreeBuffer(sink_, 0, headers[2]), OMX_ErrorNone);
  base_port_Record* p = port();
  EXPECT_EQ(p->headers[0], headers[0]);
  EXPECT_EQ(p->headers[1], headers[1]);
  EXPECT_EQ(p->headers[2], nullptr);
  EXPECT_EQ(p->headers[3], headers[3]);
  headers[1]->nFilledLen = 7;  // still ours: the sanitizer would catch a freed one
  for (int i : {0, 1, 3}) EXPECT_EQ(sink_->FreeBuffer(sink_, 0, headers[i]), OMX_ErrorNone);
  EXPECT_TRUE(rec_.wait_state(sink_, OMX_StateLoaded));
  EXPECT_EQ(rec_.count(sink_, OMX_EventError), 0u);  // an orderly shutdown
}

TEST_F(OmxAlloc, UsedBuffersGiveACopyAndFreeByDataArea) {
  to_idle();
  std::vector<std::vector<OMX_U8>> areas(4, std::vector<OMX_U8>(4096));
  std::vector<OMX_BUFFERHEADERTYPE*> copies;
  for (auto& area : areas) {
    OMX_BUFFERHEADERTYPE* h = nullptr;
    ASSERT_EQ(sink_->UseBuffer(sink_, &h, 0, nullptr, 4096, area.data()), OMX_ErrorNone);
    EXPECT_EQ(h->pBuffer, area.data());
    copies.push_back(h);
  }
  ASSERT_TRUE(rec_.wait_state(sink_, OMX_StateIdle));
  EXPECT_NE(port()->headers[1], copies[1]);
  // Freed out of order and outside a shutdown: each goes, and the client hears of it.
  for (int i : {3, 1, 0, 2}) EXPECT_EQ(sink_->FreeBuffer(sink_, 0, copies[i]), OMX_ErrorNone);
  EXPECT_EQ(rec_.count(sink_, OMX_EventError, OMX_ErrorPortUnpopulated, 0), 4u);
  EXPECT_EQ(port()->nAssignedBuffers, 0u);
  EXPECT_FALSE(omx_test_port_definition(sink_, 0).bPopulated);
}

TEST_F(OmxAlloc, FailedAllocationLosesNothing) {
  to_idle();
  for (unsigned long n : {1ul, 2ul}) {
    OMX_BUFFERHEADERTYPE* h = nullptr;
    SOC_mem_fail_nth(n);  // the data area, then the header
    EXPECT_EQ(allocate(&h), OMX_ErrorInsufficientResources);
  }
  SOC_mem_fail_nth(0);
  EXPECT_EQ(port()->nAssignedBuffers, 0u);
  EXPECT_EQ(omx_test_allocate(sink_, 0).size(), 4u);
  EXPECT_TRUE(rec_.wait_state(sink_, OMX_StateIdle));
}

// Every allocation of a construction may fail: the component refuses, and ComponentDeInit of
// the half-built component frees what it got (the address sanitizer checks for leaks).
TEST(OmxConstruction, EveryFailedAllocationIsRefusedAndTornDown) {
  for (const char* name : {"OMX.test.filter", "OMX.test.source2"}) {
    for (unsigned long n = 1;; n++) {
      SCOPED_TRACE(testing::Message() << name << " allocation " << n);
      OmxEventRecorder rec;
      SOC_mem_fail_nth(n);
      OmxTestComponent c(g_omx_test_components, name, &rec);
      SOC_mem_fail_nth(0);
      if (c.init_result() == OMX_ErrorNone) break;
      EXPECT_EQ(c.init_result(), OMX_ErrorInsufficientResources);
      ASSERT_LT(n, 200u);
    }
  }
}

}  // namespace
