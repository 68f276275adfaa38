// The log's exact output on standard output and its level threshold.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "soc_log.h"

namespace {

// Checks the log by redirecting standard output around a plain function and comparing the text it
// printed. The cases cover each message form at each threshold, the parsing of level names,
// equality with printf, and whole lines from competing threads. The threshold is shared by the
// whole process, so tests that change it put info back at their end. The first test expects info
// at the start, which needs SOC_LOG_LEVEL to be unset, unknown or "info".
std::string captured(void (*print)()) {
  testing::internal::CaptureStdout();
  print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

int g_line[4];

// One message of each form; the prefixed ones record their line.
void print_each() {
  // __LINE__ + 1 must name the line of the macro call, so nothing may be inserted between each of
  // these assignments and the call below it.
  g_line[0] = __LINE__ + 1;
  SOC_LOG("info %d \n", 1);
  g_line[1] = __LINE__ + 1;
  SOC_WARN("warn %s\n", "w");
  g_line[2] = __LINE__ + 1;
  SOC_ERR("err \n");
  g_line[3] = __LINE__ + 1;
  SOC_DEBUG("chat %d\n", 5);
  soc_log_info("[CDMX] plain %d\n", 4);
  soc_log_warn("[CDMX] plain warn");
  soc_log_error("[CDK_CORE] [Err:%4d] plain\n", -3);
  soc_log_debug("[CLK] plain chat\n");
}

// Builds the prefix shared by the macros; warnings and errors add their level word after it.
std::string at(int line) { return "print_each(" + std::to_string(line) + ") : "; }

}  // namespace

TEST(SocLog, EachFormPrintsItsTextWhileItsLevelPasses) {
  EXPECT_EQ(soc_log_get_level(), soc_log_level::info);  // everything prints at start
  // This run's output is dropped; it only fills g_line, which the expected strings below are built
  // from.
  captured(print_each);                                  // the lines are known from here on
  const std::string info = at(g_line[0]) + "info 1 \n", warn = at(g_line[1]) + "warning : warn w\n",
                    err = at(g_line[2]) + "error : err \n", debug = at(g_line[3]) + "chat 5\n";
  // %4d pads -3 to four characters, giving two spaces before it. The plain warning has no newline,
  // so the plain error follows it on the same line.
  const std::string pdebug = "[CLK] plain chat\n", pinfo = "[CDMX] plain 4\n", pwarn = "[CDMX] plain warn", perr = "[CDK_CORE] [Err:  -3] plain\n";
  struct Case {
    soc_log_level threshold;
    std::string want;
  } cases[] = {
      {soc_log_level::debug, info + warn + err + debug + pinfo + pwarn + perr + pdebug},
      {soc_log_level::info, info + warn + err + pinfo + pwarn + perr},
      {soc_log_level::warning, warn + err + pwarn + perr},
      {soc_log_level::error, err + perr},
      {soc_log_level::off, ""},
  };
  for (const Case& c : cases) {
    soc_log_set_level(c.threshold);
    EXPECT_EQ(soc_log_get_level(), c.threshold);
    EXPECT_EQ(captured(print_each), c.want) << static_cast<int>(c.threshold);
  }
  soc_log_set_level(soc_log_level::info);
}

// Passes the text straight to the parser, because the environment variable is read only once per
// process, at the first use of the threshold.
TEST(SocLog, VariableNamesTheStartingLevel) {
  struct Case {
    const char* text;
    soc_log_level want;
  } cases[] = {
      {nullptr, soc_log_level::info}, {"", soc_log_level::info},         {"loud", soc_log_level::info},
      {"DEBUG", soc_log_level::info}, {"off", soc_log_level::off},       {"error", soc_log_level::error},
      {"warning", soc_log_level::warning}, {"info", soc_log_level::info}, {"debug", soc_log_level::debug},
  };
  for (const Case& c : cases) EXPECT_EQ(soc_log_level_parse(c.text, soc_log_level::info), c.want) << (c.text ? c.text : "null");
}

TEST(SocLog, PlainFormIsPrintfByteForByte) {
  // Static, because lambdas that convert to plain function pointers cannot capture locals.
  static int n_printf, n_log;
  struct Case {
    void (*with_printf)();
    void (*with_log)();
  } cases[] = {
      {[] { n_printf = printf("%s(%d) : 100%% %-5s|%08.3f\n", "f", 7, "ab", 3.25); },
       [] { n_log = soc_log_info("%s(%d) : 100%% %-5s|%08.3f\n", "f", 7, "ab", 3.25); }},
      {[] { n_printf = printf("%lld %c %x %p ", -5LL, 'q', 0xBEEFu, (void*)0); },
       [] { n_log = soc_log_info("%lld %c %x %p ", -5LL, 'q', 0xBEEFu, (void*)0); }},
      {[] { n_printf = printf("[OMX_CDKVDEC]vpu_displayindex_full "); },
       [] { n_log = soc_log_info("[OMX_CDKVDEC]vpu_displayindex_full "); }},
      {[] { n_printf = printf("%s", ""); }, [] { n_log = soc_log_info("%s", ""); }},
  };
  for (const Case& c : cases) {
    // The printf run comes first and sets both the expected text and n_printf, so no expected
    // output is spelled out by hand.
    std::string want = captured(c.with_printf);
    EXPECT_EQ(captured(c.with_log), want);
    EXPECT_EQ(n_log, n_printf) << want;
  }
  // Above the threshold the plain form must print nothing and return 0, which also replaces the
  // count left in n_log by the loop.
  soc_log_set_level(soc_log_level::error);
  EXPECT_EQ(captured(cases[0].with_log), "");
  EXPECT_EQ(n_log, 0);
  soc_log_set_level(soc_log_level::info);
}

// The prefix and the message go out as one write: lines of threads never interleave.
TEST(SocLog, LinesOfThreadsStayWhole) {
  constexpr int conThreads = 4, conLines = 2000;
  std::string out = captured([] {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < conThreads; ++t)
      threads.emplace_back([t, &ready] {
        // Each thread counts itself in and spins until all four are there, so that their output
        // overlaps instead of running one thread after another.
        ready.fetch_add(1);
        while (ready.load() < conThreads) std::this_thread::yield();
        for (int i = 0; i < conLines; ++i) SOC_ERR("thread %d line %d \n", t, i);
      });
    for (std::thread& th : threads) th.join();
  });
  int whole = 0;
  size_t from = 0;
  for (size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
    int t = -1, i = -1, used = 0;
    std::string line = out.substr(from, end - from);
    // The function name inside a lambda is "operator()", and %*d skips the line number. %n is not
    // counted in sscanf's result, so 2 means both numbers were read, and used equal to the line's
    // length rules out text from another thread at the end.
    whole += sscanf(line.c_str(), "operator()(%*d) : error : thread %d line %d %n", &t, &i, &used) == 2 &&
             used == (int)line.size();
  }
  // 4 threads of 2000 lines must give 8000 whole lines; a split or merged line lowers the count.
  EXPECT_EQ(whole, conThreads * conLines);
  // from stands just past the last newline, so equality shows that no unfinished text follows it.
  EXPECT_EQ(from, out.size());
}
