// The command layer as the music controls' tests see it, and the shared helpers.
#include "ctl_test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zarnof/zarnof_screen.h"

#include "ctl_controls.h"
#include "msc_gui_state.h"
#include "msc_procmd_calls.h"

// Answers the dialogs' command-layer calls from one global record and gives the tests their file,
// colour and window helpers. A test sets the state in the record before it opens a dialog and
// reads the recorded calls after the dialog returns. MusicScreen's SetUp clears that record for
// each test, while make_owner clears the separate log of commands and notifications.
CmdRecord g_cmd;

int32_t MSC_ProCmd_Get_State() { return g_cmd.state; }
void MSC_ProCmd_Set_UserEq(const int32_t* bands) {
  // Copies the five bands at the time of the call, so later changes to the caller's array leave
  // the recorded history alone.
  std::array<int32_t, 5> b;
  std::copy(bands, bands + 5, b.begin());
  g_cmd.usereq.push_back(b);
}
void MSC_ProCmd_Init_Favor() { ++g_cmd.favor_open; }
void MSC_ProCmd_Set_Favor(int32_t index) { g_cmd.favour.push_back(index); }
void MSC_ProCmd_Deinit_Favor() { ++g_cmd.favor_closed; }
int dlgGetFileNameIsExist(const char16_t* path) {
  char actual[1024];
  struct stat st;
  // The order matters: stat may read the buffer only once the path has been converted. A folder
  // counts as existing too.
  return PathVirtualToActual(path, actual, sizeof actual) && stat(actual, &st) == 0;
}

std::string narrow(const char16_t* s) {
  std::string r;
  for (; s && *s; ++s) r += (char)*s;
  return r;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<std::string> list_rows(HWND list) { return ctrl_list_rows(list); }

void write_file(const char* path, const std::string& bytes) {
  FILE* f = fopen(path, "wb");
  // A fatal failure leaves only this helper, so the calling test runs on.
  ASSERT_TRUE(f) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void MusicScreen::SetUp() {
  CtrlScreen::SetUp();
  // A fatal failure in the base SetUp returns only from that function, so it has to be checked for
  // here.
  if (HasFatalFailure()) return;
  g_cmd = CmdRecord{};
  g_MusicInfo = MSC_MusicInfo{};
  ASSERT_EQ(myRegisterControl(ControlClass), 1);
}

uint32_t res_colour(int id) {
  FILE* f = fopen(AUDIO_LIST, "r");
  EXPECT_TRUE(f) << AUDIO_LIST;
  if (!f) return 0;
  char kind[16], size[32], colour[16];
  int got = 0;
  char line[256];
  uint32_t rgb = 0;
  while (fgets(line, sizeof line, f)) {
    if (sscanf(line, "%15s %d %31s %15s", kind, &got, size, colour) == 4 && got == id &&
        (!strcmp(kind, "png") || !strcmp(kind, "bitmap"))) {
      rgb = (uint32_t)strtoul(std::string(colour, 6).c_str(), nullptr, 16);
      break;
    }
  }
  fclose(f);
  // Zero stands for not found, so a listed picture whose colour is 000000 fails here as well.
  EXPECT_NE(rgb, 0u) << "no picture " << id;
  return q(rgb);
}

OwnerLog g_owner;

namespace {

LRESULT owner_proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_owner.commands.push_back({wParam, lParam});
  // Takes just the code from the header at the front of the notification, as a signed number, so
  // codes such as -25 compare directly.
  if (msg == WM_NOTIFY) g_owner.notes.push_back((int)reinterpret_cast<const NMHDR*>(lParam)->code);
  return DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace

HWND make_owner() {
  g_owner = OwnerLog{};
  zarglFillLayer(0, 0xFFFFFFFF);
  WNDCLASSW wc{};
  wc.lpfnWndProc = owner_proc;
  wc.hInstance = GetInstanceHandle();
  wc.lpszClassName = u"TestOwner";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, u"TestOwner", u"", WS_VISIBLE, 0, 0, 800, 480, 0, 0, GetInstanceHandle(), nullptr);
  SetWindowLayer(h, 1);
  zarglFillLayer(0, 0xFFFFFFFF);  // after the move, which left layer 0 transparent there
  return h;
}

HWND make_child(HWND owner, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h, int id) {
  HWND c = CreateWindowExW(0, cls, title, WS_CHILD | WS_VISIBLE | style, x, y, w, h, owner, (HMENU)(uintptr_t)id,
                           GetInstanceHandle(), nullptr);
  SetWindowLayer(c, 1);
  zarglFillLayer(0, 0xFFFFFFFF);
  return c;
}
