// A scripted stand-in for the playback server, for fast protocol tests of the client. It opens
// the block and the semaphore as the server does and answers each posted command by the first
// rule of "/nand2/fake_moviesrv.txt" (read again for every command) that fits:
//   <command code or *> <done|fail|silent> [delay ms] [path part]
// No rule: done. A done play sets the player state to playing and clears the end-of-file flag;
// a done stop sets it to stopped, pause and resume to paused and playing, the screen mode and
// volume commands their status words, HDMI open and close the output (HDMI 1280x720, as with a
// cable in) and TV-out open and close the output TV; a play answered "ends <ms>" is done at once and reaches
// its end <ms> later (total time <ms>, the position following); exit ends the process after
// its answer. Every command taken
// is appended to "/nand2/fake_moviesrv.log" as "<code> <argument> <path>".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player_cs_protocol.h"
#include "zarnof/zarnof.h"

namespace {

struct Rule {
  std::string action = "done";
  unsigned delay = 0;
};

Rule rule_for(const CS_CmdInfo& cmd) {
  Rule found;
  FILE* f = fopen("/nand2/fake_moviesrv.txt", "r");
  if (!f) return found;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    char code[16], action[16], part[900] = "";
    unsigned delay = 0;
    if (sscanf(line, "%15s %15s %u %899s", code, action, &delay, part) < 2) continue;
    if (strcmp(code, "*") != 0 && strtoul(code, nullptr, 0) != cmd.command) continue;
    if (*part && !strstr(cmd.path, part)) continue;
    found.action = action;
    found.delay = delay;
    break;
  }
  fclose(f);
  return found;
}

void log_command(const CS_CmdInfo& cmd) {
  if (FILE* f = fopen("/nand2/fake_moviesrv.log", "a")) {
    fprintf(f, "%u %u %s\n", cmd.command, cmd.argument, cmd.command == CS_CMD_PLAY ? cmd.path : "");
    fclose(f);
  }
}

}  // namespace

int main() {
  HANDLE shm = OpenShareMemory(CS_SHARE_MEMORY_NAME, sizeof(CS_CmdInfo));
  auto* block = shm ? static_cast<CS_CmdInfo*>(GetShareMemoryAddress(shm)) : nullptr;
  HANDLE sem = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, CS_SEMAPHORE_NAME);
  if (!block || !sem) return 1;
  CS_VideoInfo& info = block->video_info;
  uint32_t* words = reinterpret_cast<uint32_t*>(&info);
  for (size_t i = 0; i < sizeof info / 4; ++i) cs_store(words[i], 0);
  DWORD started = 0, length = 0;
  for (;;) {
    Sleep(1);
    if (length && cs_load(info.player_state) == CS_STATE_PLAYING) {
      DWORD at = std::min<DWORD>(GetTickCount() - started, length);
      cs_store(info.current_time, at);
      if (at >= length) {
        cs_store(info.end_of_file, 1);
        length = 0;
      }
    }
    CS_CmdInfo cmd;
    WaitForSingleObject(sem, INFINITE);
    bool taken = cs_load(block->exe_state) == CS_EXE_POSTED;
    if (taken) {
      cs_store(block->exe_state, CS_EXE_EXECUTING);
      memcpy(&cmd, block, offsetof(CS_CmdInfo, video_info));
    }
    ReleaseSemaphore(sem, 1, nullptr);
    if (!taken) continue;
    log_command(cmd);
    Rule rule = rule_for(cmd);
    bool ends = rule.action == "ends" && cmd.command == CS_CMD_PLAY;
    if (rule.delay && !ends) Sleep(rule.delay);
    if (rule.action == "silent") continue;
    bool done = rule.action == "done" || ends;
    if (done && cmd.command == CS_CMD_PLAY) {
      cs_store(info.end_of_file, 0);
      cs_store(info.player_state, CS_STATE_PLAYING);
      cs_store(info.current_time, 0);
      length = ends ? rule.delay : 0;
      started = GetTickCount();
      cs_store(info.total_time, length);
    }
    if (done && cmd.command == CS_CMD_STOP) cs_store(info.player_state, CS_STATE_STOPPED), length = 0;
    if (done && cmd.command == CS_CMD_PAUSE) cs_store(info.player_state, CS_STATE_PAUSED);
    if (done && cmd.command == CS_CMD_RESUME) cs_store(info.player_state, CS_STATE_PLAYING);
    if (done && cmd.command == CS_CMD_SET_SCREEN_MODE) cs_store(info.screen_mode, cmd.argument);
    if (done && cmd.command == CS_CMD_HDMI_OPEN) {
      cs_store(info.output_width, 1280);
      cs_store(info.output_height, 720);
      cs_store(info.output, CS_OUTPUT_HDMI);
    }
    if (done && cmd.command == CS_CMD_TVOUT_OPEN) cs_store(info.output, CS_OUTPUT_TV);
    if (done && (cmd.command == CS_CMD_HDMI_CLOSE || cmd.command == CS_CMD_TVOUT_CLOSE))
      cs_store(info.output, CS_OUTPUT_LCD);
    WaitForSingleObject(sem, INFINITE);
    cs_store(block->exe_state, done ? CS_EXE_DONE : CS_EXE_FAILED);
    ReleaseSemaphore(sem, 1, nullptr);
    if (done && cmd.command == CS_CMD_EXIT) break;
  }
  CloseHandle(sem);
  CloseHandle(shm);
  return 0;
}
