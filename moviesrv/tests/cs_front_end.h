// A test front end of the playback server: it owns the block and the semaphore of one device
// root, starts build/programs/moviesrv as its child on that root, and posts commands as the
// video front end does (semaphore, code, posted state, argument, tick; 1 ms polls).
#pragma once

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "player_cs_protocol.h"
#include "zarnof/zarnof.h"

class CsFrontEnd {
 public:
  // Creates the block and the semaphore of the current device root (either may be left out).
  explicit CsFrontEnd(bool block = true, bool semaphore = true) {
    if (block) {
      shm_ = CreateShareMemory(CS_SHARE_MEMORY_NAME, sizeof(CS_CmdInfo));
      cmd_ = static_cast<CS_CmdInfo*>(GetShareMemoryAddress(shm_));
      memset(static_cast<void*>(cmd_), 0, sizeof *cmd_);
    }
    if (semaphore) sem_ = CreateSemaphoreW(nullptr, 1, 0xFFFF, CS_SEMAPHORE_NAME);
  }
  ~CsFrontEnd() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (shm_) CloseHandle(shm_);
    if (sem_) CloseHandle(sem_);
  }

  // Starts the server with its standard output in log_path.
  void start(const std::string& log_path) {
    log_ = log_path;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      execl(MOVIESRV_PROGRAM, "moviesrv", (char*)nullptr);
      _exit(127);
    }
  }

  // Posts a command; returns the execution state once answered or after timeout_ms.
  uint32_t post(uint32_t command, uint32_t argument = 0, const char* path = nullptr, int timeout_ms = 5000) {
    WaitForSingleObject(sem_, INFINITE);
    if (path) {
      // The whole field is written: a path of 780 characters or more leaves no NUL in it.
      memset(cmd_->path, 0, sizeof cmd_->path);
      memcpy(cmd_->path, path, strnlen(path, sizeof cmd_->path));
    }
    cs_store(cmd_->command, command);
    cs_store(cmd_->exe_state, CS_EXE_POSTED);
    cs_store(cmd_->argument, argument);
    cs_store(cmd_->post_tick, tick());
    posted_ = std::chrono::steady_clock::now();
    ReleaseSemaphore(sem_, 1, nullptr);
    return wait_answer(timeout_ms);
  }

  uint32_t wait_answer(int timeout_ms) {
    auto deadline = posted_ + std::chrono::milliseconds(timeout_ms);
    uint32_t state;
    while ((state = cs_load(cmd_->exe_state)) != CS_EXE_DONE && state != CS_EXE_FAILED &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answered_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - posted_).count();
    return state;
  }

  // Milliseconds until the server took the last command (state left POSTED).
  long taken_within(int timeout_ms) {
    auto deadline = posted_ + std::chrono::milliseconds(timeout_ms);
    while (cs_load(cmd_->exe_state) == CS_EXE_POSTED && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - posted_).count();
  }

  // Waits for the server to end; its exit status, or -1 when it was killed or did not end.
  int reap(int timeout_ms = 5000) {
    for (int i = 0; i < timeout_ms; ++i) {
      int status;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }

  std::string log() const {
    std::string text;
    if (FILE* f = fopen(log_.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      fclose(f);
    }
    return text;
  }

  pid_t pid() const { return pid_; }
  CS_CmdInfo* block() { return cmd_; }
  CS_VideoInfo& info() { return cmd_->video_info; }
  long answered_ms() const { return answered_ms_; }

 private:
  static uint32_t tick() {
    return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  HANDLE shm_ = 0;
  HANDLE sem_ = 0;
  CS_CmdInfo* cmd_ = nullptr;
  pid_t pid_ = 0;
  std::string log_;
  std::chrono::steady_clock::time_point posted_;
  long answered_ms_ = 0;
};
