// The subtitle band on the overlay window.
#include <algorithm>

#include "player_video.h"
#include "video_subtitle.h"
#include "video_ui.h"
#include "zarnof/zarnof_gdi.h"
#include "zarnof/zarnof_screen.h"

VideoUI g_VideoUI;

namespace {

// Entries appear this much early: one starting at 10000 is picked up when the player is at 9800.
constexpr int conLookAheadMs = 200;
constexpr int conBandTop = 240;
constexpr int conSideMargin = 32;
constexpr int conTvRightMargin = 80;
constexpr int conSubtitleFont = 106;
constexpr int conSubtitleFontHeight = 28;
constexpr COLORREF conSubtitleColour = 0xFFFFFF;

int band_bottom(bool overlayShown, bool tv) {
  if (overlayShown) return tv ? 416 : 345;
  return tv ? 448 : 464;
}

void draw_text(HDC dc, HFONT font, char16_t* text, int32_t length, RECT rect) {
  if (g_VideoUI.bOverlayShown) {
    DrawTextW(dc, text, length, &rect, DT_CENTER | DT_BOTTOM);
    return;
  }
  // Below the picture when the text fits in the black bar under it.
  int p = std::clamp((480 + (int)g_VideoUI.dwPictureHeight) / 2, 240, 480);
  // p is the lower edge of the centred picture. A height of 360 gives 420; with the band ending at
  // 464 the gap is 44, so text less than 33 high is drawn from 426 down.
  int gap = rect.bottom - p;
  if (gap > 35) {
    SIZE size{};
    GetMultiLinesTextSize(font, text, length, rect.right - rect.left, &size);
    if (size.cy + 11 < gap) {
      rect.top = p + 6;
      DrawTextW(dc, text, length, &rect, DT_CENTER);
      return;
    }
  }
  DrawTextW(dc, text, length, &rect, DT_CENTER | DT_BOTTOM);
}

}  // namespace

// A DC passed in stays the caller's; one fetched here is released here. clear blackens the whole
// 800 by 480 area, and flush acts only if something was drawn.
void SubtitlePaint(HDC given, int clear, int force, int flush) {
  HWND overlay = g_VideoUI.hwndFront;
  HDC dc = given ? given : GetDC(overlay);
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  bool drawn = false;
  if (clear) {
    RECT all{0, 0, 800, 480};
    FillRect(dc, &all, black);
    drawn = true;
  }
  if (SubtitleIsExist()) {
    uint32_t ms = player_video_get_current_time() + conLookAheadMs;
    char16_t* text = nullptr;
    int32_t length = 0;
    // True only when the text to show changes, so an unchanged subtitle costs no drawing.
    bool show = SubtitleTimer(ms, &text, &length) != 0;
    // A forced paint redraws the band although nothing changed: with the current entry's text, or
    // empty when no entry covers this time.
    if (!show && force) {
      show = true;
      if (!SubtitleGetCurrentLines(ms, &text, &length)) text = nullptr, length = 0;
    }
    if (show) {
      bool tv = g_CS_OutputMode == CS_OUTPUT_TV;
      RECT band{0, conBandTop, 800, band_bottom(g_VideoUI.bOverlayShown != 0, tv)};
      // Blackened before any text, which erases the previous subtitle; when the entry has ended
      // this is all that happens.
      FillRect(dc, &band, black);
      drawn = true;
      if (text && length > 0) {
        HFONT font = (HFONT)GetStockObject(conSubtitleFont);
        HFONT old = (HFONT)SelectObject(dc, font);
        // The DC's former font is put back and used when it is taller than conSubtitleFontHeight.
        if (old && GetFontHeight(old) > conSubtitleFontHeight) {
          SelectObject(dc, old);
          font = old;
        }
        SetTextColor(dc, conSubtitleColour);
        SetBkColor(dc, 0);  // the band's own black behind an opaque text
        if (g_CS_OutputMode == CS_OUTPUT_HDMI) SetBkMode(dc, ZAR_BK_TRANSPARENT);
        RECT rect{band.left + conSideMargin, band.top, band.right - conSideMargin - (tv ? conTvRightMargin : 0),
                  band.bottom};
        draw_text(dc, font, text, length, rect);
      }
    }
  }
  if (flush && drawn) zarglFlushWindow(overlay);
  if (!given) ReleaseDC(overlay, dc);
}
