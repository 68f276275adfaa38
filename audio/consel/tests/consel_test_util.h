// Helpers of the consel_ tests: the printers' output of a call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// What the calls of fn printed on standard output.
template <class Fn>
std::string consel_printed(Fn fn) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

inline std::string consel_err(const char* text) { return std::string("xobj-debug error :") + text + " \n"; }
inline std::string consel_log(const char* text) { return std::string("xobj-debug output info :") + text + " \n"; }

// A call refused with its result and what it printed (the text and which printer).
struct ConselRefusal {
  const char* what;
  std::function<long()> call;
  long result;
  std::string printed;
};

inline void consel_expect_refusals(const std::vector<ConselRefusal>& cases) {
  for (const ConselRefusal& c : cases) {
    long result = 0;
    std::string out = consel_printed([&] { result = c.call(); });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(out, c.printed) << c.what;
  }
}
