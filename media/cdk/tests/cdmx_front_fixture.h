// The container tests' fixture: for a case naming a sample file and its container, the
// counting service table registered, the container's front looked up and closed at the end,
// and reads through one buffer of the size the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_front.h"
#include "cdk_test_service.h"
#include "media_fixture.h"

template <class Case>
class CdmxFrontTest : public ::testing::TestWithParam<Case> {
 protected:
  explicit CdmxFrontTest(size_t buffer_size) : buffer_(buffer_size) {}
  void SetUp() override {
    table_ = cdk_test_service_table();
    cdk_test_register(&table_);
    path_ = soc_test_media(this->GetParam().file);
    ASSERT_FALSE(path_.empty());
    front_ = SOC_CDK_GetDMXFunc(this->GetParam().container);
    ASSERT_NE(front_, nullptr);
  }
  void TearDown() override {
    if (front_) front_(CDMX_CLOSE, 0, nullptr, nullptr);
  }
  void open(cdmx_info_t* info) {
    ASSERT_EQ(front_(CDMX_INIT, 0, const_cast<char*>(path_.c_str()), &table_), 0);
    std::memset(info, 0, sizeof *info);
    ASSERT_EQ(front_(CDMX_GET_INFO, 0, nullptr, info), 0);
  }
  // One read of the wanted stream into the buffer.
  int read_output(int wanted, cdmx_output_t* out) {
    cdmx_input_t in = {buffer_.data(), static_cast<uint32_t>(buffer_.size()), wanted, {0, 0}};
    *out = {};
    return front_(CDMX_GETSTREAM, 0, &in, out);
  }

  cdk_service_table_t table_;
  std::string path_;
  cdmx_func_t front_ = nullptr;
  std::vector<uint8_t> buffer_;
};
