// Small helpers for tests that work on the device root of their test process.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The host path inside the root of a device path ("/nand1/x" -> "<root>/nand1/x").
std::string test_root_path(const char* device_path);
// Makes a file in the root (with its folders) holding data; false on failure.
bool test_write_file(const char* device_path, std::string_view data);
// The whole content of a file in the root, "" when it cannot be read.
std::string test_read_file(const char* device_path);
// Makes the device shell fail (status 1) or work again for the command name (e.g. "mount").
void test_shell_fail(const char* command, bool fail);
// The device shell's log of this root, one "[status] command" per line.
std::string test_shell_log();

// Installs the device program build/programs/<name> (or a test's own, build/test-programs/<name>)
// as /nand1/programs/<name> of the root and starts it there with the arguments (board_spawn);
// -1 when it cannot.
pid_t test_start_program(const char* name, const std::vector<std::string>& args = {});
// Installs a host executable (such as /bin/sleep) as a device program at device_path.
bool test_install(const char* host_path, const char* device_path);
// Reaps a child within timeout_ms; a child still running then is killed (SIGKILL) and reaped.
// Returns its wait status, or -1 when it had to be killed or is not a child.
int test_wait(pid_t pid, int timeout_ms);

// Polls done every poll_ms until it holds or ms have passed; its last answer.
bool test_within(int ms, const std::function<bool()>& done, int poll_ms = 5);
// Copies the named sample (soc_test_media) into the root as /nand2/<as> (as: the sample's own
// name; with cut, only its first cut bytes, as /nand2/cut_<name>) and returns that device path;
// "" when it cannot.
std::string test_media_on_device(const char* name, size_t cut = 0, const char* as = nullptr);
// A sample's file name as a test name: every character but letters and digits becomes '_'.
std::string test_param_name(const std::string& file);
