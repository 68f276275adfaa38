// The settings tests: the program's resources on a fresh device root, a window holding a list
// (id 1) of a level's rows as the menu control keeps it, and the notices the boxes logged.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board_knob.h"
#include "settings.h"
#include "test_support.h"
#include "zarnof_panel_session.h"

class SettingsSession : public ::testing::Test {
 protected:
  void SetUp() override {
    open_program_session(SETTINGS_RES, "settings");
    if (HasFatalFailure()) return;
    g_hSettingsInst = GetInstanceHandle();
  }
  void TearDown() override { sysUserSessionLocalClose(0); }
  // The message boxes' answer: 6 yes (and OK for a notice), 7 no.
  static void answer(int id) { board_knob_set("zarnof", "msgbox_answer", std::to_string(id).c_str()); }
  static std::string boxes() { return test_read_file("board/zarnof.msgbox.log"); }
  // The text of resource string id as the boxes log it.
  static std::string text(UINT id) {
    WCHAR w[64] = {};
    LoadStringW(GetInstanceHandle(), id, w, 64);
    std::string s;
    for (const WCHAR* p = w; *p; ++p) s += (char)*p;
    return s;
  }
};
