// The playback server's command block: the input is a run of command parts (code, tick, state,
// path, argument: the 796 bytes before the status record) as a client process writes them; the
// server takes each as posted and carries it out. The server starts once, as its process does;
// after each input the client's own stop, TV-out close and HDMI close bring it back to rest. An
// exit command ends the input unexecuted: it ends the server's process (the protocol tests run it).
#include <cstddef>
#include <cstring>
#include <ctime>

#include "fuzz_support.h"
#include "player_cs.h"
#include "zarnof/zarnof.h"

namespace {

constexpr size_t conPart = offsetof(CS_CmdInfo, video_info);
constexpr int conMaxCommands = 8;

// The client's side: the block and the semaphore, made once.
HANDLE g_fuzz_shm = 0;
HANDLE g_fuzz_sem = 0;
CS_CmdInfo* g_fuzz_block = nullptr;

// The client's block and semaphore, then the server over them; false when either fails.
bool server_start() {
  static const bool started = [] {
    g_fuzz_shm = CreateShareMemory(CS_SHARE_MEMORY_NAME, sizeof(CS_CmdInfo));
    g_fuzz_block = g_fuzz_shm ? static_cast<CS_CmdInfo*>(GetShareMemoryAddress(g_fuzz_shm)) : nullptr;
    g_fuzz_sem = CreateSemaphoreW(nullptr, 1, 0xFFFF, CS_SEMAPHORE_NAME);
    if (!g_fuzz_block || !g_fuzz_sem || !PlayerCS_server_init()) return false;
    PlayerCS_init();
    return true;
  }();
  return started;
}

// Writes one command part as posted, lets the server take it, then gives it the idle tick its
// loop gives it while no command waits.
void post_and_execute(const uint8_t* part, size_t size) {
  WaitForSingleObject(g_fuzz_sem, INFINITE);
  memset(static_cast<void*>(g_fuzz_block), 0, conPart);
  memcpy(static_cast<void*>(g_fuzz_block), part, size);
  cs_store(g_fuzz_block->exe_state, CS_EXE_POSTED);
  ReleaseSemaphore(g_fuzz_sem, 1, nullptr);
  if (CS_CmdInfo* cmd = PlayerCS_GetCmdInfo()) PlayerCS_execute(cmd);
  PlayerCS_timer();
}

void post_command(uint32_t code) {
  uint32_t part[3] = {code, 0, 0};
  post_and_execute(reinterpret_cast<const uint8_t*>(part), sizeof part);
}

}  // namespace

// The server's waits are the device's settling times (TV-out, HDMI, the start of playback):
// here they pass twenty times faster, so that a run tries more commands. This definition takes
// the place of the platform's (its own file, zarnof_sleep.cpp) in the programs that link this.
void Sleep(DWORD milliseconds) {
  int64_t ns = (int64_t)milliseconds * 50000;
  timespec ts{(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
  nanosleep(&ts, nullptr);
}

int fuzz_command(const uint8_t* data, size_t size) {
  fuzz_root_ensure();
  if (!server_start()) return 0;
  for (int n = 0; n < conMaxCommands && size >= sizeof(uint32_t); ++n) {
    uint32_t code;
    memcpy(&code, data, sizeof code);
    if (code == CS_CMD_EXIT) break;
    size_t take = size < conPart ? size : conPart;
    post_and_execute(data, take);
    data += take;
    size -= take;
  }
  for (uint32_t code : {CS_CMD_STOP, CS_CMD_TVOUT_CLOSE, CS_CMD_HDMI_CLOSE}) post_command(code);
  return 0;
}
