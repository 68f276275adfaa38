// A console program on the test's device root: started with its start commands and a
// transcript file as its standard output, typed into through "board/console.fifo".
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class console_program {
 public:
  explicit console_program(std::string program);
  ~console_program();  // a program still running is ended
  void start(const std::vector<std::string>& args);
  // Writes a line once the console has the FIFO open (before that it has no reader).
  static void type(const std::string& line);
  std::string transcript() const;
  size_t count(const std::string& text) const;
  // Waits until the transcript holds text once more than before.
  bool shows(const std::string& text, size_t before, int ms = 10000) const;
  bool typed_shows(const std::string& line, const std::string& text, int ms = 10000);
  bool running() const;  // started and not ended yet
  // The exit status, or -1 when it did not end within ms or was killed.
  int wait_exit(int ms);

 private:
  std::string program_;
  std::string transcript_;
  pid_t pid_ = -1;
};
