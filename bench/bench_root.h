// A fresh device root of one bench run under /tmp, removed when the bench leaves main by any
// return.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/board.h"

class BenchRoot {
 public:
  // prefix: "/tmp/name.XXXXXX"
  explicit BenchRoot(const char* prefix) : dir_(prefix) {
    ok_ = mkdtemp(dir_.data()) && board_root_create(dir_.c_str()) == 0;
  }
  ~BenchRoot() { std::filesystem::remove_all(dir_); }  // the bench's own host folder
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;
  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool ok_ = false;
};
