// A fresh engine context over a status block of the test's own; the server's component table
// is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "player_cs.h"
#include "soc_video_omx.h"

class EngineContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = CS_CmdInfo{};
    g_pCS_CmdInfo = &block_;
    g_pCS_VideoInfo = &block_.video_info;
    ASSERT_EQ(soc_video_omx_socdec_initialize(), 0);
    ctx_ = g_pOMX_Video_Dec_AppPriv;
  }
  void TearDown() override {
    g_soc_video_component_table = ComponentList;
    soc_video_omx_socdec_deinitialize();
    g_pCS_VideoInfo = nullptr;
    g_pCS_CmdInfo = nullptr;
  }
  CS_CmdInfo block_;
  OMX_Video_Dec_AppPriv* ctx_ = nullptr;
};
