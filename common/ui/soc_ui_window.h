// Small steps every window program takes with its windows and buttons.
#pragma once

#include "zarnof/zarnof.h"

// A window class of style 3 with stock object 0 as its background.
inline void soc_ui_register_class(const char16_t* name, WNDPROC proc, HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = 3;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

// Gives a "Button" the image of the program's resources and has it repaint.
inline void soc_ui_set_button_image(HWND button, HINSTANCE instance, UINT image) {
  ZarButtonImages images{instance, image, {0, 0}};
  SendMessageW(button, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  InvalidateRect(button, nullptr, TRUE);
}

// The thread's message loop until WM_QUIT; its exit code.
inline int soc_ui_message_loop() {
  MSG msg{};
  while (GetMessageW(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return (int)msg.wParam;
}
