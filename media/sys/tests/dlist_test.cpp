// The double-linked list: one table of inserts and removals, the list's invariants checked after
// every step.
#include "sys/dlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Walks the list both ways; an empty string means the invariants hold.
std::string invariant_fault(const DList& l, std::vector<char>* contents) {
  contents->clear();
  if ((l.size == 0) != (l.head == nullptr) || (l.size == 0) != (l.tail == nullptr))
    return "size 0 not exactly when head and tail are NULL";
  if (l.head && l.head->prev) return "head.prev not NULL";
  if (l.tail && l.tail->next) return "tail.next not NULL";
  const DListElmt* last = nullptr;
  for (const DListElmt* e = l.head; e; e = e->next) {
    if (e->prev != last) return "prev link broken";
    contents->push_back(*static_cast<const char*>(e->data));
    last = e;
    if (contents->size() > size_t(l.size)) return "more elements than size";
  }
  if (last != l.tail) return "forward walk does not end at the tail";
  if (contents->size() != size_t(l.size)) return "fewer elements than size";
  return "";
}

DListElmt* nth(const DList& l, int n) {
  DListElmt* e = l.head;
  while (e && n-- > 0) e = e->next;
  return e;
}

TEST(DList, InsertAndRemoveAtBothEnds) {
  static char A = 'A', B = 'B', C = 'C', D = 'D', E = 'E', F = 'F', G = 'G';
  enum Op {
    Next,
    Prev,
    Remove
  };
  // Element argument: a position from the head, or one of these.
  constexpr int kNull = -1, kTail = -2, kStranger = -3;
  struct Step {
    Op op;
    int at;
    char* data;  // inserted, or expected back from a removal
    int result;
    const char* after;  // contents from head to tail
  };
  const Step steps[] = {
      {Next, kNull, &A, 0, "A"},   // empty list: new element is head and tail
      {Next, kNull, &B, -1, "A"},  // NULL element in a non-empty list
      {Prev, kNull, &B, -1, "A"},
      {Next, kTail, &B, 0, "AB"},  // after the tail: new tail
      {Prev, 0, &C, 0, "CAB"},     // before the head: new head
      {Next, 0, &D, 0, "CDAB"},    // in the middle
      {Prev, kTail, &E, 0, "CDAEB"},
      {Remove, kNull, nullptr, -1, "CDAEB"},
      {Remove, 2, &A, 0, "CDEB"},     // from the middle
      {Remove, kTail, &B, 0, "CDE"},  // the tail: its predecessor becomes the tail
      {Remove, 0, &C, 0, "DE"},       // the head: its successor becomes the head
      {Remove, kTail, &E, 0, "D"},
      {Remove, 0, &D, 0, ""},                // the only element
      {Remove, kStranger, nullptr, -1, ""},  // empty list
      {Next, kStranger, &F, 0, "F"},         // an element given for an empty list is ignored
      {Remove, 0, &F, 0, ""},
      {Prev, kNull, &G, 0, "G"},
  };
  DList list;
  dlist_init(&list, nullptr);
  DListElmt stranger{};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    const Step& s = steps[i];
    DListElmt* el = nullptr;
    if (s.at == kTail)
      el = list.tail;
    else if (s.at == kStranger)
      el = &stranger;
    else if (s.at >= 0)
      el = nth(list, s.at);
    int r;
    if (s.op == Remove) {
      void* data = nullptr;
      r = dlist_remove_elmt(&list, el, &data);
      if (r == 0) {
        EXPECT_EQ(data, s.data) << "step " << i;
      }
    } else {
      r = (s.op == Next ? dlist_insert_nextelmt : dlist_insert_prevelmt)(&list, el, s.data);
    }
    EXPECT_EQ(r, s.result) << "step " << i;
    std::vector<char> contents;
    EXPECT_EQ(invariant_fault(list, &contents), "") << "step " << i;
    EXPECT_EQ(std::string(contents.begin(), contents.end()), s.after) << "step " << i;
  }
  EXPECT_EQ(stranger.prev, nullptr);
  EXPECT_EQ(stranger.next, nullptr);
  dlist_destroy(&list);
}

std::vector<char> g_destroyed;
void record_destroy(void* data) {
  g_destroyed.push_back(*static_cast<char*>(data));
}

TEST(DList, DestroyCallsTheDestroyFunctionFromTheTailAndClearsTheRecord) {
  static char A = 'A', B = 'B', C = 'C';
  DList list;
  dlist_init(&list, record_destroy);
  ASSERT_EQ(dlist_insert_nextelmt(&list, nullptr, &A), 0);
  ASSERT_EQ(dlist_insert_nextelmt(&list, list.tail, &B), 0);
  ASSERT_EQ(dlist_insert_nextelmt(&list, list.tail, &C), 0);
  dlist_destroy(&list);
  EXPECT_EQ(std::string(g_destroyed.begin(), g_destroyed.end()), "CBA");
  DList zero;
  memset(&zero, 0, sizeof zero);
  EXPECT_EQ(memcmp(&list, &zero, sizeof list), 0);
}

}  // namespace
