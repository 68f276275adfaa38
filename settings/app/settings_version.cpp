// The version page: the device's identity, firmware version and free storage, modal until a
// key or its button closes it.
#include <sys/statfs.h>

#include <cstdio>
#include <iterator>

#include "settings.h"

namespace {

constexpr int conPageW = 305, conPageH = 345;
constexpr int conButtonId = 8;
// At most seven rows start at 72, 102 and so on to 252, and the last ends at 282, just above the
// button at 292. An eighth would run into it.
constexpr int conRowTop = 72, conRowStep = 30, conRowMargin = 16;
constexpr UINT conCloseKeys[] = {18, 27, 177, 178};

struct VersionRow {
  UINT label;
  const char* value;
};
// The version is a literal, separate from SETTINGS_FW_MAJOR and SETTINGS_FW_MINOR, so both places
// change with a new firmware number.
constexpr VersionRow conVersionRows[] = {
    {258, "Palvern"}, {259, "PV-K20"}, {265, "SOC8901"}, {260, "1.19"}, {261, "2010/03/18"}};
constexpr UINT conDiskLabel = 262, conCardLabel = 263;

// Total and free MB of a mount point; false when it cannot be queried.
bool storage(const char* mount, uint64_t* total, uint64_t* free) {
  struct statfs st{};
  // The outputs are left untouched on failure, which is why both callers set them to zero first.
  if (statfs(mount, &st) != 0) return false;
  *total = settings_storage_mb((uint64_t)st.f_bsize, (uint64_t)st.f_blocks);
  *free = settings_storage_mb((uint64_t)st.f_bsize, (uint64_t)st.f_bfree);
  return true;
}

void draw_row(HDC dc, RECT* rect, HINSTANCE instance, UINT label, const char* value) {
  WCHAR text[49] = {};
  LoadStringW(instance, label, text, 49);
  DrawTextW(dc, text, -1, rect, DT_LEFT | DT_SINGLELINE);
  WCHAR wide[49] = {};
  // The cast through unsigned char keeps a byte above 127 from turning negative, and the bound
  // leaves the last unit as the terminator.
  for (size_t i = 0; value[i] && i + 1 < std::size(wide); ++i) wide[i] = (char16_t)(unsigned char)value[i];
  DrawTextW(dc, wide, -1, rect, DT_RIGHT | DT_SINGLELINE);
  rect->top += conRowStep;
}

void storage_text(char* out, size_t size, uint64_t total, uint64_t free) {
  snprintf(out, size, "%llu/%lluMB", (unsigned long long)free, (unsigned long long)total);
}

}  // namespace

uint64_t settings_storage_mb(uint64_t block_size, uint64_t blocks) {
  // The product is 128 bits wide so it can't overflow, and dividing last keeps blocks smaller than
  // 1 MB from counting as 0: 4096 * 256000 / 1048576 is 1000. The result is rounded down.
  return (unsigned __int128)block_size * blocks / 1048576;
}

void GetDiskInfo(uint64_t* total, uint64_t* free) {
  *total = *free = 0;
  // A failed query isn't reported here; the page then shows 0/0MB.
  storage("/nand2", total, free);
}

int GetCardInfo(uint64_t* total, uint64_t* free) {
  *total = *free = 0;
  return storage("/mnt/SD", total, free) ? 1 : 0;
}

void VersionOnPaint(HWND hwnd) {
  HINSTANCE instance = (HINSTANCE)GetWindowLongW(hwnd, GWL_HINSTANCE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  DrawPngResource(dc, 0, 0, instance, 986);
  SelectObject(dc, GetStockObject(104));
  SetTextColor(dc, 0);
  RECT rect;
  GetClientRect(hwnd, &rect);
  // The rectangle is the drawing position: draw_row moves its top down one step per row, so the
  // order of calls is the order on the page.
  rect.top += conRowTop;
  rect.left += conRowMargin;
  rect.right -= conRowMargin;
  for (const VersionRow& row : conVersionRows) draw_row(dc, &rect, instance, row.label, row.value);
  char text[48];
  uint64_t total, free;
  GetDiskInfo(&total, &free);
  storage_text(text, sizeof text, total, free);
  draw_row(dc, &rect, instance, conDiskLabel, text);
  if (GetCardInfo(&total, &free)) {
    storage_text(text, sizeof text, total, free);
    draw_row(dc, &rect, instance, conCardLabel, text);
  }
  EndPaint(hwnd, &ps);
}

// Keys and the button only post WM_CLOSE. The default handling destroys the window, and WM_DESTROY
// then posts the quit message.
LRESULT VersionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: VersionOnPaint(hwnd); return 0;
    case WM_KEYUP:
      for (UINT key : conCloseKeys)
        if (wParam == key) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == conButtonId && HIWORD(wParam) == 0) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case WM_DESTROY: PostQuitMessage(0); break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void VersionInfo(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = 3;
  wc.lpfnWndProc = VersionProc;
  wc.hInstance = instance;
  wc.hbrBackground = GetStockObject(0);
  wc.lpszClassName = u"Version";
  RegisterClassW(&wc);
  RECT screen{};
  GetScreenRect(&screen);
  // An 800 by 480 screen gives x 247 and y 67.
  int x = (screen.right - screen.left - conPageW) / 2, y = (screen.bottom - screen.top - conPageH) / 2;
  HWND page = CreateWindowExW(0, u"Version", u"Version", 0x10800000, x, y, conPageW, conPageH, 0, 0, instance, nullptr);
  if (!page) return;
  WCHAR text[49] = {};
  LoadStringW(instance, 299, text, 49);
  HWND button = CreateWindowExW(0, u"Button", text, 0x50000000, 63, 292, 178, 43, page, (HMENU)conButtonId,
                                instance, nullptr);
  ZarButtonImages images{(uint32_t)(uintptr_t)instance, 987, {0, 988}};
  // Sent, not posted, since images is a local. Without the button the page still opens and a key
  // closes it.
  if (button) SendMessageW(button, WM_SETCTRLIMAGES, 0, (LPARAM)&images);
  SetWindowLayer(page, 1);
  if (button) SetWindowLayer(button, 1);
  ShowWindow(page, SW_SHOW);
  UpdateWindow(page);
  sysDialogMessageCircle(page);
}
