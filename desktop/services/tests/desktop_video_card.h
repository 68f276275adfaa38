// The video player ready to play "E:\v\a.avi" from the SD card with the scripted server, for
// the tests that pull the card while it plays (FAKE_MOVIESRV and VIDEO_RES name the builds).
#pragma once

#include <gtest/gtest.h>

#include "test_support.h"

inline void desktop_video_on_card() {
  ASSERT_TRUE(test_install(FAKE_MOVIESRV, "/nand1/programs/moviesrv"));
  ASSERT_TRUE(test_install(VIDEO_RES, "/nand1/programs/video.res"));
  ASSERT_TRUE(test_write_file("/nand1/settings/audio.conf", ""));
  ASSERT_TRUE(test_write_file("/nand2/fake_moviesrv.txt", "1 ends 600000\n"));
  ASSERT_TRUE(test_write_file("/mnt/SD/v/a.avi", "x"));
}

// True once the server plays the file and the player's window is up.
inline bool desktop_video_playing() {
  return test_read_file("/nand2/fake_moviesrv.log").find("1 0 /mnt/SD/v/a.avi\n") != std::string::npos &&
         FindWindowW(u"Video", u"Video") != 0;
}
