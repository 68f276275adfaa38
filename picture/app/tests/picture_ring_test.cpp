// The picture ring against the platform's play list and a decoder that finishes on demand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_flip.h"
#include "picture_ring.h"
#include "picture_slide.h"
#include "zarnof/zarnof.h"

namespace {

// Drives PatrolSurface, SetCurrentSurface, FlipDirection and the slideshow step over a real play
// list, with a fake decoder in place of the image player. PatrolSurface picks a slot and calls
// fake_decode, which records the name and leaves the slot decoding until settle or the test itself
// marks it decoded. The tests then compare three things that have to move together: the slot
// shown, the play list's current index and the order of decodes. The play list and the two globals
// outlive a test, so start has to run before anything else in each one.
std::vector<std::u16string> g_decodes;
// What the ring is told when it asks whether the decoder is free. Set to false it plays a decode
// that goes on running, and PatrolSurface then starts nothing new.
bool g_idle = true;

bool fake_idle() { return g_idle; }
void fake_decode(const char16_t* file, PictureSurface* into) {
  g_decodes.push_back(file);
  std::u16string_view name(file);
  name.copy(into->file, PICTURE_FILE_CHARS - 1);
  into->file[name.size()] = 0;
  into->codec = name.ends_with(u".gif") ? PICTURE_CODEC_GIF : 1;
  into->state = PICTURE_DECODING;
}

class PictureRingTest : public testing::Test {
 protected:
  PictureSurface surfaces[PICTURE_RING_SLOTS]{};
  PictureRing ring{};

  // Can be called again inside one test: it empties the decode record and the play list and puts
  // the slots back to waiting. The list index is set after the names are added, because it refers
  // to an entry in the new list.
  void start(const std::vector<std::u16string>& files, int index, int slideshow = 0) {
    g_decodes.clear();
    g_idle = true;
    player_list_init();
    for (auto& f : files) player_list_add(f.c_str());
    player_list_set_current_index(index);
    for (int i = 0; i < PICTURE_RING_SLOTS; ++i) {
      surfaces[i] = {};
      surfaces[i].state = PICTURE_WAITING;
      surfaces[i].zoom = 100;
      ring.slots[i] = &surfaces[i];
    }
    ring.current = 0;
    ring.slideshow = slideshow;
    ring.files = (int)files.size();
    ring.decoder = {fake_idle, fake_decode};
  }
  // Decodes until the ring needs nothing more, finishing each decode at once.
  void settle() {
    // Two things end the loop besides PatrolSurface returning false: a pass that left its slot in
    // another state than decoding, and a GIF in the current slot. Such a GIF keeps the real
    // decoder busy, so its neighbours stay undecoded here too.
    for (bool first = true; PatrolSurface(&ring, first); first = true) {
      PictureSurface* s = ring.slots[ring.decoding];
      if (s->state != PICTURE_DECODING) break;
      s->state = PICTURE_DECODED;
      if (s->codec == PICTURE_CODEC_GIF && ring.decoding == ring.current) break;
    }
  }
  std::u16string shown() { return picture_ring_at(&ring, 0)->file; }
};

// With one file there is no neighbour to prefetch, so the other slots end up empty. Even a running
// show may not wrap from the file onto itself.
TEST_F(PictureRingTest, ASingleFileRefusesEveryStep) {
  start({u"/a.jpg"}, 0);
  settle();
  EXPECT_EQ(g_decodes, std::vector<std::u16string>{u"/a.jpg"});
  for (int d : {1, 2, 3, 4}) EXPECT_EQ(picture_ring_at(&ring, d)->state, PICTURE_EMPTY);
  EXPECT_EQ(SetCurrentSurface(&ring, 1), nullptr);
  EXPECT_EQ(SetCurrentSurface(&ring, -1), nullptr);
  ring.slideshow = 1;
  EXPECT_EQ(SetCurrentSurface(&ring, 1), nullptr);
  EXPECT_EQ(player_list_get_current_index(), 0);
}

// The current file is decoded first, then the ones after it. Both forward steps work without
// another settle because b and c are already decoded, and the step back finds b still in its slot.
TEST_F(PictureRingTest, PrefetchOrderAndBackNeverWraps) {
  start({u"/a.jpg", u"/b.jpg", u"/c.jpg"}, 0);
  settle();
  EXPECT_EQ(g_decodes, (std::vector<std::u16string>{u"/a.jpg", u"/b.jpg", u"/c.jpg"}));
  EXPECT_EQ(SetCurrentSurface(&ring, -1), nullptr);
  EXPECT_EQ(player_list_get_current_index(), 0);
  ASSERT_NE(SetCurrentSurface(&ring, 1), nullptr);
  EXPECT_EQ(shown(), u"/b.jpg");
  EXPECT_EQ(player_list_get_current_index(), 1);
  ASSERT_NE(SetCurrentSurface(&ring, 1), nullptr);
  EXPECT_EQ(shown(), u"/c.jpg");
  EXPECT_EQ(SetCurrentSurface(&ring, 1), nullptr);  // the last, no show
  ASSERT_NE(SetCurrentSurface(&ring, -1), nullptr);
  EXPECT_EQ(shown(), u"/b.jpg");
}

// Both rounds leave the neighbour waiting behind a busy decoder. With a.jpg shown the step is
// refused and the index stays 0; with a.gif, whose decode might never end, the step is allowed and
// the index becomes 1.
TEST_F(PictureRingTest, ADecodingNeighbourIsRefusedUnlessTheCurrentIsAGif) {
  for (const char16_t* first : {u"/a.jpg", u"/a.gif"}) {
    start({first, u"/b.jpg"}, 0);
    PatrolSurface(&ring, true);
    picture_ring_at(&ring, 0)->state = PICTURE_DECODED;
    g_idle = false;  // the current one still decodes (a looping GIF)
    EXPECT_TRUE(PatrolSurface(&ring, false));
    EXPECT_EQ(g_decodes.size(), 1u);
    EXPECT_EQ(picture_ring_at(&ring, 1)->state, PICTURE_WAITING);
    bool gif = std::u16string_view(first).ends_with(u".gif");
    EXPECT_EQ(SetCurrentSurface(&ring, 1) != nullptr, gif);
    EXPECT_EQ(player_list_get_current_index(), gif ? 1 : 0);
  }
}

TEST_F(PictureRingTest, AShowStartedOnTheLastFileWrapsToTheSlotHoldingTheFirst) {
  start({u"/a.jpg", u"/b.jpg", u"/c.jpg"}, 2);
  settle();  // no show yet: the next slots are empty, the previous hold b and a
  EXPECT_EQ(picture_ring_at(&ring, 1)->state, PICTURE_EMPTY);
  ring.slideshow = 1;
  ASSERT_NE(SetCurrentSurface(&ring, 1), nullptr);
  EXPECT_EQ(shown(), u"/a.jpg");
  EXPECT_EQ(player_list_get_current_index(), 0);

  // With the next entry in no slot the step is refused and the list stays.
  start({u"/a.jpg", u"/b.jpg", u"/c.jpg"}, 2);
  settle();
  ring.slideshow = 1;
  // Emptying the slot that holds a.jpg takes away the wrap's target, while c.jpg stays decoded and
  // current.
  for (PictureSurface& s : surfaces)
    if (std::u16string_view(s.file) == u"/a.jpg") s.state = PICTURE_EMPTY;
  EXPECT_EQ(SetCurrentSurface(&ring, 1), nullptr);
  EXPECT_EQ(player_list_get_current_index(), 2);
  EXPECT_EQ(shown(), u"/c.jpg");
}

TEST_F(PictureRingTest, KeysAndDragsFlipAndTheNewPictureComesInBeside) {
  start({u"/a.jpg", u"/b.jpg"}, 0);
  settle();
  for (PictureSurface& p : surfaces) p.width = 800, p.height = 480;
  // Room for two 800 x 480 screens of 16-bit pixels, the same size as a slot's buffer in the
  // viewer.
  std::vector<uint16_t> bits(2 * 800 * 480);
  RenderPane pane = {bits.data(), {800, 480}, 0, nullptr};
  picture_ring_at(&ring, 0)->x = -30;
  EXPECT_EQ(FlipDirection(&ring, &pane, -30), 0);
  picture_ring_at(&ring, 0)->x = 0;
  EXPECT_EQ(FlipDirection(&ring, &pane, -99), 1);
  EXPECT_EQ(shown(), u"/b.jpg");
  // The new picture starts outside the screen on the side it comes from: 816 is the screen width
  // of 800 plus a gap of 16. A step back gives the mirrored -816.
  EXPECT_EQ(picture_ring_at(&ring, 0)->x, 816);
  picture_ring_at(&ring, 0)->x = 0;  // snapped into place
  EXPECT_EQ(FlipDirection(&ring, &pane, -99), 0);  // the last, no show
  EXPECT_EQ(FlipDirection(&ring, &pane, 99), -1);
  EXPECT_EQ(shown(), u"/a.jpg");
  EXPECT_EQ(picture_ring_at(&ring, 0)->x, -816);  // comes in from the left
}

// The clock starts at 1000 with an interval of 2000, so 2999 is one millisecond early and 3000 is
// due. Each step restarts the clock, which makes the next ones due at 5000 and 7000. The show
// began on c, so the step that would return to c ends it and leaves b on screen.
TEST_F(PictureRingTest, AThreeFileShowStartedOnTheLastStopsAfterOneRound) {
  start({u"/a.jpg", u"/b.jpg", u"/c.jpg"}, 2);
  settle();
  std::vector<uint16_t> bits(2 * 800 * 480);
  RenderPane pane = {bits.data(), {800, 480}, 0, nullptr};
  PictureSlide slide = {0, 2000, 0, 0};
  EXPECT_EQ(picture_slide_toggle(&slide, &ring, 1000), 1);
  // Both timing tasks read 2 while the show runs and 3 once it has ended by itself.
  EXPECT_EQ(GetTimingtaskStaus(0), 2);
  EXPECT_EQ(GetTimingtaskStaus(1), 2);
  EXPECT_EQ(picture_slide_step(&slide, &ring, &pane, 2999), 0);  // interval not yet over
  EXPECT_EQ(picture_slide_step(&slide, &ring, &pane, 3000), 1);
  EXPECT_EQ(shown(), u"/a.jpg");
  settle();
  EXPECT_EQ(picture_slide_step(&slide, &ring, &pane, 5000), 1);
  EXPECT_EQ(shown(), u"/b.jpg");
  settle();
  EXPECT_EQ(picture_slide_step(&slide, &ring, &pane, 7000), -1);  // c again: one round
  EXPECT_EQ(shown(), u"/b.jpg");
  EXPECT_EQ(slide.on, 0);
  EXPECT_EQ(slide.clock, 0u);
  EXPECT_EQ(GetTimingtaskStaus(0), 3);
  EXPECT_EQ(GetTimingtaskStaus(1), 3);
}

}  // namespace
