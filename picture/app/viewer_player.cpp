// The viewer's ring over the image player: decoding into a slot, the decode results, flips by
// key or drag and the slideshow's tick.
#include <string_view>

#include "player_image.h"
#include "render_geometry.h"
#include "viewer.h"

namespace {

// Links the ring to the image player, one decode at a time. PatrolSurface chooses a slot and calls
// DecodePicture; the player's notice comes back to OnPlayer, which updates the slot and calls
// PatrolSurface again for the next one. FlipPicture and SlideTimer change the current slot, redraw
// and set the same chain going. The ring counts the decoder as idle only when the player is
// stopped, so player_image_stop has to come before a PatrolSurface call that should start a
// decode.
constexpr DWORD conBusyFlipMs = 200;
constexpr int conKeyFlip = 99;

PictureRing& ring() { return g_PictureUI.ring; }
bool is_gif(const PictureSurface* s) { return s->codec == PICTURE_CODEC_GIF; }

// After a flip or a show's step: every view reset and the overlay's name again.
void settle_after_flip() {
  RecoveryAllSurfaceOpertion(&ring());
  RepaintOverlay();
}

void restart_slide_clock() { SlideTimeingStart(&g_PictureUI.slide, GetTickCount()); }

}  // namespace

RenderView picture_view() { return picture_flip_view(&ring(), &g_PictureUI.pane); }

void DecodePicture(const char16_t* file, PictureSurface* surface) {
  // The show's clock stands still during a decode and OnPlayer restarts it afterwards, so a slow
  // file does not use up its own display time.
  SlideTimeingEnd(&g_PictureUI.slide);
  if (!PathFileExistsW(file)) {
    PostMessageW(g_PictureUI.hwndMain, WM_CLOSE, 0, 0);
    return;
  }
  RenderSize screen = g_PictureUI.pane.screen;
  surface->state = PICTURE_DECODING;
  surface->zoom = 100;
  surface->x = surface->y = 0;
  surface->codec = player_image_get_codec_by_file(file);
  std::u16string_view name(file);
  size_t n = name.copy(surface->file, PICTURE_FILE_CHARS - 1);
  surface->file[n] = 0;
  player_image_set_filepath(file);
  player_image_set_buffer(surface->pixels);
  player_image_set_width(screen.w);
  player_image_set_height(screen.h);
  player_image_set_decoder_out_width(screen.w);
  player_image_set_decoder_out_height(screen.h);
  player_image_do_process();
}

void OnPlayer(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WPARAM code = wParam & 0xFFFF;
  bool result = code == PLAYER_IMAGE_FRAME || code == PLAYER_IMAGE_DONE || code == PLAYER_IMAGE_FAILED;
  if (!result) {
    player_image_message_proc(hwnd, wParam, lParam);
    return;
  }
  // A notice of a decode closed since (a flip away from a looping GIF) is not this slot's.
  if (!player_image_notice_is_current(lParam)) return;
  PictureRing& r = ring();
  PictureSurface* s = r.slots[r.decoding];
  bool current = r.decoding == r.current;
  RenderView view = picture_view();
  if (code == PLAYER_IMAGE_FAILED) {
    ErrorLog(s, g_PictureUI.pane.screen);
    player_image_stop();
    if (current) render_redraw(&view);
    restart_slide_clock();
    PatrolSurface(&r, true);
    return;
  }
  s->width = player_image_get_decoder_out_width();
  s->height = player_image_get_decoder_out_height();
  s->state = PICTURE_DECODED;
  // A neighbour is done with its first result, so a GIF fetched ahead is stopped there too.
  if (!current) {
    player_image_stop();
    PatrolSurface(&r, true);
    restart_slide_clock();
    return;
  }
  render_redraw(&view);
  // A GIF on screen keeps the player running for its later frames, and its neighbours wait.
  if (!is_gif(s)) {
    player_image_stop();
    PatrolSurface(&r, true);
  }
  // The flag lets one finished pass start the clock. If each pass of a looping GIF restarted it,
  // the show might never move on.
  if (code == PLAYER_IMAGE_DONE && !s->slide_clock_started) {
    s->slide_clock_started = 1;
    restart_slide_clock();
  }
  player_image_message_proc(hwnd, wParam, lParam);
}

void FlipPicture(int direction, bool by_drag) {
  PictureRing& r = ring();
  // Moving left means next, so a key's direction 1 becomes -99 and -1 becomes 99, while a drag's
  // distance goes through unchanged.
  int distance = by_drag ? direction : direction >= 1 ? -conKeyFlip : conKeyFlip;
  int flipped = FlipDirection(&r, &g_PictureUI.pane, distance);
  bool started = flipped && PatrolSurface(&r, false);
  if (player_image_get_state() == PLAYER_IMAGE_DECODING && !is_gif(picture_ring_at(&r, 0))) Sleep(conBusyFlipMs);
  RenderView view = picture_view();
  // Also runs after a refused flip, because the drag may have moved the picture.
  Tropic(&view);
  if (!flipped) return;
  if (!started) PatrolSurface(&r, true);
  settle_after_flip();
}

void picture_slide_on_off() {
  picture_slide_toggle(&g_PictureUI.slide, &ring(), GetTickCount());
  UpdatePlayButtonImage(g_PictureUI.hwndMain);
}

void SlideTimer(HWND hwnd) {
  int step = picture_slide_step(&g_PictureUI.slide, &ring(), &g_PictureUI.pane, GetTickCount());
  if (step > 0) {
    PatrolSurface(&ring(), false);
    RenderView view = picture_view();
    Tropic(&view);
    settle_after_flip();
  } else if (step < 0) {
    ShowUI(hwnd);
    UpdatePlayButtonImage(hwnd);
  }
}
