/*
 * Drives the clock calls against the board's clock model and compares the printed text, the logged
 * requests and the frequencies the model ends up with. The setters end the process on a bad item
 * or a failed request, so those cases run in death-test children with standard output redirected.
 * cur_ckc_get reports failure as -1 instead and can be called directly. Faults are armed through
 * the board before the call they should hit.
 */
#include "sys/sys_ckc.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "board/board_ckc.h"
#include "soc_log.h"

namespace {

// The driver's readings are chatter, printed at the debug level only: these tests read them.
const soc_log_scope g_driverChatter{soc_log_level::debug};

// Copies at most 64 entries, then shrinks the list to the number the board reports, so size and
// back describe real requests.
std::vector<board_ckc_log_entry> ckc_log() {
  std::vector<board_ckc_log_entry> log(64);
  log.resize(board_ckc_log(log.data(), log.size()));
  return log;
}

// Death tests see standard error only; the driver prints to standard output.
void to_stderr(const std::function<void()>& call) {
  // This redirects the whole process for good, so it belongs only inside a death test's child.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  call();
}

TEST(Ckc, CpuPresetIsWhatTheClockReadsBack) {
  // The model reads a CPU clock back one lower than it was set: 6000000 gives 5999999, and 4860000
  // gives 4859999.
  board_ckc_set_cpu_freq(6000000);
  testing::internal::CaptureStdout();
  cpu_ckc_set(2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ckc_src : 4860000\nBefore PeriFreq(CPU) : 5999999\nAfter CPU CLOCK : 4859999\n");
  std::vector<board_ckc_log_entry> log = ckc_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].code, CKC_IOCTL_GET_CPU);
  EXPECT_EQ(log[1].code, CKC_IOCTL_SET_CPU);
  EXPECT_EQ(log[1].rec.cpu_freq, 4860000);
  EXPECT_EQ(log[2].code, CKC_IOCTL_GET_CPU);
  EXPECT_EQ(board_ckc_cpu_freq(), 4860000);
  // Read-back items count from 1 here, so preset 2 comes back as item 3. Item 0 means that no
  // entry matched.
  EXPECT_EQ(cur_ckc_get(0), 3);
}

TEST(Ckc, ClockStateIsSharedBetweenProcesses) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child sets all three kinds of clock, and the parent must see the results. A setter that
  // failed would exit with 255, so status 0 also shows that each call completed.
  if (child == 0) {
    cpu_ckc_set(5);
    unsigned char item = 11;
    fbus_ckc_set(&item, 2);
    bus_ckc_set(17);
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    _exit(0);
  }
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(cur_ckc_get(0), 6);   // 4387500 is item 6 of the read-back list
  EXPECT_EQ(cur_ckc_get(2), 11);  // 754285 reads 754300
  EXPECT_EQ(board_ckc_pbus_freq(5), 754285);
  EXPECT_EQ(board_ckc_mbus_freq(), 1600000);
}

TEST(Ckc, PeripheralBusItemsAndBusIds) {
  // Item 34 is the last one allowed and stands for frequency 0. Clock number 6 maps to bus id 4.
  unsigned char item = 34;
  testing::internal::CaptureStdout();
  EXPECT_EQ(fbus_ckc_set(&item, 6), 0);
  std::string out = testing::internal::GetCapturedStdout();
  // A search limited to position 0 tests the beginning only. The readings printed after it are
  // left open.
  EXPECT_EQ(out.rfind("fbus_ckc_set 6\nckc_src : 0\n", 0), 0u) << out;
  EXPECT_EQ(board_ckc_pbus_freq(4), 0);
  std::vector<board_ckc_log_entry> log = ckc_log();
  // A setting is bracketed by two readings, so the set request is the middle entry.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].code, CKC_IOCTL_SET_PBUS);
  EXPECT_EQ(log[1].rec.pbus_id, 4);

  cur_ckc_get(7);  // a clock number without a bus reads bus id 0
  EXPECT_EQ(ckc_log().back().rec.pbus_id, 0);
}

TEST(Ckc, ReadingsMapBackToReadBackItems) {
  struct Case {
    int clock;
    int raw;
    int item;
  };
  // Peripheral bus readings must match an entry exactly: 754300 is item 11, while 754285 finds
  // nothing and gives 0. CPU readings are entered one below the nominal frequency, as the model
  // returns them.
  const Case cases[] = {
      {0, 4859999, 3}, {0, 1518749, 0}, {0, 404999, 41}, {1, 754285, 0}, {1, 754300, 11}, {6, 60000, 31}, {6, 30000, 0},
  };
  for (const Case& c : cases) {
    // The raw reading is planted in the model, so values that no setter produces can be tried.
    // Clock 1 reads bus id 3, and clock 6 reads bus id 4.
    if (c.clock == 0)
      board_ckc_preset_cpu_reading(c.raw);
    else
      board_ckc_preset_pbus_reading(c.clock == 1 ? 3 : 4, c.raw);
    EXPECT_EQ(cur_ckc_get(c.clock), c.item) << c.clock << " " << c.raw;
  }
  EXPECT_EQ(get_cpu_ckc(35), 1015000);
  EXPECT_EQ(get_mem_ckc(21), 1410000);
  // Item 21 still has a frequency; the next item gives 0 instead of reading on.
  EXPECT_EQ(get_mem_ckc(22), 0);
  EXPECT_EQ(get_fbus_ckc(0), 0);
}

TEST(Ckc, GatesAndEtcClock) {
  testing::internal::CaptureStdout();
  peri_ckc_off(3);
  // The second argument works as a disable flag: 0 enables the gate and 1 disables it.
  ddi_ckc_set(2, 0);
  ddi_ckc_set(8, 1);
  etc_ckc_on(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "peri bus name : 3\nIOBUS : 3 - Disabled\nDDI : 2 - Enabled\nDDI : 8 - Disabled\n");
  EXPECT_EQ(ckc_log().back().code, CKC_IOCTL_SET_ETC);
  // Argument 1 is sent as selector 2.
  EXPECT_EQ(ckc_log().back().rec.etc_sel, 2);
}

TEST(Ckc, ModelRefusesIdsItDoesNotKnow) {
  struct Case {
    unsigned long code;
    void (*fill)(ckc_ioctl_record*);
    int err;
  };
  // These requests go straight to the model, because the driver's own range checks would end the
  // process first. A bad id gives EINVAL, and an unknown request code gives ENOTTY.
  const Case cases[] = {
      {CKC_IOCTL_GET_PBUS, [](ckc_ioctl_record* r) { r->pbus_id = 8; }, EINVAL},
      {CKC_IOCTL_SET_PBUS, [](ckc_ioctl_record* r) { r->pbus_id = -1; }, EINVAL},
      {CKC_IOCTL_SET_PERI, [](ckc_ioctl_record* r) { r->peri_id = 35; }, EINVAL},
      {CKC_IOCTL_GET_DDI, [](ckc_ioctl_record* r) { r->ddi_id = 9; }, EINVAL},
      {0xF704, [](ckc_ioctl_record*) {}, ENOTTY},
  };
  for (const Case& c : cases) {
    ckc_ioctl_record rec{};
    c.fill(&rec);
    errno = 0;
    EXPECT_EQ(board_ckc_request(c.code, &rec), -1) << std::hex << c.code;
    EXPECT_EQ(errno, c.err) << std::hex << c.code;
  }
}

TEST(CkcDeathTest, OutOfRangeItemsEndTheProcessAfterTheRangeMessage) {
  // Peripheral bus items count from 1, so 0 and 35 lie just outside the range on either side.
  unsigned char zero = 0, big = 35;
  // CPU presets count from 0 although the message counts from 1, so 60 is already one too many.
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(to_stderr([] { cpu_ckc_set(60); }), testing::ExitedWithCode(255), "Enter CPU value \\(1 ~ 60\\)");
  EXPECT_EXIT(to_stderr([] { cpu_ckc_set(-1); }), testing::ExitedWithCode(255), "Enter CPU value");
  EXPECT_EXIT(to_stderr([] { bus_ckc_set(24); }), testing::ExitedWithCode(255), "Enter BUS value \\(1 ~ 21\\)");
  EXPECT_EXIT(to_stderr([&] { fbus_ckc_set(&zero, 1); }), testing::ExitedWithCode(255),
              "Enter fbus value \\(1 ~ 34\\)");
  EXPECT_EXIT(to_stderr([&] { fbus_ckc_set(&big, 1); }), testing::ExitedWithCode(255), "Enter fbus value \\(1 ~ 34\\)");
  EXPECT_EXIT(to_stderr([] { peri_ckc_off(35); }), testing::ExitedWithCode(255), "Enter value \\(1 ~ 35\\)");
  EXPECT_EXIT(to_stderr([] { ddi_ckc_set(9, 0); }), testing::ExitedWithCode(255), "Enter value \\(1 ~ 9\\)");
  EXPECT_EXIT(to_stderr([] { etc_ckc_on(6); }), testing::ExitedWithCode(255), "Enter value \\(1 ~ 6\\)");
  bus_ckc_set(23);  // the check allows all 24 presets
  EXPECT_EQ(board_ckc_mbus_freq(), 1250000);
}

TEST(CkcDeathTest, FailingRequestsEndTheProcessAfterTheirMessage) {
  struct Case {
    unsigned long fail;
    void (*call)();
    const char* message;
  };
  // The message tells which step failed: a refused setting prints "ioctl_set_msg failed", a
  // refused reading prints "ioctl error".
  const Case cases[] = {
      {CKC_IOCTL_SET_CPU, [] { cpu_ckc_set(2); }, "ioctl_set_msg failed: -1"},
      {CKC_IOCTL_GET_CPU, [] { cpu_ckc_set(2); }, "ioctl error"},
      {CKC_IOCTL_SET_MBUS, [] { bus_ckc_set(5); }, "ioctl_set_msg failed: -1"},
      {CKC_IOCTL_GET_PBUS,
       [] {
         unsigned char i = 3;
         fbus_ckc_set(&i, 3);
       },
       "ioctl error"},
      {CKC_IOCTL_GET_PERI, [] { peri_ckc_off(1); }, "ioctl error"},
      {CKC_IOCTL_SET_ETC, [] { etc_ckc_on(0); }, "ioctl_set_msg failed: -1"},
  };
  for (const Case& c : cases) {
    board_ckc_fail_next(c.fail);
    EXPECT_EXIT(to_stderr(c.call), testing::ExitedWithCode(255), c.message) << std::hex << c.fail;
    // Disarmed after each case, so a fault that was not used up cannot hit the next one.
    board_ckc_fail_next(0);
  }

  board_ckc_fail_open(true);
  EXPECT_EXIT(to_stderr([] { cpu_ckc_set(2); }), testing::ExitedWithCode(255),
              "Can't open device file : /dev/soc-ioctl-ckc");
  // bus_ckc_set reports the failed open with the general message, unlike cpu_ckc_set, which names
  // the device.
  EXPECT_EXIT(to_stderr([] { bus_ckc_set(2); }), testing::ExitedWithCode(255), "ioctl error");
  testing::internal::CaptureStdout();
  EXPECT_EQ(cur_ckc_get(0), -1);  // the reading fails softly
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open device file : /dev/soc-ioctl-ckc\n");
  board_ckc_fail_open(false);
  board_ckc_fail_next(CKC_IOCTL_GET_PBUS);
  EXPECT_EQ(cur_ckc_get(1), -1);
  // The fault hits a single request. The second reading succeeds and gives 0, meaning no matching
  // item, which callers must keep apart from the -1 of a failure.
  EXPECT_EQ(cur_ckc_get(1), 0);
}

}  // namespace
