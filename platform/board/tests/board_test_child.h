// Runs a test body in a forked child of the device and gives its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

// body's result, 99 when the child was killed or did not end within 10 s.
template <typename F>
int board_test_in_child(F body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = test_wait(child, 10000);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}
