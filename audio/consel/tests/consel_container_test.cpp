// The list and stack containers: edge cases with their messages and the printer of each.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "consel_list.h"
#include "consel_stack.h"
#include "consel_test_util.h"

namespace {

// The list's records as strings, head to tail, and checked backwards too.
std::vector<std::string> contents(ConselList* list) {
  // A record's bytes lie directly behind its node header, at n + 1, and are taken by size, so
  // embedded zeros would be kept.
  std::vector<std::string> out;
  for (ConselListNode* n = list->head; n; n = n->next)
    out.emplace_back(reinterpret_cast<const char*>(n + 1), n->size);
  std::vector<std::string> back;
  for (ConselListNode* n = list->tail; n; n = n->prev) back.emplace_back(reinterpret_cast<const char*>(n + 1), n->size);
  // The tail-to-head walk, reversed, must equal the head-to-tail walk. This catches a prev link or
  // tail that an insert or delete left wrong even when the next links are right.
  EXPECT_EQ(std::vector<std::string>(back.rbegin(), back.rend()), out);
  EXPECT_EQ((size_t)list->count, out.size());
  return out;
}

// Index -2 appends, so the list has the order of the arguments. The caller closes it.
ConselList* list_of(std::initializer_list<const char*> items) {
  ConselList* list = consel_list_open(0);
  for (const char* s : items) EXPECT_EQ(consel_list_addnode(list, -2, s, (int)strlen(s)), 1);
  return list;
}

TEST(ConselList, InsertPositionsAndLookupFromBothEnds) {
  struct Case {
    int index;
    std::vector<std::string> after;
  };
  // Index -1 inserts in front and -2 at the end, while an index from 0 up inserts behind that
  // node: 1 puts n between b and c. Index 2 names the last of three nodes and so gives the same
  // order as -2.
  const Case cases[] = {
      {-1, {"n", "a", "b", "c"}}, {1, {"a", "b", "n", "c"}}, {-2, {"a", "b", "c", "n"}},
      {0, {"a", "n", "b", "c"}},  {2, {"a", "b", "c", "n"}},
  };
  for (const Case& c : cases) {
    ConselList* list = list_of({"a", "b", "c"});
    EXPECT_EQ(consel_list_addnode(list, c.index, "n", 1), 1) << c.index;
    EXPECT_EQ(contents(list), c.after) << c.index;
    // Every index reaches its node, walked from the head or from the tail.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(*static_cast<char*>(consel_list_getnodeptr(list, i)), c.after[i][0]) << c.index << " " << i;
    // For lookups the two negative indexes name the head and the tail.
    EXPECT_EQ(*static_cast<char*>(consel_list_getnodeptr(list, -1)), c.after.front()[0]);
    EXPECT_EQ(*static_cast<char*>(consel_list_getnodeptr(list, -2)), c.after.back()[0]);
    consel_list_close(list);
  }
  // Into an empty list any index inserts the only node.
  ConselList* list = consel_list_open(0);
  EXPECT_EQ(consel_list_addnode(list, 7, "x", 1), 1);
  EXPECT_EQ(contents(list), std::vector<std::string>{"x"});
  consel_list_close(list);
}

TEST(ConselList, DataCopiesEndInTwoZeroBytesAndDeletes) {
  ConselList* list = list_of({"ab", "cde"});
  // Zeroed in full, so the string comparison below finds a terminator behind the three copied
  // bytes whether or not the call writes one.
  char out[8] = {};
  EXPECT_EQ(consel_list_getnodedata(list, 1, out), 3);
  EXPECT_STREQ(out, "cde");
  // A null destination asks for the size alone.
  EXPECT_EQ(consel_list_getnodedata(list, 0, nullptr), 2);
  auto* p = static_cast<const unsigned char*>(consel_list_getnodeptr(list, 0));
  // "ab" fills p[0] and p[1]; the two bytes behind the record must be zero.
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 0);
  EXPECT_EQ(consel_list_delnode(list, 0), 1);
  EXPECT_EQ(contents(list), std::vector<std::string>{"cde"});
  // After the first delete "cde" has moved from index 1 to 0, so the same index now removes the
  // last node, and both ends must become null.
  EXPECT_EQ(consel_list_delnode(list, 0), 1);
  EXPECT_EQ(list->head, nullptr);
  EXPECT_EQ(list->tail, nullptr);
  EXPECT_EQ(consel_list_delnode(list, 0), 0);  // empty: no message
  ConselList* other = list_of({"a", "b"});
  // Empties the list but keeps its handle, which still has to be closed.
  EXPECT_EQ(consel_list_delall(other), 1);
  EXPECT_EQ(consel_list_getcount(other), 0);
  EXPECT_EQ(consel_list_addnode(other, -2, "z", 1), 1);  // still a usable mode-0 list
  consel_list_close(other);
  consel_list_close(list);
}

TEST(ConselList, EnumerationEndsAtTheMark) {
  ConselList* list = list_of({"a", "b"});
  // Cursor 0 starts at the head, and each call moves it on to the following node.
  ConselListCursor cursor = 0;
  void* first = consel_list_enumnodeptr(list, &cursor);
  void* second = consel_list_enumnodeptr(list, &cursor);
  EXPECT_EQ(first, consel_list_getnodeptr(list, 0));
  EXPECT_EQ(second, consel_list_getnodeptr(list, 1));
  // The end mark is already set when the last node is handed out. It differs from 0, so a further
  // call gives null instead of starting over.
  EXPECT_EQ(cursor, conConselListEnd);
  EXPECT_EQ(consel_list_enumnodeptr(list, &cursor), nullptr);
  // The ex form hands the sizes and leaves the cursor at 0 after the tail.
  cursor = 0;
  int size = 0;
  EXPECT_EQ(consel_list_enumnodeptrex(list, &cursor, &size), first);
  EXPECT_EQ(consel_list_enumnodeptrex(list, &cursor, &size), second);
  EXPECT_EQ(size, 1);
  // Here 0 is both the start and the end value, so a loop over this form has to test the cursor
  // after each call or it begins again at the head.
  EXPECT_EQ(cursor, 0u);
  consel_list_close(list);
}

TEST(ConselList, FindData) {
  ConselList* list = list_of({"k1:alpha", "k2:beta", "k1:gamma", "k"});
  // The arguments after the list are the first and last index, the sample with its length, then
  // the offset and length of the field to compare. The result is the index of the first match.
  EXPECT_EQ(consel_list_finddata(list, 0, 3, "k1", 2, 0, 2), 0);
  // Starting at 1 passes over the match in node 0 and finds the next one in node 2.
  EXPECT_EQ(consel_list_finddata(list, 1, 3, "k1", 2, 0, 2), 2);
  // The offset applies to the sample as well as to the node: bytes 3 to 6 of "xxxbeta" are "beta",
  // as they are in "k2:beta".
  EXPECT_EQ(consel_list_finddata(list, 0, 3, "xxxbeta", 7, 3, 4), 1);
  EXPECT_EQ(consel_list_finddata(list, 0, 3, "k1:", 3, 0, 3), 0);
  EXPECT_EQ(consel_list_finddata(list, 3, 3, "k1", 2, 0, 2), -1);  // the node is too short to hold the field
  EXPECT_EQ(consel_list_finddata(list, 2, 3, "zz", 2, 0, 0), 2);   // length below 1: start
  // The sign is the reverse of memcmp's: a first argument that sorts lower gives 1.
  EXPECT_EQ(consel_list_cmpdata("abc", 3, "abd"), 1);
  EXPECT_EQ(consel_list_cmpdata("abd", 3, "abc"), -1);
  EXPECT_EQ(consel_list_cmpdata("abc", 3, "abc"), 0);
  consel_list_close(list);
}

// Each refusal, its result, its text and the printer that printed it.
TEST(ConselList, RefusalsPrintThroughTheirPrinters) {
  ConselList* list = list_of({"a", "b", "c"});
  // Pointer results are compared with null to fit the table's long result. The same text can come
  // from different printers: index 3 is reported as info by getnodeptr but as an error by
  // getnodedata, and the table pins both.
  consel_expect_refusals({
      {"add null", [&] { return (long)consel_list_addnode(nullptr, 0, "x", 1); }, 0,
       consel_err("list:(!pctl) || (!pdata) || (size<=0)\n")},
      {"add size 0", [&] { return (long)consel_list_addnode(list, 0, "x", 0); }, 0,
       consel_err("list:(!pctl) || (!pdata) || (size<=0)\n")},
      {"add index 3", [&] { return (long)consel_list_addnode(list, 3, "x", 1); }, 0, consel_log("list:index overflow\n")},
      {"add index -3", [&] { return (long)consel_list_addnode(list, -3, "x", 1); }, 0, consel_log("list:index overflow\n")},
      {"del -1", [&] { return (long)consel_list_delnode(list, -1); }, 0, consel_err("list:invalide handle h\n")},
      {"del 3", [&] { return (long)consel_list_delnode(list, 3); }, 0, consel_log("list:index overflow\n")},
      {"ptr 3", [&] { return (long)(consel_list_getnodeptr(list, 3) != nullptr); }, 0, consel_log("list:index overflow\n")},
      {"data 3", [&] { return (long)consel_list_getnodedata(list, 3, nullptr); }, 0, consel_err("list:index overflow\n")},
      {"find 2..1", [&] { return (long)consel_list_finddata(list, 2, 1, "a", 1, 0, 1); }, -1,
       consel_log("list:invalide start or end\n")},
      {"find 0..3", [&] { return (long)consel_list_finddata(list, 0, 3, "a", 1, 0, 1); }, -1,
       consel_log("list:invalide start or end\n")},
      {"openex block mode", [&] { return (long)(consel_list_openex(1, 4096) != nullptr); }, 0,
       consel_err("list:block mode not supported\n")},
  });
  // None of the refused calls may have changed the list.
  EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c"}));
  consel_list_close(list);
}

TEST(ConselStack, GrowableStackPopsInReverseAcrossSegments) {
  // An item takes 1560 + 4 = 1564 of the 1572 bytes and leaves 8, so the ten pushes fill ten
  // segments.
  ConselStack* stack = consel_stack_openex(1572, 1);
  ASSERT_NE(stack, nullptr);
  std::vector<unsigned char> item(1560);
  for (int i = 0; i < 10; ++i) {
    memset(item.data(), 'a' + i, item.size());
    // The first byte carries the item's number and the rest a letter, so the pops can check both
    // the order and the last data byte next to the length.
    item[0] = (unsigned char)i;
    ASSERT_EQ(consel_stack_push(stack, item.data(), 1560), 1) << i;
  }
  // The length sits big-endian behind the data.
  EXPECT_EQ(consel_stack_popsize(stack->current->top), 1560u);
  // 1560 is 0x00000618, stored as 00 00 06 18, so top[-4] is 0 and top[-2] is 6.
  EXPECT_EQ(stack->current->top[-4], 0);
  EXPECT_EQ(stack->current->top[-2], 1560 >> 8);
  EXPECT_EQ(consel_stack_pop(stack, nullptr), 1560);  // a peek keeps the item
  for (int i = 9; i >= 0; --i) {
    std::vector<unsigned char> out(1560);
    ASSERT_EQ(consel_stack_pop(stack, out.data()), 1560) << i;
    EXPECT_EQ(out[0], i);
    EXPECT_EQ(out[1559], 'a' + i);
    // After each pop the current segment is empty but still linked to a filled one, so the stack
    // counts as empty only once item 0 is gone.
    EXPECT_EQ(consel_stack_isempty(stack), i == 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(consel_stack_pop(stack, item.data()), 0);
  EXPECT_EQ(consel_stack_isempty(stack), 1);
  // The grown segments have been freed on the way back, leaving the handle as the current segment.
  EXPECT_EQ(stack->current, stack);
  // Used again after emptying, then closed with segments still linked (the sanitizer build
  // checks that every segment is freed).
  for (int i = 0; i < 3; ++i) EXPECT_EQ(consel_stack_push(stack, item.data(), 1000), 1);
  // Each of the three items needs 1004 bytes and two do not fit into 1572, so two further segments
  // hang on the handle here.
  consel_stack_close(stack);
}

TEST(ConselStack, RefusalsAndAFixedStack) {
  ConselStack* fixed = consel_stack_open(20);
  // Takes 14 of the 20 bytes and leaves 6: too few for the same item again, but exactly enough for
  // the two-byte item pushed afterwards.
  EXPECT_EQ(consel_stack_push(fixed, "0123456789", 10), 1);
  std::string out = consel_printed([&] { EXPECT_EQ(consel_stack_push(fixed, "0123456789", 10), 0); });
  EXPECT_EQ(out, "");  // a full fixed stack refuses without a word
  EXPECT_EQ(consel_stack_push(fixed, "0123", 2), 1);
  char got[11] = {};
  EXPECT_EQ(consel_stack_pop(fixed, got), 2);
  EXPECT_STREQ(got, "01");
  consel_stack_close(fixed);

  ConselStack* growable = consel_stack_openex(1572, 1);
  // With its 4 length bytes an item of 1569 needs 1573, one more than a segment has, although the
  // stack can grow. The last push uses 1568 and fills the segment exactly.
  std::vector<char> big(1569);
  consel_expect_refusals({
      {"open 0", [] { return (long)(consel_stack_openex(0, 1) != nullptr); }, 0, consel_err("stack:nstksize<=0\n")},
      {"push null", [] { return (long)consel_stack_push(nullptr, "x", 1); }, 0,
       consel_err("stack:(!pctl) || (!h) || (size<=0)\n")},
      {"push 0", [&] { return (long)consel_stack_push(growable, "x", 0); }, 0,
       consel_err("stack:(!pctl) || (!h) || (size<=0)\n")},
      {"push larger than a segment", [&] { return (long)consel_stack_push(growable, big.data(), 1569); }, 0,
       consel_err("stack:memory overflow\n")},
      {"push exactly a segment", [&] { return (long)consel_stack_push(growable, big.data(), 1568); }, 1, ""},
      {"isempty null", [] { return (long)consel_stack_isempty(nullptr); }, 1, consel_err("stack:invalide handle h\n")},
  });
  consel_stack_close(growable);
}

}  // namespace
