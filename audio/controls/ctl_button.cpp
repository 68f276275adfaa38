// "Ubutton": a push button (notifies on a release inside it) or a toggle button (style & 3:
// flips on the press, notifies on any release), drawn from its four images and its title.
#include "ctl_controls.h"
#include "ctl_state.h"

namespace {

enum : uint32_t { BTN_CHECKED = 1, BTN_PRESSED = 4, BTN_FOCUSED = 8 };
constexpr DWORD conImageFlags = 0x10000009;

struct ButtonState {
  uint32_t flags;
  // 1 from an accepted press to its release. It blocks a second press while one is held and a
  // release that had no press.
  uint32_t tracking;
  UbuttonImages img;
};

DWORD style_of(HWND h) { return (DWORD)GetWindowLongW(h, GWL_STYLE); }
bool toggle(HWND h) { return (style_of(h) & UBS_TOGGLE_MASK) != 0; }
// Compares all the bits of 11 (8 + 2 + 1), because its low two are also toggle bits: style 3 is a
// plain toggle, while style 11 satisfies both this and toggle().
bool owner_drawn(HWND h) { return (style_of(h) & UBS_OWNERDRAW) == UBS_OWNERDRAW; }
bool is_press_key(WPARAM k) { return k == 18 || k == 250; }
// 176 and 177 can end a press but not start one, as is_press_key does not accept them.
bool is_release_key(WPARAM k) { return k == 18 || k == 250 || k == 176 || k == 177; }

void notify(HWND h) { control_NotifyWindow(0, 0, (int)GetWindowLongW(h, GWL_ID), (LPARAM)h); }

// Shared by mouse and keyboard. A toggle changes its state here, so its release only has to
// notify; a push button just shows itself held until the release clears BTN_PRESSED.
void press(HWND h, ButtonState* s) {
  s->tracking = 1;
  if (toggle(h)) s->flags ^= BTN_CHECKED;
  else s->flags |= BTN_PRESSED;
  ctl_repaint(h);
}

void paint(HWND h, ButtonState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HINSTANCE inst = GetInstanceHandle();
  SelectObject(dc, GetStockObject(103));
  RECT r;
  GetClientRect(h, &r);
  WCHAR text[260];
  int len = GetWindowTextW(h, text, 260);
  // Tested before toggle(), which is also true for style 11; in the other order the parent would
  // not be asked to draw.
  if (owner_drawn(h)) {
    DRAWITEMSTRUCT di{4, (UINT)GetWindowLongW(h, GWL_ID), 0, 1, 32, h, dc, {}, 0};
    SendMessageW(GetParent(h), WM_DRAWITEM, di.CtlID, (LPARAM)&di);
  } else if (toggle(h)) {
    bool checked = s->flags & BTN_CHECKED, focused = s->flags & BTN_FOCUSED;
    if (checked && focused) {
      // With no image of its own for this state, the pressed one is drawn with conImageFlags
      // instead of 0, and a missing focused image below falls back to the normal one in the same
      // way.
      if (s->img.checked_focused) DrawImageResource(dc, 0, 0, inst, s->img.checked_focused, 0);
      else DrawImageResource(dc, 0, 0, inst, s->img.pressed, conImageFlags);
    } else if (checked) {
      DrawImageResource(dc, 0, 0, inst, s->img.pressed, 0);
    } else if (focused) {
      DrawImageResource(dc, 0, 0, inst, s->img.focused ? s->img.focused : s->img.normal,
                        s->img.focused ? 0 : conImageFlags);
    } else {
      DrawImageResource(dc, 0, 0, inst, s->img.normal, 0);
    }
    RECT t = r;
    t.left += 32;
    if (len) DrawTextW(dc, text, len, &t, 36);
  } else {
    // Pressed wins over focused, so a focused button still changes its look while held.
    UINT id = (s->flags & BTN_PRESSED) ? s->img.pressed : (s->flags & BTN_FOCUSED) ? s->img.focused : s->img.normal;
    if (id) DrawImageResource(dc, 0, 0, inst, id, 0);
    if (len) DrawTextW(dc, text, len, &r, 37);
  }
  EndPaint(h, &ps);
}

}  // namespace

LRESULT ctlbtn_WndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = ctl_state_for<ButtonState>(h, msg);
  // No block on WM_CREATE means the allocation failed, and -1 refuses the window; at other times
  // the message came before creation or after destruction.
  if (!s) return msg == WM_CREATE ? -1 : DefWindowProcW(h, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return DefWindowProcW(h, msg, wParam, lParam);
    case WM_DESTROY:
      ctl_state_free<ButtonState>(h);
      return DefWindowProcW(h, msg, wParam, lParam);
    case WM_SETCTRLIMAGES:
      if (lParam) {
        const auto* rec = reinterpret_cast<const uint32_t*>(lParam);
        // The checked-and-focused image is read only for toggle styles.
        s->img = {rec[0], rec[1], rec[2], rec[3], toggle(h) ? rec[4] : 0};
      }
      ctl_repaint(h);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (msg == WM_SETFOCUS) s->flags |= BTN_FOCUSED;
      else s->flags &= ~BTN_FOCUSED;
      ctl_repaint(h);
      return 0;
    case WM_LBUTTONDOWN:
      if (s->tracking) return 0;
      // Capture brings the release here even when the pointer has left the window; WM_LBUTTONUP
      // gives it back.
      SetCapture(h);
      press(h, s);
      return 0;
    case WM_KEYDOWN:
      // The tracking test drops the repeated WM_KEYDOWN of a held key, which would otherwise flip
      // a toggle each time.
      if (is_press_key(wParam) && !s->tracking) press(h, s);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() == h) ReleaseCapture();
      if (!s->tracking) return 0;
      s->tracking = 0;
      if (toggle(h)) {
        notify(h);
        return 0;
      }
      s->flags &= ~BTN_PRESSED;
      RECT r;
      GetClientRect(h, &r);
      // The point is signed because a captured release can lie left of or above the window: an x
      // word of 0xFFFF is -1 and fails the test below. Right and bottom edges are outside, so in a
      // width of 100, x = 99 notifies and x = 100 does not.
      POINT p = ctl_point(lParam);
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) notify(h);
      ctl_repaint(h);
      return 0;
    }
    case WM_KEYUP:
      if (!is_release_key(wParam) || !s->tracking) return 0;
      s->tracking = 0;
      if (!toggle(h)) {
        s->flags &= ~BTN_PRESSED;
        ctl_repaint(h);
      }
      // A key release has no position to test, so both kinds of button notify.
      notify(h);
      return 0;
    case WM_PAINT: paint(h, s); return 0;
    default: return DefWindowProcW(h, msg, wParam, lParam);
  }
}

// Changes only the checked bit and repaints. The owner gets no notification, so it can call this
// while handling one.
void ctlBtnSet(HWND button) {
  if (auto* s = ctrl_state<ButtonState>(button); s && IsWindow(button)) {
    s->flags |= BTN_CHECKED;
    ctl_repaint(button);
  }
}

void ctlBtnReset(HWND button) {
  if (auto* s = ctrl_state<ButtonState>(button); s && IsWindow(button)) {
    s->flags &= ~BTN_CHECKED;
    ctl_repaint(button);
  }
}
