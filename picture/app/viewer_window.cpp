// The main window "Picture" and its overlay "Front": opening and closing, the buttons, taps,
// drags and keys, the 400 ms timer and removable-media changes.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "player_image.h"
#include "soc_log.h"
#include "soc_ui_window.h"
#include "viewer.h"

// Owns the viewer's life from opening to closing and turns window messages into actions on the
// ring, the view and the slideshow. Picture allocates the slots, creates the main window with its
// children, starts the timer and the player, and then asks PatrolSurface for the first decode.
// From there PictureWndProc sends each message to its handler, and OnDestroy takes everything down
// in an order that matters. All handlers share this one object, which InitializeUIData clears at
// each opening, so nothing in it carries over from one viewer to the next except through the
// options file.
PictureUI g_PictureUI;

namespace {

struct ButtonSpec {
  int id;
  UINT image;
};

// Left to right along the bottom row.
constexpr ButtonSpec conButtons[] = {
    {ID_CLOSE, IDB_CLOSE},         {ID_OPTIONS, IDB_OPTIONS}, {ID_ROTATE_90, IDB_ROTATE_90},
    {ID_ROTATE_270, IDB_ROTATE_270}, {ID_ZOOM_OUT, IDB_ZOOM_OUT}, {ID_ZOOM_IN, IDB_ZOOM_IN},
    {ID_SLIDE, IDB_SLIDE_OFF},
};
// Button i starts at 72 + 96 * i, so the seven buttons, each 72 wide, run from x 72 to 720 with
// gaps of 24.
constexpr int conButtonX0 = 72, conButtonStep = 96;
constexpr int conZoomStep = 25;
constexpr int conTaskPowerOff = ZAR_TASK_AUTOPOWEROFF, conTaskBacklightOff = ZAR_TASK_BACKLIGHTOFF;
constexpr DWORD conWindowStyle = 0xCF0000;
constexpr DWORD conChildStyle = WS_CHILD | WS_VISIBLE;

// The windows themselves hold no picture. Pictures are drawn into the base pane's bits, and the
// client area is filled with 0 rather than a colour of its own.
void paint_transparent(HWND hwnd, PAINTSTRUCT* ps) {
  RECT all{};
  GetClientRect(hwnd, &all);
  FillRectAlpha(ps->hdc, &all, 0);
}

void set_button_image(HWND main, int id, UINT image) {
  soc_ui_set_button_image(GetDlgItem(main, id), g_PictureUI.hInstance, image);
}

void show_controls(HWND main, int show) {
  ShowWindow(GetDlgItem(main, ID_FRONT), show);
  for (const ButtonSpec& b : conButtons) ShowWindow(GetDlgItem(main, b.id), show);
  if (g_PictureUI.hwndNotifybar) ShowWindow(g_PictureUI.hwndNotifybar, show);
}

// The pixels lie in the same block as their surface, so one free releases both. Slots that were
// never filled are null, which free accepts, so this also serves an allocation that stopped
// halfway.
void free_surfaces() {
  for (PictureSurface*& s : g_PictureUI.ring.slots) {
    free(s);
    s = nullptr;
  }
}

bool InitializeUIData() {
  // Clearing comes first: LoadOptions writes into this object, and the slots have to be null in
  // case an allocation fails.
  g_PictureUI = {};
  g_PictureUI.bShown = 1;
  g_PictureUI.dwLastInput = GetTickCount();
  RECT r{};
  GetScreenRect(&r);
  RenderSize screen{r.right - r.left, r.bottom - r.top};
  LoadOptions();
  if (!zarglBasePaneInit()) return false;
  // Four bytes per screen pixel make two screens of 16-bit pixels: 800 x 480 gives 1,536,000
  // bytes, or 1500 KB for each slot.
  size_t bytes = (size_t)screen.w * screen.h * 4;
  for (PictureSurface*& s : g_PictureUI.ring.slots) {
    s = static_cast<PictureSurface*>(calloc(1, sizeof(PictureSurface) + bytes));
    if (!s) {
      soc_log_error("%s(%d) : error : ", "InitializeUIData", 1046);
      soc_log_error("can't alloc memory %dKB \n", (int)(bytes / 1024));
      free_surfaces();
      zarglBasePaneDeinit();
      return false;
    }
    s->zoom = 100;
    s->state = PICTURE_WAITING;
    s->buffer_bytes = (int32_t)bytes;
    // The pixel buffer begins directly behind the surface's own fields and must not be freed
    // separately.
    s->pixels = reinterpret_cast<uint16_t*>(s + 1);
  }
  // The count comes from FillPlayerlist, so the play list has to be filled before the viewer
  // opens.
  g_PictureUI.ring.files = g_HookParam.nFiles;
  g_PictureUI.ring.decoder = {[] { return player_image_get_state() == PLAYER_IMAGE_STOPPED; }, DecodePicture};
  g_PictureUI.pane = {zarglGetBasePaneBits(), screen, zarglGetBaseFrontOffset_y(), zarglSetBaseFrontOffset_y};
  return g_PictureUI.pane.bits != nullptr;
}

void DestroyUIData() {
  SaveOptions();
  free_surfaces();
  zarglBasePaneDeinit();
  g_PictureUI.pane.bits = nullptr;
}

void create_children(HWND main, HINSTANCE instance) {
  soc_ui_register_class(u"Front", PictureFrontProc, instance);
  RenderSize screen = g_PictureUI.pane.screen;
  g_PictureUI.hwndFront = CreateWindowExW(0, u"Front", u"Front", conChildStyle, 0, 0, screen.w, screen.h, main,
                                          (HMENU)ID_FRONT, instance, nullptr);
  for (int i = 0; i < (int)std::size(conButtons); ++i) {
    const ButtonSpec& b = conButtons[i];
    // For a child window the menu argument is its id, which GetDlgItem and WM_COMMAND use later.
    HWND button = CreateWindowExW(0, u"Button", u"", conChildStyle, conButtonX0 + conButtonStep * i, PICTURE_BUTTON_Y,
                                  PICTURE_BUTTON_SIZE, PICTURE_BUTTON_SIZE, main, (HMENU)b.id, instance, nullptr);
    if (button) set_button_image(main, b.id, b.image);
  }
}

void on_command(HWND main, int id) {
  RenderView view = picture_view();
  switch (id) {
    case ID_CLOSE: PostMessageW(main, WM_CLOSE, 0, 0); break;
    case ID_OPTIONS: Options(main, g_PictureUI.hInstance); break;
    case ID_ROTATE_90: Rotate(&view, 90); break;
    case ID_ROTATE_270: Rotate(&view, 270); break;
    case ID_ZOOM_OUT: Zoom(&view, -conZoomStep); break;
    case ID_ZOOM_IN: Zoom(&view, conZoomStep); break;
    case ID_SLIDE: picture_slide_on_off(); break;
    default: break;
  }
}

void OnKeyup(HWND main, UINT key) {
  switch (key) {
    case 34: FlipPicture(1); break;
    case 37: FlipPicture(-1); break;
    case 18: Options(main, g_PictureUI.hInstance); break;
    case 27: PostMessageW(main, WM_CLOSE, 0, 0); break;
    case 250: picture_slide_on_off(); break;
    default: break;
  }
}

// Zoom acts on the press and the other keys act on the release. Holding a zoom key therefore
// repeats the step of 25 with each repeated WM_KEYDOWN, while a held flip key flips once.
void OnKeydown(UINT key) {
  RenderView view = picture_view();
  if (key == 38 || key == 179) Zoom(&view, conZoomStep);
  if (key == 40 || key == 180) Zoom(&view, -conZoomStep);
}

// The capture marks a touch that began on the main window and keeps its moves coming outside the
// window. OnMouseMove and OnLButtonUp ignore messages that arrive without it.
void OnLButtonDown(HWND main, WPARAM wParam, LPARAM lParam) {
  SetCapture(main);
  TranTouchscreenMsgEx(0, 0, 0, nullptr, nullptr);
  TranTouchscreenMsgEx(WM_LBUTTONDOWN, wParam, lParam, nullptr, nullptr);
}

void OnMouseMove(HWND main, WPARAM wParam, LPARAM lParam) {
  if (GetCapture() != main) return;
  POINT move{};
  if (!TranTouchscreenMsgEx(WM_MOUSEMOVE, wParam, lParam, &move, nullptr)) return;
  RenderView view = picture_view();
  Move(&view, move.x, move.y);
}

// A release ends in one of three ways: a last movement is applied and then the distance may flip,
// a touch that never moved is a tap, or an earlier drag is settled by its distance alone. The
// tap's y is read as signed, so -5 counts as above the button row; unsigned it would be 65531 and
// count as below.
void OnLButtonUp(HWND main, WPARAM wParam, LPARAM lParam) {
  if (GetCapture() != main) return;
  ReleaseCapture();
  POINT move{};
  int distance = 0;
  if (TranTouchscreenMsgEx(WM_LBUTTONUP, wParam, lParam, &move, &distance)) {
    RenderView view = picture_view();
    Move(&view, move.x, move.y);
    FlipPicture(distance, true);
  } else if (!TranTouchscreenIsMove()) {
    // A tap: the button row keeps the buttons shown.
    if (!g_PictureUI.bShown)
      ShowUI(main);
    else if ((SHORT)HIWORD(lParam) < PICTURE_BUTTON_Y)
      HideUI(main);
  } else {
    FlipPicture(distance, true);
  }
}

void OnTimer(HWND main) {
  DWORD last = g_PictureUI.dwLastInput;
  // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x1800 is 6400
  // ms, which is over the limit. A stored 0 turns hiding off. The tick that hides the buttons does
  // not step the show, which gets its turn 400 ms later.
  if (g_PictureUI.bShown && last && GetTickCount() - last > PICTURE_HIDE_MS) {
    HideUI(main);
    return;
  }
  SlideTimer(main);
}

void OnDeviceChange(HWND main, WPARAM wParam, LPARAM lParam) {
  if (wParam != 0x8004 || (lParam != SM_ZAR_USBDISK && lParam != SM_ZAR_SDCARD)) return;
  LPCWSTR current = player_list_get_current(nullptr);
  // Removing one medium does not close the viewer while the current picture can still be reached,
  // for example on the other one.
  if (current && !PathFileExistsW(current)) PostMessageW(main, WM_CLOSE, 0, 0);
}

void OnDestroy(HWND main) {
  // The timer goes first so that no tick works on slots being released, and the player is shut
  // down before DestroyUIData because it decodes into their pixels.
  KillTimer(main, PICTURE_TIMER_ID);
  BacklightPowerOff();
  // A show that is still on has not gone through its own ending, so the two timing tasks it held
  // are restarted here.
  if (g_PictureUI.slide.on) {
    SetTimingtaskStaus(conTaskPowerOff, ZAR_TASK_RESTART);
    SetTimingtaskStaus(conTaskBacklightOff, ZAR_TASK_RESTART);
  }
  player_image_deinit();
  zarglLeavePicture();
  if (g_PictureUI.hwndNotifybar) ShowWindow(g_PictureUI.hwndNotifybar, SW_SHOW);
  DestroyUIData();
  // Set back so that the message loop stops redirecting keys and touches to a window that is going
  // away.
  g_HookParam.bDialogUp = 1;
  HWND dialog = g_HookParam.hwndDialog;
  LPCWSTR current = player_list_get_current(nullptr);
  if (current && dialog && IsWindow(dialog)) SetGetFileNameDlgCurrentFileName(dialog, PathFindFileNameW(current));
  // The dialog comes back with its rows (it was hidden while the viewer was up).
  if (g_HookParam.bFromDialog && dialog && IsWindow(dialog)) {
    ShowWindow(dialog, SW_SHOW);
    InvalidateRect(dialog, nullptr, TRUE);
  }
  BacklightPowerOn();
  g_PictureUI.hwndMain = 0;
  // Files from the command line end the program with the viewer. Under the dialog the loop goes
  // on, so another choice can open the viewer again.
  if (!g_HookParam.bFromDialog) PostQuitMessage(0);
}

void paint_front(HWND hwnd) {
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  paint_transparent(hwnd, &ps);
  RECT r{};
  GetClientRect(hwnd, &r);
  DrawBmpResource(ps.hdc, 0, r.bottom - 64, g_PictureUI.hInstance, IDB_BOTTOM);
  WCHAR file[MAX_PATH];
  if (player_list_get_current(file)) {
    SelectObject(ps.hdc, GetStockObject(PICTURE_FONT));
    SetTextColor(ps.hdc, RGB(255, 255, 255));
    SetBkMode(ps.hdc, TRANSPARENT);
    // On an 800 x 480 screen the name's box runs from x 32 to 792 and starts at y 392. No vertical
    // alignment is asked for, so the text sits at its top, and a name too wide for the box ends in
    // an ellipsis.
    RECT text{r.left + 32, r.bottom - 88, r.right - 8, r.bottom};
    DrawTextW(ps.hdc, PathFindFileNameW(file), -1, &text, DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

void ShowUI(HWND main) {
  g_PictureUI.bShown = 1;
  g_PictureUI.dwLastInput = GetTickCount();
  show_controls(main, SW_SHOW);
}

void HideUI(HWND main) {
  g_PictureUI.bShown = 0;
  // Looked up before show_controls so that the first hide already includes it; the handle is then
  // kept for later calls.
  if (!g_PictureUI.hwndNotifybar) g_PictureUI.hwndNotifybar = FindWindowW(nullptr, u"Notifybar");
  show_controls(main, SW_HIDE);
}

void UpdatePlayButtonImage(HWND main) {
  set_button_image(main, ID_SLIDE, g_PictureUI.slide.on ? IDB_SLIDE_ON : IDB_SLIDE_OFF);
}

void RepaintOverlay() {
  if (g_PictureUI.bShown && g_PictureUI.hwndFront) InvalidateRect(g_PictureUI.hwndFront, nullptr, TRUE);
}

// Returns 1 once the viewer is up and 0 when it could not be opened. It does not wait for the
// viewer to close; the caller's message loop keeps it running.
int Picture(HINSTANCE instance) {
  if (!InitializeUIData()) {
    soc_log_error("%s(%d) : error : ", "Picture", 157);
    soc_log_error("can't initialize ui data ");
    return 0;
  }
  // Has to follow InitializeUIData, which clears the object, and precede create_children, which
  // loads the button images through it.
  g_PictureUI.hInstance = instance;
  // Nothing of the dialog stays above the pictures while the viewer is up.
  if (g_HookParam.bFromDialog && g_HookParam.hwndDialog && IsWindow(g_HookParam.hwndDialog))
    ShowWindow(g_HookParam.hwndDialog, SW_HIDE);

  soc_ui_register_class(u"Picture", PictureWndProc, instance);
  RenderSize screen = g_PictureUI.pane.screen;
  HWND main = CreateWindowExW(0, u"Picture", u"Picture", conWindowStyle, 0, 0, screen.w, screen.h, 0, 0, instance,
                              nullptr);
  if (!main) {
    soc_log_error("%s(%d) : error : ", "Picture", 157);
    soc_log_error("can't create the window ");
    // With no window there will be no WM_DESTROY to release the slots and the base pane, so it is
    // done here.
    DestroyUIData();
    return 0;
  }
  g_PictureUI.hwndMain = main;
  create_children(main, instance);

  SetTimer(main, PICTURE_TIMER_ID, PICTURE_TIMER_MS, nullptr);
  zarglEnterPicture();
  ClearBasePane(&g_PictureUI.pane);
  player_image_init(main);
  ShowWindow(main, SW_SHOW);
  UpdateWindow(main);
  SetFocus(main);
  // Comes last because decode results arrive as messages to the main window, which must exist and
  // be known to the player by then.
  PatrolSurface(&g_PictureUI.ring, true);
  return 1;
}

LRESULT PictureWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  using Handler = void (*)(HWND, WPARAM, LPARAM);
  struct Route {
    UINT msg;
    Handler on;
  };
  static constexpr Route conRoutes[] = {
      {WM_KEYDOWN, [](HWND, WPARAM w, LPARAM) { OnKeydown((UINT)w); }},
      {WM_KEYUP, [](HWND h, WPARAM w, LPARAM) { OnKeyup(h, (UINT)w); }},
      {WM_COMMAND, [](HWND h, WPARAM w, LPARAM) { if (HIWORD(w) == 0) on_command(h, LOWORD(w)); }},
      {WM_TIMER, [](HWND h, WPARAM w, LPARAM) { if (w == PICTURE_TIMER_ID) OnTimer(h); }},
      {WM_MOUSEMOVE, OnMouseMove},
      {WM_LBUTTONDOWN, OnLButtonDown},
      {WM_LBUTTONUP, OnLButtonUp},
      {WM_DEVICECHANGE, OnDeviceChange},
      {WM_PLAYERNOTIFY, OnPlayer},
      {WM_DESTROY, [](HWND h, WPARAM, LPARAM) { OnDestroy(h); }},
      {WM_CLOSE, [](HWND h, WPARAM, LPARAM) { SaveOptions(), DestroyWindow(h); }},
      {WM_CREATE, [](HWND, WPARAM, LPARAM) {}},
      {WM_NOTIFY, [](HWND, WPARAM, LPARAM) {}},
  };
  // Painting needs BeginPaint and EndPaint around it to mark the area as valid, and is handled
  // ahead of the table. Messages found in the table are answered with 0; for WM_CREATE that lets
  // the creation go on, and for WM_CLOSE it keeps the default handling from destroying the window
  // a second time.
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    paint_transparent(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  for (const Route& r : conRoutes)
    if (r.msg == msg) {
      r.on(hwnd, wParam, lParam);
      return 0;
    }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT PictureFrontProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
    case WM_DESTROY:
      return 0;
    case WM_PAINT:
      paint_front(hwnd);
      return 0;
    case WM_COMMAND:
      // A command that reaches the overlay is carried out for its parent, since the buttons and
      // the view belong to the main window. A high word of 0 is a button's click notice; others
      // are dropped.
      if (HIWORD(wParam) == 0) on_command(GetParent(hwnd), LOWORD(wParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
