// The window classes of the desktop program: class style 3, stock object 0 as background.
#include "desktop.h"

ATOM desktop_register_class(LPCWSTR name, WNDPROC proc, HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = 3;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hbrBackground = GetStockObject(0);
  wc.lpszClassName = name;
  return RegisterClassW(&wc);
}
