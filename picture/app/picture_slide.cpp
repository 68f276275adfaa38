// The slideshow's clock and step.
#include "picture_slide.h"

#include "zarnof/zarnof.h"

namespace {

// Drives the show from a periodic tick. Toggling on notes the list index and starts the clock;
// each step flips once the interval has passed, and the show ends when the next index is the
// starting one or a flip is refused. Both ways of ending clear the ring's slideshow flag and
// resume the held tasks.
constexpr int conTaskPowerOff = 0, conTaskBacklightOff = 1;
constexpr int conTaskSuspend = 2, conTaskResume = 3;

void hold_tasks(bool hold) {
  int state = hold ? conTaskSuspend : conTaskResume;
  SetTimingtaskStaus(conTaskPowerOff, state);
  SetTimingtaskStaus(conTaskBacklightOff, state);
}

// A clock of 0 means stopped, so a tick of exactly 0 is stored as 1.
uint32_t running_tick(uint32_t now) { return now ? now : 1; }

}  // namespace

void SlideTimeingStart(PictureSlide* slide, uint32_t now) {
  if (slide->on) slide->clock = running_tick(now);
}

void SlideTimeingEnd(PictureSlide* slide) { slide->clock = 0; }

int picture_slide_toggle(PictureSlide* slide, PictureRing* ring, uint32_t now) {
  slide->on = slide->on == 0 ? 1 : 0;
  ring->slideshow = slide->on;
  if (slide->on) {
    slide->start_index = player_list_get_current_index();
    SlideTimeingStart(slide, now);
  } else {
    SlideTimeingEnd(slide);
  }
  hold_tasks(slide->on != 0);
  return slide->on;
}

int picture_slide_step(PictureSlide* slide, PictureRing* ring, RenderPane* pane, uint32_t now) {
  if (!slide->on || !slide->clock) return 0;
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is 512.
  if (now - slide->clock < (uint32_t)slide->interval) return 0;
  slide->clock = running_tick(now);
  // Keeps the remainder below from dividing by zero when the ring counts no files.
  int files = ring->files > 0 ? ring->files : 1;
  int next = (player_list_get_current_index() + 1) % files;
  // Begun on index 2 of 5 files, the show flips to 3, 4, 0 and 1, then stops because 2 would be
  // next.
  if (next != slide->start_index && FlipNext(ring, pane)) return 1;
  slide->on = 0;
  ring->slideshow = 0;
  SlideTimeingEnd(slide);
  hold_tasks(false);
  return -1;
}
