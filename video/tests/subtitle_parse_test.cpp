/*
 * Runs each subtitle parser on text held in memory and compares the entries it stores, with times
 * in milliseconds. The text goes into the shared g_SubtitleClass through subtitle_set_text, the
 * parser fills the list there, and subtitle_entries reads it back as rows; SubtitleDeinit ends
 * each test so that the next one starts empty. A table covers the formats, and separate tests
 * cover the limits: a NUL in the text, repeated failures and the number of entries.
 */
#include <gtest/gtest.h>

#include "subtitle_test_util.h"

namespace {

using Parser = int (*)(SubtitleClass*);

// An empty expected list stands for input that yields no entries; the parser's return value is
// then left unchecked.
struct ParseCase {
  const char* name;
  Parser parse;
  const char* text;
  std::vector<SubtitleRow> expected;
};

// Fractions are decimal, not a count of milliseconds: 01:02.1 is 62 s plus 100 ms, so 62100, and
// 01:03.12 is 63120. A time with two parts is minutes and seconds. A damaged time, such as one
// with the letter O for a zero, drops its entry but not the next. SSA text is the tenth field, and
// commas inside it are kept. A SMI cue ends at the next sync, so the cue at 5000 followed by a
// sync at 4000 would end before it starts and is dropped.
const ParseCase conParseCases[] = {
    {"srt_crlf", SubtitleSRT_Init,
     "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n",
     {{1000, 2500, "Hello"}, {3000, 4000, "World"}}},
    {"srt_lf_two_lines", SubtitleSRT_Init,
     "1\n00:00:01.5 --> 00:00:02.25\nline one\nline two\n\n2\n1:00:00,007 --> 1:00:01,000\nx\n",
     {{1500, 2250, "line one\nline two"}, {3600007, 3601000, "x"}}},
    {"srt_cr_only_and_minutes_seconds", SubtitleSRT_Init,
     "1\r01:02.1 --> 01:03.12\rshort\r\r2\r01:04 --> 01:05\rtwo\r",
     {{62100, 63120, "short"}, {64000, 65000, "two"}}},
    {"srt_tags_and_trailing_blanks", SubtitleSRT_Init,
     "1\n00:00:01,000-->00:00:02,000\n<i>Hi</i> <font color=\"red\">there</font>  \t\n",
     {{1000, 2000, "Hi there"}}},
    {"srt_no_blank_before_next_serial", SubtitleSRT_Init,
     "1\n00:00:01,000 --> 00:00:02,000\nfirst\n2\n00:00:03,000 --> 00:00:04,000\nsecond\n",
     {{1000, 2000, "first"}, {3000, 4000, "second"}}},
    {"srt_seven_lines_keeps_six", SubtitleSRT_Init,
     "1\n00:00:01,000 --> 00:00:02,000\na\nb\nc\nd\ne\nf\ng\n\n2\n00:00:03,000 --> 00:00:04,000\nz\n",
     {{1000, 2000, "a\nb\nc\nd\ne\nf"}, {3000, 4000, "z"}}},
    {"srt_lf_damaged_entry_skipped_alone", SubtitleSRT_Init,
     "1\n00:00:01,000 --> 00:00:02,000\nok1\n\n2\n00:xx --> 00:00:04,000\nbad\n\n"
     "3\n00:00:05,000 --> 00:00:06,000\nok3\n",
     {{1000, 2000, "ok1"}, {5000, 6000, "ok3"}}},
    {"srt_partly_readable_time_refuses_the_entry", SubtitleSRT_Init,
     "1\n00:02:20,000 --> 00:02:2O,375\nbad end\n\n2\n00:02:2O,375 --> 00:02:25,000\nbad start\n\n"
     "3\n00:02:30,000 --> 00:02:31,000\nok\n",
     {{150000, 151000, "ok"}}},
    {"sub_header_and_entries", SubtitleSUB_Init,
     "[INFORMATION]\n[TITLE]x\n[END INFORMATION]\n[SUBTITLE]\n00:00:01.00,00:00:02.00\nOne\n\n"
     "00:00:03.50,00:00:04.00\nTwo\n",
     {{1000, 2000, "One"}, {3500, 4000, "Two"}}},
    {"txt_braces", SubtitleTXT_Init, "{100}{900}first  \n{1000} {2000}second\nbroken\n{3000}{4000}third\n",
     {{100, 900, "first"}, {1000, 2000, "second"}, {3000, 4000, "third"}}},
    {"ssa_text_field_nine", SubtitleSSA_Init,
     "[Script Info]\nTitle: t\n[V4+ Styles]\nStyle: Default\n[Events]\n"
     "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
     "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,  Hello, world  \n"
     "Dialogue: 0,0:00:03.00\n"
     "Dialogue: 0,0:01:00.00,0:01:01.00,Default,,0,0,0,,Bye\n",
     {{1000, 2500, "Hello, world"}, {60000, 61000, "Bye"}}},
    {"ssa_line_breaks_and_override_codes", SubtitleSSA_Init,
     "[V4+ Styles]\n[Events]\n"
     "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
     "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8}{\\i1}Top\\Nline{\\i0}\\ntwo {unclosed\n",
     {{1000, 2000, "Top\nline\ntwo {unclosed"}}},
    {"ssa_text_elsewhere_fails", SubtitleSSA_Init,
     "[Events]\nFormat: Layer, Start, End, Text, Style\nDialogue: 0,0:00:01.00,0:00:02.00,Hi,x\n", {}},
    {"ssa_other_version_fails", SubtitleSSA_Init,
     "[V5 Styles]\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
     "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n",
     {}},
    {"smi_sync_nbsp", SubtitleSMI_Init,
     "<SAMI><BODY>\n<SYNC Start=1000><P Class=ENCC>Hello there\n<SYNC Start = 3000><P Class=ENCC>&nbsp;\n"
     "<sync start=4000><p>Second<br>line\n<sync start=6000><p>&NBSP\n</BODY></SAMI>\n",
     {{1000, 3000, "Hello there"}, {4000, 6000, "Second\nline"}}},
    {"smi_tags_inside_a_cue_are_skipped", SubtitleSMI_Init,
     "<SAMI><HEAD><STYLE>P { color: white }</STYLE></HEAD><BODY>\n"
     "<SYNC Start=1000><P><font color=\"yellow\">Yellow</font> words <i>after</i> tags<BR/>and <b>more</b>\n"
     "<SYNC Start=2000><P>&nbsp;</BODY></SAMI>\n",
     {{1000, 2000, "Yellow words after tags\nand more"}}},
    {"smi_back_to_back_syncs_and_cues", SubtitleSMI_Init,
     // An empty sync, then cues that follow each other without a clearing sync between them, and
     // syncs all on one line.
     "<SYNC Start=500>\n<SYNC Start=1000><P>One\n<SYNC Start=2000><P>Two\n<SYNC Start=3000><P>&nbsp;\n"
     "<SYNC Start=4000><P>&nbsp;<SYNC Start=5000><P>Three<SYNC Start=6000><P>&nbsp;<SYNC Start=7000><P>Four"
     "<SYNC Start=8000>&nbsp;\n",
     {{1000, 2000, "One"}, {2000, 3000, "Two"}, {5000, 6000, "Three"}, {7000, 8000, "Four"}}},
    {"smi_line_ends_and_a_cue_ending_before_it_starts", SubtitleSMI_Init,
     "<SYNC Start=1000><P>first\rsecond\r<SYNC Start=2000>&nbsp;\r<SYNC Start=5000><P>late\r"
     "<SYNC Start=4000><P>kept\r<SYNC Start=4500>&nbsp;\r",
     {{1000, 2000, "first\nsecond"}, {4000, 4500, "kept"}}},
    {"srt_lone_cr_and_crlf_line_ends_break_lines", SubtitleSRT_Init,
     "1\r00:00:01,000 --> 00:00:02,000\rline one\rline two\r\r"
     "2\r\n00:00:03,000 --> 00:00:04,000\r\nthree\r\nfour\r\n",
     {{1000, 2000, "line one\nline two"}, {3000, 4000, "three\nfour"}}},
};

// Without this GoogleTest would print the raw bytes of the struct in its messages. It is found
// through the type's namespace, so it must stay in the same one as ParseCase.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class SubtitleParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SubtitleParse, GivesEntries) {
  const ParseCase& c = GetParam();
  // The text must be set before the parser runs, as the parser takes nothing but the class.
  subtitle_set_text(c.text);
  int ok = c.parse(&g_SubtitleClass);
  std::vector<SubtitleRow> got = subtitle_entries();
  // Success is demanded only where entries are expected; a case with none is judged by its empty
  // list.
  if (!c.expected.empty()) {
    EXPECT_EQ(ok, 1);
  }
  // A wrong count ends the test here, since the loop uses one index for both lists.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].start, c.expected[i].start) << i;
    EXPECT_EQ(got[i].end, c.expected[i].end) << i;
    EXPECT_EQ(got[i].text, c.expected[i].text) << i;
  }
  SubtitleDeinit();
}

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SubtitleParse, ::testing::ValuesIn(conParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleParseLimits, TextMustEndAtItsLengthAndEveryScanStopsAtTheNul) {
  SubtitleInit();
  EXPECT_EQ(SubtitleSRT_Init(&g_SubtitleClass), 0);  // no text
  // A NUL inside the text ends every scan there: the entry after it is not reached.
  subtitle_set_text(std::string("1\n00:00:01,000 --> 00:00:02,000\nA\n\n", 35) + std::string(1, '\0') +
                    "2\n00:00:03,000 --> 00:00:04,000\nB\n");
  // The first entry is 2 + 30 + 3 = 35 bytes, given as an explicit length. The NUL is added as a
  // separate string, because the text after it would be lost if the whole were passed as one plain
  // literal. The parser still succeeds, with the one entry before the NUL.
  EXPECT_EQ(SubtitleSRT_Init(&g_SubtitleClass), 1);
  EXPECT_EQ(subtitle_entries().size(), 1u);
  // A time cut at the very end of the text is a failed entry, not a read past the end.
  subtitle_set_text("1\n00:00:01,000 --> ");
  // A return of 1 means that the text was parsed, not that it held an entry, so callers must be
  // ready for an empty list.
  EXPECT_EQ(SubtitleSRT_Init(&g_SubtitleClass), 1);
  EXPECT_TRUE(subtitle_entries().empty());
  SubtitleDeinit();
}

// Each "{x}" line is one failed attempt. After eleven of them the parser gives up and the good
// line behind them is not reached; after ten it is still read. The two halves together pin the
// limit from both sides.
TEST(SubtitleParseLimits, StopsAfterElevenFailuresOfOneEntry) {
  std::string text;
  for (int i = 0; i < 11; ++i) text += "{x}\n";
  text += "{1}{2}late\n";
  subtitle_set_text(text);
  SubtitleTXT_Init(&g_SubtitleClass);
  EXPECT_TRUE(subtitle_entries().empty());
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "{x}\n";
  subtitle_set_text(ten + "{1}{2}reached\n");
  SubtitleTXT_Init(&g_SubtitleClass);
  ASSERT_EQ(subtitle_entries().size(), 1u);
  EXPECT_EQ(subtitle_entries()[0].text, "reached");
  SubtitleDeinit();
}

TEST(SubtitleParseLimits, TakesAtMostTenThousandEntries) {
  std::string text;
  // Entry i runs from i to i + 1 ms, so the entries are in order and touch without overlapping:
  // the first is 0 to 1, the last 10004 to 10005.
  for (int i = 0; i < 10005; ++i) text += "{" + std::to_string(i) + "}{" + std::to_string(i + 1) + "}t\n";
  subtitle_set_text(text);
  SubtitleTXT_Init(&g_SubtitleClass);
  // Of the 10005 valid entries the last five are left out. The count comes straight from the
  // store, so no rows have to be built for it.
  EXPECT_EQ(subtitle_store_count(&g_SubtitleClass), 10000);
  SubtitleDeinit();
}

}  // namespace
