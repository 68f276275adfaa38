/*
 * Runs a child process with its standard output in a transcript file and judges it by how often a
 * text occurs there. start stores the pid that running, wait_exit and the destructor work on.
 * typed_shows counts before it types, so output from earlier commands can't satisfy the wait.
 */
#include "console_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "board/board.h"
#include "test_support.h"

console_program::console_program(std::string program)
    : program_(std::move(program)), transcript_(std::string(board_root()) + "/console.log") {}

console_program::~console_program() {
  if (pid_ > 0) test_wait(pid_, 0);
}

void console_program::start(const std::vector<std::string>& args) {
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(transcript_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    const char* slash = strrchr(program_.c_str(), '/');
    std::vector<char*> argv{const_cast<char*>(slash ? slash + 1 : program_.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program_.c_str(), argv.data());
    // _exit leaves out the exit handlers and the unflushed stdio buffers that the child copied
    // from the test process at fork.
    _exit(127);
  }
}

void console_program::type(const std::string& line) {
  int fd = -1;
  test_within(5000, [&] {
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of blocking, so the
    // open is retried for up to 5 seconds.
    return (fd = open(test_root_path("/board/console.fifo").c_str(), O_WRONLY | O_NONBLOCK)) >= 0;
  });
  if (fd < 0) return;
  const std::string text = line + "\n";
  (void)!write(fd, text.data(), text.size());
  close(fd);
}

std::string console_program::transcript() const {
  // The stored path includes the board root, which is cut off again here to leave "/console.log".
  return test_read_file(transcript_.substr(strlen(board_root())).c_str());
}

size_t console_program::count(const std::string& text) const {
  const std::string t = transcript();
  size_t n = 0;
  // Searching on from at + 1 counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
  return n;
}

bool console_program::shows(const std::string& text, size_t before, int ms) const {
  return test_within(ms, [&] { return count(text) > before; }, 10);
}

bool console_program::typed_shows(const std::string& line, const std::string& text, int ms) {
  const size_t before = count(text);
  type(line);
  return shows(text, before, ms);
}

bool console_program::running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

int console_program::wait_exit(int ms) {
  const int status = test_wait(pid_, ms);
  // Forgetting the pid keeps the destructor from waiting for the same child again.
  pid_ = -1;
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
