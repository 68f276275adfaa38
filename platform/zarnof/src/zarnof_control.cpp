// The platform's control classes: registration and how they report to their parent.
#include "zarnof_control.h"

#include <mutex>

namespace {

struct ControlClass {
  const WCHAR* name;
  WNDPROC proc;
};
constexpr ControlClass conControls[] = {
    {u"Button", zar_button_proc},
    {u"msctls_trackbar32", zar_trackbar_proc},
    {u"ToolbarWindow32", zar_toolbar_proc},
    {u"SysListView32", zar_listview_proc},
    {u"SysAnimate32", zar_animate_proc},
    {u"ZarMessageBox", zar_msgbox_proc},
};

}  // namespace

void zar_controls_register() {
  static std::once_flag once;
  // The flag belongs to the process, so later calls return without registering again, and threads
  // racing on the first call wait until all classes are in place.
  std::call_once(once, [] {
    for (const ControlClass& c : conControls) {
      WNDCLASSW wc{};
      wc.style = 3;
      wc.lpfnWndProc = c.proc;
      wc.hbrBackground = GetStockObject(WHITE_BRUSH);
      wc.lpszClassName = c.name;
      RegisterClassW(&wc);
    }
  });
}

void zar_control_command(HWND control, WORD code) {
  // Posted, so the control goes on before its parent reacts. Id 5 with code 1 travels as
  // 0x00010005.
  PostMessageW(GetParent(control), WM_COMMAND, MAKELONG((WORD)GetDlgCtrlID(control), code), (LPARAM)control);
}

LRESULT zar_control_notify(HWND control, UINT code) {
  // The header lives on this stack frame, which works only because SendMessageW returns after the
  // parent has answered; a posted message would carry a dangling pointer.
  NMHDR h{control, (UINT_PTR)GetDlgCtrlID(control), code};
  return SendMessageW(GetParent(control), WM_NOTIFY, (WPARAM)h.idFrom, (LPARAM)&h);
}

POINT zar_control_point(LPARAM lParam) { return POINT{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)}; }
