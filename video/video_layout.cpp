// The layouts of the overlay's children for the LCD, HDMI and TV-out, and the painting of the
// overlay and of the status bar's background for each output.
#include "player_cs_log.h"
#include "player_video.h"
#include "player_video_ui.h"
#include "video_subtitle.h"
#include "video_window.h"

namespace {

// Arranges and paints the controls for the three outputs. The functions that enter or leave an
// output move the child windows and the status bar, and the paint functions draw pictures and
// texts to match, choosing the layout from the output mode at the moment of painting. Controls an
// output does not use are parked beyond the 800x480 area, because ShowUI shows them again together
// with the rest of the overlay. Positions are repeated between the moves and the painting, so a
// change to one usually needs its counterpart changed too.
constexpr int conAwayX = 800;
constexpr int conAwayY = 480;
constexpr UINT conMoveAway = SWP_NOSIZE | 8;
constexpr UINT conMoveKeepSize = SWP_NOSIZE;
constexpr COLORREF conTextColour = 0xFFFFFF;

struct Place {
  int id, x, y;
};
constexpr Place conLcdPlaces[] = {
    {ID_VOLUMEBAR, 210, 4}, {ID_PREV, 239, 416},     {ID_PLAY, 367, 416},       {ID_NEXT, 495, 416},
    {ID_EXIT, 76, 0},       {ID_TOOLBAR, 736, 0},    {ID_SCREENMODE, 715, 64}, {ID_HDMI, 715, 134},
    {ID_TVOUT, 715, 199},   {ID_REPEAT, 715, 264},
};

constexpr ZarTrackbarImages time_images(uint32_t instance, bool tv) {
  return tv ? ZarTrackbarImages{instance, IDB_VOLUME_TRACK, IDB_THUMB, IDB_VOLUME_DONE, 25, 25, {24, 0, 24, 0}}
            : ZarTrackbarImages{instance, IDB_TIME_TRACK, IDB_THUMB, IDB_TIME_DONE, 25, 25, {24, 15, 24, 0}};
}

// The time trackbar at its place and size for the output, with its images.
void place_time_bar(bool tv) {
  // On TV the bar spans columns 142 to 596, exactly the gap between the two time texts of
  // WndFrontPaintTo. On the LCD it ends at row 416, just above the texts at row 418. Flags of 0
  // make SetWindowPos resize the bar as well as move it.
  HWND bar = g_VideoUI.hwndTimeBar;
  if (tv)
    SetWindowPos(bar, 0, 142, 416, 454, 56, 0);
  else
    SetWindowPos(bar, 0, 32, 345, 736, 71, 0);
  ZarTrackbarImages images = time_images(g_VideoUI.hInstance, tv);
  // Sent rather than posted, because the message carries the address of a local that is gone once
  // this function returns.
  SendMessageW(bar, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
}

void move_bar(int x, int y) {
  if (g_VideoUI.hwndNotifybar) SetWindowPos(g_VideoUI.hwndNotifybar, 0, x, y, 0, 0, conMoveKeepSize);
}

void invalidate_bar_and_front() {
  if (g_VideoUI.hwndNotifybar) InvalidateRect(g_VideoUI.hwndNotifybar, nullptr, TRUE);
  InvalidateRect(g_VideoUI.hwndFront, nullptr, TRUE);
}

void text_at(HDC dc, int x, int y, const char16_t* text) { TextOutW(dc, x, y, text, lstrlenW(text)); }

}  // namespace

void MoveChild(int id, int x, int y, UINT flags) {
  SetWindowPos(GetDlgItem(g_VideoUI.hwndMain, id), 0, x, y, 0, 0, flags);
}

void EnterHDMIOut() {
  // The loop relies on the ids from ID_SCREENMODE to ID_REPEAT being consecutive. With
  // bToolbarShown cleared after it, a later ShowUI does not bring these buttons back.
  for (int id = ID_SCREENMODE; id <= ID_REPEAT; ++id) ShowWindow(GetDlgItem(g_VideoUI.hwndMain, id), SW_HIDE);
  g_VideoUI.bToolbarShown = 0;
  for (int id : {ID_PREV, ID_PLAY, ID_NEXT, ID_EXIT, ID_TOOLBAR}) MoveChild(id, conAwayX, conAwayY, conMoveAway);
  uint32_t w = 0, h = 0;
  player_video_get_outresolution(&w, &h);
  CS_LOG("video out resolution cx=%d cy=%d \n", (int)w, (int)h);
  move_bar(32, 16);
  zarglEnterHDMI((int)w, (int)h, 16);
  ShowUI(0, 0);
  // With a subtitle open, ShowUI returns before it changes any layer's visibility, so the layer is
  // made visible here.
  if (SubtitleIsExist()) zarglSetLayerVisibleEx(1, 1, 0);
  // Reset after ShowUI, which reads the flag to decide whether an HDMI message box still has to be
  // left.
  g_VideoUI.bHDMIMessageBox = 0;
}

void LeaveHDMIOut() {
  // These three positions come from conLcdPlaces, but those of ID_EXIT and ID_TOOLBAR below are
  // repeated as numbers and must follow any change to the table. The volume and time bars need no
  // move, since EnterHDMIOut leaves them in place.
  for (int id : {ID_PREV, ID_PLAY, ID_NEXT})
    for (const Place& p : conLcdPlaces)
      if (p.id == id) MoveChild(id, p.x, p.y, conMoveAway);
  MoveChild(ID_EXIT, 76, 0, conMoveKeepSize);
  MoveChild(ID_TOOLBAR, 736, 0, conMoveKeepSize);
  move_bar(0, 0);
  zarglLeaveHDMI();
  ShowUI(0, 0);
  UpdatePlayButton();
  if (SubtitleIsExist()) zarglSetLayerVisible(0, 1);
  g_VideoUI.bHDMIMessageBox = 0;
}

void CloseHDMIOut() { SwitchOutput(OUTPUT_SWITCH_HDMI, false); }

void SetChildWindowPosForTV() {
  MoveChild(ID_VOLUMEBAR, 142, 12, conMoveKeepSize);
  place_time_bar(true);
  // The toolbar's buttons are parked as well, because bToolbarShown is not cleared here and ShowUI
  // may still show them.
  for (int id : {ID_PREV, ID_PLAY, ID_NEXT, ID_EXIT, ID_TOOLBAR, ID_SCREENMODE, ID_HDMI, ID_TVOUT, ID_REPEAT})
    MoveChild(id, conAwayX, conAwayY, conMoveAway);
  move_bar(32, 24);
  invalidate_bar_and_front();
}

void RestoreChildWindowPos() {
  // The table holds the volume bar and the nine controls parked for TV, so this loop and the time
  // bar's call undo SetChildWindowPosForTV, apart from the status bar.
  for (const Place& p : conLcdPlaces) MoveChild(p.id, p.x, p.y, conMoveKeepSize);
  place_time_bar(false);
}

void CloseTVOut() {
  SwitchOutput(OUTPUT_SWITCH_TV, false);
  RestoreChildWindowPos();
  move_bar(0, 0);
  // Asked for last, because painting reads the output mode and should find the windows already
  // moved.
  invalidate_bar_and_front();
}

// Draws into whatever context it is given, so WM_PAINT and the direct drawing in PaintChildWindows
// produce the same picture. When the controls are hidden it stops after the black background and
// the subtitle.
void WndFrontPaintTo(HWND hwnd, HDC dc) {
  RECT all{0, 0, ZAR_SCREEN_W, ZAR_SCREEN_H};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SubtitlePaint(dc, 0, 1, 0);
  if (!g_VideoUI.bOverlayShown) return;
  HINSTANCE inst = (HINSTANCE)GetWindowLongW(hwnd, GWL_HINSTANCE);
  uint32_t output = player_video_get_output_mode();
  bool tv = output == CS_OUTPUT_TV;
  DrawBmpResource(dc, 0, 0, inst, IDB_TOP);
  if (tv) {
    DrawBmpResource(dc, 0, 8, inst, IDB_TOP);
    DrawBmpResource(dc, 0, 416, inst, IDB_TOP);
    DrawBmpResource(dc, 110, 8, inst, IDB_VOLUMEPANEL);
  } else {
    DrawBmpResource(dc, 0, 375, inst, IDB_BOTTOM);
    DrawBmpResource(dc, 178, 0, inst, IDB_VOLUMEPANEL);
  }
  HFONT old = (HFONT)SelectObject(dc, GetStockObject(VIDEO_FONT));
  SetTextColor(dc, conTextColour);
  SetBkMode(dc, TRANSPARENT);
  int volume = player_video_get_volume();
  char16_t text[32];
  if (output == CS_OUTPUT_HDMI) {
    // HDMI shows the volume as 0 to 10 without a percent sign: 40 reads as 4 there and as 40% on
    // the other outputs.
    litot(volume / 10, text, 10);
  } else {
    litot(volume, text, 10);
    lstrcatW(text, u"%");
  }
  text_at(dc, tv ? 596 : 664, tv ? 27 : 19, text);
  char16_t now[32], total[32];
  litotime((int)(player_video_get_current_time() / 1000), now);
  litotime((int)(player_video_get_total_time() / 1000), total);
  if (tv) {
    RECT left{0, 416, 142, 472}, right{596, 416, 800, 472};
    DrawTextW(dc, now, -1, &left, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    DrawTextW(dc, total, -1, &right, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  } else {
    text_at(dc, 33, 418, now);
    text_at(dc, 689, 418, total);
  }
  SelectObject(dc, old);
}

void WndFrontOnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  WndFrontPaintTo(hwnd, dc);
  EndPaint(hwnd, &ps);
}

void WndFrontOnNotifyBkPaint(HWND hwnd, HWND bar) {
  HINSTANCE inst = (HINSTANCE)GetWindowLongW(hwnd, GWL_HINSTANCE);
  RECT where{};
  // The bar is a separate window, so the overlay's pictures are drawn shifted by its screen
  // position to line up with those behind it. On HDMI the bar is moved to (32, 16), so the volume
  // panel at column 178 is drawn at column 146 of the bar.
  GetWindowRect(bar, &where);
  int x = where.left, y = where.top;
  HDC dc = GetDC(bar);
  switch (player_video_get_output_mode()) {
    case CS_OUTPUT_HDMI:
      DrawBmpResource(dc, -x, -y, inst, IDB_TOP);
      DrawBmpResource(dc, 178 - x, -y, inst, IDB_VOLUMEPANEL);
      break;
    case CS_OUTPUT_TV: {
      RECT client{};
      GetClientRect(bar, &client);
      FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
      DrawBmpResource(dc, -x, -y, inst, IDB_TOP);
      DrawBmpResource(dc, 110 - x, 8 - y, inst, IDB_VOLUMEPANEL);
      break;
    }
    // On the LCD the bar is moved to (0, 0), so no shift is applied. IDB_EXIT goes to (76, 0), the
    // LCD place of ID_EXIT.
    default:
      DrawBmpResource(dc, 0, 0, inst, IDB_TOP);
      DrawBmpResource(dc, 76, 0, inst, IDB_EXIT);
      break;
  }
  ReleaseDC(bar, dc);
}
