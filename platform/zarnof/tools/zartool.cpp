// zartool: drives a running device from outside, for tests and people. It injects touches,
// keys and device messages, sets and reads metrics and timing tasks, moves the device clock,
// sets knobs and dumps the windows. Every command it runs is added to <root>/board/zartool.log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_knob.h"
#include "zarnof/zarnof.h"
#include "zarnof/zarnof_device.h"

namespace {

// Runs one device command per launch. main insists on a device root, then run picks a branch by
// command name and argument count, calls the zarnof or board function behind it and leaves a
// one-line summary in result. A nonzero status discards that summary: main logs "failed" instead,
// and status 2 also prints this usage text. The commands act on state held by the device, so
// successive launches build on one another.
constexpr const char* conUsage =
    "usage: zartool COMMAND ...   (the device root is $SOC_DEVICE_ROOT)\n"
    "  dump                         windows, topmost first\n"
    "  procs                        processes of the device\n"
    "  tap X Y                      touch down and up at a screen point\n"
    "  drag X1 Y1 X2 Y2 [STEPS]     touch down, moves, up\n"
    "  touch down|move|up X Y       one touch event\n"
    "  key VK [down|up]             a key (down and up when not given)\n"
    "  post WINDOW|all MSG [W [L]]  post a message to a window or every main window\n"
    "  send WINDOW|all MSG [W [L]]  send it and print the results\n"
    "  device arrive|remove LPARAM  WM_DEVICECHANGE 0x8000/0x8004 to every main window\n"
    "  metric N [VALUE]             read or set a system metric\n"
    "  task N [state S] [elapse MS] read or set a timing task\n"
    "  clock MS                     move the device clock forward\n"
    "  knob [MODEL.]NAME VALUE      set a knob for every process (zarnof's without MODEL)\n"
    "  power off|update             power off, or reboot into the firmware update\n";

// Base 0 lets the prefix choose: 0x8000 is hexadecimal, 010 is octal 8 and 16 is decimal. Text
// that does not start with a number yields 0 rather than an error.
long num(const char* s) { return strtol(s, nullptr, 0); }

// Logging is best effort: when the path or the file cannot be had, the command's exit status stays
// as it was. The tick is read here, after the command has run, so a clock command is logged with
// the time it moved to.
void log_command(int argc, char** argv, const char* result) {
  char path[512];
  if (board_root_path("board/zartool.log", path, sizeof path) != 0) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%u", GetTickCount());
  for (int i = 1; i < argc; ++i) fprintf(f, " %s", argv[i]);
  fprintf(f, " -> %s\n", result);
  fclose(f);
}

// A given handle is passed on without checking that such a window exists. For "all" the handles
// are parsed back out of the text that the dump command prints.
std::vector<HWND> targets(const char* which) {
  std::vector<HWND> out;
  if (strcmp(which, "all") != 0) {
    out.push_back((HWND)num(which));
    return out;
  }
  // Every main window: the dump lists them; parent 0 means top-level.
  char* buf = nullptr;
  size_t len = 0;
  // The stream allocates buf itself, and the caller has to free it.
  FILE* mem = open_memstream(&buf, &len);
  zar_dump_windows(mem);
  // buf and len are dependable only after a flush or close, so the stream must be closed before
  // strtok reads the text.
  fclose(mem);
  for (char* line = strtok(buf, "\n"); line; line = strtok(nullptr, "\n")) {
    unsigned h, parent;
    // A line starting "1a pid=7 parent=0" gives h = 0x1a and parent = 0. The pid is matched but
    // not stored, so a full match counts 2; lines of another shape and child windows are passed
    // over.
    if (sscanf(line, "%x pid=%*d parent=%x", &h, &parent) == 2 && parent == 0) out.push_back(h);
  }
  free(buf);
  return out;
}

// Returns 0 when done, 1 when a knob could not be set and 2 for a command that does not fit the
// usage. The argument count is part of most branch conditions, so "tap 5" falls through to the
// last else.
int run(int argc, char** argv, std::string& result) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  // Gives null past the last argument, which is how the branches below tell an omitted optional
  // argument from a given one.
  auto arg = [&](int i) { return i < argc ? argv[i] : nullptr; };
  if (cmd == "dump") {
    result = std::to_string(zar_dump_windows(stdout)) + " windows";
  } else if (cmd == "procs") {
    DWORD pids[128];
    int n = zar_device_pids(pids, 128);
    for (int i = 0; i < n; ++i) printf("%u\n", pids[i]);
    result = std::to_string(n) + " processes";
  } else if (cmd == "tap" && argc == 4) {
    // The window reported is the one that took the touch down; the result of the touch up is
    // dropped.
    HWND h = zar_input_touch(ZAR_TOUCH_DOWN, (int)num(argv[2]), (int)num(argv[3]));
    zar_input_touch(ZAR_TOUCH_UP, (int)num(argv[2]), (int)num(argv[3]));
    result = "window " + std::to_string(h);
  } else if (cmd == "drag" && argc >= 6) {
    int x1 = (int)num(argv[2]), y1 = (int)num(argv[3]), x2 = (int)num(argv[4]), y2 = (int)num(argv[5]);
    int steps = arg(6) ? (int)num(argv[6]) : 8;
    // steps is a divisor below, so zero and negative counts become one move.
    if (steps < 1) steps = 1;
    HWND h = zar_input_touch(ZAR_TOUCH_DOWN, x1, y1);
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing keeps the integer steps even: from 10 to 25 in 4 steps the
      // moves go to 13, 17, 21 and 25. The last one lands exactly on the end point.
      zar_input_touch(ZAR_TOUCH_MOVE, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
      // The pause spreads the moves over time, about 160 ms for the default 8 steps.
      Sleep(20);
    }
    zar_input_touch(ZAR_TOUCH_UP, x2, y2);
    result = "window " + std::to_string(h);
  } else if (cmd == "touch" && argc == 5) {
    std::string a = argv[2];
    // -1 stands for an unknown word, which relies on the ZAR_TOUCH values not being negative.
    int action = a == "down" ? ZAR_TOUCH_DOWN : a == "move" ? ZAR_TOUCH_MOVE : a == "up" ? ZAR_TOUCH_UP : -1;
    if (action < 0) return 2;
    result = "window " + std::to_string(zar_input_touch(action, (int)num(argv[3]), (int)num(argv[4])));
  } else if (cmd == "key" && argc >= 3) {
    UINT vk = (UINT)num(argv[2]);
    const char* how = arg(3);
    HWND h = 0;
    // Without a third argument both calls run, down before up, and h ends as the window that took
    // the up.
    if (!how || strcmp(how, "down") == 0) h = zar_input_key(vk, TRUE);
    if (!how || strcmp(how, "up") == 0) h = zar_input_key(vk, FALSE);
    result = "window " + std::to_string(h);
  } else if ((cmd == "post" || cmd == "send") && argc >= 4) {
    UINT msg = (UINT)num(argv[3]);
    WPARAM w = arg(4) ? (WPARAM)num(argv[4]) : 0;
    LPARAM l = arg(5) ? (LPARAM)num(argv[5]) : 0;
    // The target list is complete before the first message goes out, so windows opened in response
    // are not included.
    for (HWND h : targets(argv[2])) {
      if (cmd == "post") {
        // A refused post shows up in the summary, but the command still counts as done.
        result += std::to_string(h) + (PostMessageW(h, msg, w, l) ? ":posted " : ":refused ");
      } else {
        LRESULT r = SendMessageW(h, msg, w, l);
        printf("%08x %ld\n", h, (long)r);
        result += std::to_string(h) + ":" + std::to_string(r) + " ";
      }
    }
  } else if (cmd == "device" && argc == 4) {
    // 0 can mark an unknown word because neither event code is 0.
    WPARAM w = strcmp(argv[2], "arrive") == 0 ? 0x8000 : strcmp(argv[2], "remove") == 0 ? 0x8004 : 0;
    if (!w) return 2;
    BroadcastPostMessage(WM_DEVICECHANGE, w, (LPARAM)num(argv[3]));
    result = "broadcast";
  } else if (cmd == "metric" && argc >= 3) {
    int n = (int)num(argv[2]);
    if (arg(3)) SetSystemMetrics(n, (int)num(argv[3]));
    // Reading the metric back after the write shows the value the system now holds, not the one
    // asked for.
    printf("%d\n", GetSystemMetrics(n));
    result = std::to_string(GetSystemMetrics(n));
  } else if (cmd == "task" && argc >= 3) {
    int t = (int)num(argv[2]);
    // Walks name and value pairs: "task 3 state 1 elapse 500" is handled at i = 3 and i = 5. Pairs
    // ahead of an unknown name have already taken effect when 2 is returned.
    for (int i = 3; i + 1 < argc; i += 2) {
      if (strcmp(argv[i], "state") == 0) SetTimingtaskStaus(t, (int)num(argv[i + 1]));
      else if (strcmp(argv[i], "elapse") == 0) SetTimingtaskElapse(t, (int)num(argv[i + 1]));
      else return 2;
    }
    printf("state=%d elapse=%d\n", GetTimingtaskStaus(t), GetTimingtaskElapse(t));
    result = "state=" + std::to_string(GetTimingtaskStaus(t)) + " elapse=" + std::to_string(GetTimingtaskElapse(t));
  } else if (cmd == "clock" && argc == 3) {
    zar_clock_advance((DWORD)num(argv[2]));
    result = "tick " + std::to_string(GetTickCount());
  } else if (cmd == "power" && argc == 3) {
    UINT how = strcmp(argv[2], "off") == 0 ? (UINT)EWX_ZAR_POWEROFF : strcmp(argv[2], "update") == 0 ? (UINT)EWX_ZAR_UPDATE : 0u;
    // An unknown word stops at the first test, so ExitWindowsEx is not called for it. A refused
    // request returns 2 as well.
    if (!how || !ExitWindowsEx(how, 0)) return 2;
    result = argv[2];
  } else if (cmd == "knob" && argc == 4) {
    std::string model = "zarnof", name = argv[2];
    // Splits at the first dot: "a.b.c" becomes model "a" and name "b.c". The model has to be
    // copied out before the erase removes it from name.
    if (size_t dot = name.find('.'); dot != std::string::npos) model = name.substr(0, dot), name.erase(0, dot + 1);
    if (board_knob_set(model.c_str(), name.c_str(), argv[3]) != 0) return 1;
    result = "set";
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before anything runs, because the log is kept under the root too.
  if (!*board_root()) {
    fprintf(stderr, "zartool: no device root (%s)\n", BOARD_ROOT_ENV);
    return 1;
  }
  std::string result;
  int r = run(argc, argv, result);
  if (r == 2) fputs(conUsage, stderr);
  log_command(argc, argv, r == 0 ? result.c_str() : "failed");
  return r;
}
