// Helpers of the consel_ tests: the printers' output of a call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
