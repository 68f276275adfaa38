// The status bar "Notifybar" (the desktop's one-second heartbeat: hot plug, battery, key lock,
// mass storage) and the full-screen USB screen shown while a host uses the device's storage.
#pragma once

#include <cstdint>

#include "zarnof/zarnof.h"

struct NotifybarData {
  int32_t level;        // battery level shown, -1 none yet
  int32_t icons;        // bit 0: key lock shown
  int32_t countdown;    // seconds left to wait for the mass-storage device, 0 when not waiting
  HWND background;      // the window that paints the bar's background, 0 when none
  int32_t check;        // seconds of mass-storage checks
  int32_t repaint;
};
static_assert(sizeof(NotifybarData) == 24);
extern NotifybarData g_NotifybarData;

inline constexpr int NOTIFYBAR_ID = 92, USB_ID = 18;
inline constexpr UINT_PTR NOTIFYBAR_TIMER = 10;
inline constexpr UINT NOTIFYBAR_PERIOD_MS = 1000;
// The longest the bar waits for its background window to paint.
inline constexpr UINT NOTIFYBAR_BKPAINT_MS = 500;
inline constexpr int NOTIFYBAR_USB_WAIT_S = 5;

HWND NotifybarCreate(HWND desktop, HINSTANCE instance);
LRESULT NotifybarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void NotifybarOnlineUSBDevice();
void NotifybarOfflineUSBDevice();
void EnableNotifbybarNeedUpdate();
int NotifybarCheckUsbDevice();
int NotifybarCheckUsbDeviceIsPopup();
// One second of mass storage: waiting for the gadget, then watching the host.
void NotifybarCheckMassStorage();
HWND UsbCreate(HWND desktop, HINSTANCE instance);
LRESULT UsbProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
