// The music controls' tests: the command layer the dialogs call, recorded; the program's
// resources on a fresh device root; and small helpers over the panel and the list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ctrl_test_fixture.h"
#include "zarnof/zarnof_controls.h"

// What the dialogs asked of the command layer.
struct CmdRecord {
  int32_t state = 0;                         // MSC_ProCmd_Get_State's answer
  std::vector<std::array<int32_t, 5>> usereq;  // every MSC_ProCmd_Set_UserEq
  std::vector<int32_t> favour;               // every MSC_ProCmd_Set_Favor
  int favor_open = 0, favor_closed = 0;
};
extern CmdRecord g_cmd;

std::string narrow(const char16_t* s);
std::u16string wide(const std::string& s);
// The texts of a list's rows.
std::vector<std::string> list_rows(HWND list);
// Writes a file (creating its folders is the caller's).
void write_file(const char* path, const std::string& bytes);

class MusicScreen : public CtrlScreen {
 protected:
  void SetUp() override;
};

// The placeholder colour of a picture id, as audio.list gives it.
uint32_t res_colour(int id);

// A plain owner window on layer 1 that records the commands and notifications of its children,
// over layer 0 filled white (so transparent parts of a control show white).
struct OwnerLog {
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  std::vector<int> notes;  // WM_NOTIFY codes
};
extern OwnerLog g_owner;
HWND make_owner();
// A child control of the owner on layer 1 at screen (x, y).
HWND make_child(HWND owner, LPCWSTR cls, LPCWSTR title, DWORD style, int x, int y, int w, int h, int id);
