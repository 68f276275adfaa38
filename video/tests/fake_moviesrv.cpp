// A scripted stand-in for the playback server, for fast protocol tests of the client. It opens
// the block and the semaphore as the server does and answers each posted command by the first
// rule of "/nand2/fake_moviesrv.txt" (read again for every command) that fits:
//   <command code or *> <done|fail|silent> [delay ms] [path part]
// No rule: done. A done play sets the player state to playing and clears the end-of-file flag;
// a done stop sets it to stopped; exit ends the process after its answer. Every command taken
// is appended to "/nand2/fake_moviesrv.log" as "<code> <argument> <path>".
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
  for (;;) {
    Sleep(1);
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
    if (rule.delay) Sleep(rule.delay);
    if (rule.action == "silent") continue;
    bool done = rule.action == "done";
    if (done && cmd.command == CS_CMD_PLAY) {
      cs_store(info.end_of_file, 0);
      cs_store(info.player_state, CS_STATE_PLAYING);
    }
    if (done && cmd.command == CS_CMD_STOP) cs_store(info.player_state, CS_STATE_STOPPED);
    WaitForSingleObject(sem, INFINITE);
    cs_store(block->exe_state, done ? CS_EXE_DONE : CS_EXE_FAILED);
    ReleaseSemaphore(sem, 1, nullptr);
    if (done && cmd.command == CS_CMD_EXIT) break;
  }
  CloseHandle(sem);
  CloseHandle(shm);
  return 0;
}
