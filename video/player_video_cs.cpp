// The protocol side of the client: the shared block and semaphore, the server process, and
// posting one command with its time-out.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>

#include "player_cs_log.h"
#include "player_video.h"
#include "zarnof/zarnof.h"

CS_VideoInfo* g_pCS_VideoInfo = nullptr;
DWORD g_dwCSSeekOpTime = 0;
DWORD g_dwCSSeekTime = 0;
std::atomic<uint32_t> g_bCS_EndWaitingForStart{0};
uint32_t g_bVideoEOF = 0;
HWND g_hwndCS_Client = 0;
uint32_t g_CS_OutputMode = CS_OUTPUT_LCD;
HANDLE g_hCS_ShareMemory = 0;
HANDLE g_hCS_Semaphore = 0;
CS_CmdInfo* g_pCS_CmdInfo = nullptr;
uint32_t g_bCS_Install_hdmi_module = 0;
int g_iCS_Server_PID = 0;

namespace {

constexpr DWORD conPlayTimeout = 6500;
constexpr DWORD conPlayTvTimeout = 9500;
constexpr DWORD conPlayFromTimeout = 10000;  // more when the play does not start at 0
constexpr DWORD conSeekTimeout = 7000;
constexpr DWORD conSeekMsPerMs = 240;        // 1 ms more per 240 ms of distance
constexpr DWORD conHdmiTimeout = 10000;
constexpr DWORD conCmdTimeout = 5000;
// The server answers EXIT before it releases its devices; how long that may take.
constexpr int conExitReapMs = 3000;
constexpr int conKillReapMs = 2000;
// A server that ends sooner than this after its start counts toward a crash loop; after this
// many restarts in a row that each ended that soon the item is given up.
constexpr DWORD conQuickEndMs = 5000;
constexpr int conQuickEndsToGiveUp = 3;
// The wait for an answer looks for the server's end this often (ms).
constexpr DWORD conEndPollMs = 10;

DWORD g_dwCSServerStartTick = 0;
int g_iCS_ServerEnds = 0;  // unexpected ends in a row, the first counted whatever its life

// Reaps the server within ms; false when it is still running (or not our child).
bool reap_within(pid_t pid, int ms) {
  for (int waited = 0;; ++waited) {
    pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return r == pid;
    if (waited >= ms) return false;
    Sleep(1);
  }
}

// Ends the server for good: SIGKILL to that process only, then its reap, so that no second
// server shares the block with one that is still running.
void kill_and_reap(pid_t pid) {
  if (kill(pid, SIGKILL) != 0) CS_ERR("kill %d failed (errno %d) \n", (int)pid, errno);
  if (!reap_within(pid, conKillReapMs)) CS_ERR("server %d not reaped \n", (int)pid);
}

// True once this child has ended (reaped here, or no longer a child of ours: only a reap
// removes a child, so it ended too). The pid is never signalled.
bool server_ended(pid_t pid) {
  pid_t r = waitpid(pid, nullptr, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

// The server ended on its own: no server any more, and the count of quick ends in a row.
void note_server_end(pid_t pid) {
  DWORD lived = GetTickCount() - g_dwCSServerStartTick;
  CS_ERR("server %d ended after %u ms \n", (int)pid, (unsigned)lived);
  g_iCS_Server_PID = 0;
  g_iCS_ServerEnds = g_iCS_ServerEnds > 0 && lived < conQuickEndMs ? g_iCS_ServerEnds + 1 : 1;
}

uint32_t exe_state() {
  return std::atomic_ref<uint32_t>(g_pCS_CmdInfo->exe_state).load(std::memory_order_acquire);
}

}  // namespace

DWORD PlayerCS_GetCmdTimeout(uint32_t command, uint32_t argument, const CS_VideoInfo* info) {
  switch (command) {
    case CS_CMD_PLAY: {
      DWORD ms = cs_load(info->output) == CS_OUTPUT_TV ? conPlayTvTimeout : conPlayTimeout;
      return argument ? ms + conPlayFromTimeout : ms;
    }
    case CS_CMD_SEEK: {
      uint32_t now = cs_load(info->current_time);
      uint32_t distance = argument > now ? argument - now : now - argument;
      return conSeekTimeout + distance / conSeekMsPerMs;
    }
    case CS_CMD_HDMI_OPEN:
    case CS_CMD_HDMI_CLOSE:
      return conHdmiTimeout;
    default:
      return conCmdTimeout;
  }
}

int player_video_app_init() {
  g_hCS_ShareMemory = CreateShareMemory(CS_SHARE_MEMORY_NAME, sizeof(CS_CmdInfo));
  if (!g_hCS_ShareMemory) {
    CS_ERR("create share memory fialed \n");
    return 0;
  }
  g_pCS_CmdInfo = static_cast<CS_CmdInfo*>(GetShareMemoryAddress(g_hCS_ShareMemory));
  if (!g_pCS_CmdInfo) {
    CS_ERR("get share memory address fialed \n");
    return 0;
  }
  g_hCS_Semaphore = CreateSemaphoreW(nullptr, 1, 0xFFFF, CS_SEMAPHORE_NAME);
  if (!g_hCS_Semaphore) {
    CS_ERR("CreateSemaphore fialed \n");
    g_pCS_CmdInfo = nullptr;  // without the semaphore no command may be posted
    return 0;
  }
  g_pCS_VideoInfo = &g_pCS_CmdInfo->video_info;
  memset(static_cast<void*>(g_pCS_CmdInfo), 0, offsetof(CS_CmdInfo, video_info));
  memset(static_cast<void*>(g_pCS_VideoInfo), 0, sizeof(CS_VideoInfo));
  return 1;
}

int player_video_app_deinit() {
  if (g_hCS_ShareMemory) CloseHandle(g_hCS_ShareMemory);
  g_hCS_ShareMemory = 0;
  if (g_hCS_Semaphore) CloseHandle(g_hCS_Semaphore);
  g_hCS_Semaphore = 0;
  g_pCS_CmdInfo = nullptr;
  g_pCS_VideoInfo = nullptr;
  return 1;
}

int player_video_start_server() {
  if (!g_pCS_CmdInfo) return 0;  // no block to command it through
  UINT r = WinExec(PLAYER_SERVER_PATH, 1);
  int pid = (int)r - 32;
  if (r < 32 || pid <= 0) return 0;
  g_iCS_Server_PID = pid;
  g_dwCSServerStartTick = GetTickCount();
  Sleep(100);
  davc_init();
  davc_set(0);
  davc_deinit();
  return 1;
}

int player_video_end_server(int kill) {
  if (g_iCS_Server_PID <= 0) {
    CS_ERR("server pid <= 0 \n");
    return 0;
  }
  if (!kill) {
    PlayerCS_SendCmdInfo(CS_CMD_EXIT, 0, nullptr, 0);
    return 1;
  }
  pid_t pid = g_iCS_Server_PID;
  g_iCS_Server_PID = 0;
  kill_and_reap(pid);
  return 1;
}

bool player_video_server_check() {
  pid_t pid = g_iCS_Server_PID;
  if (pid <= 0 || !server_ended(pid)) return false;
  note_server_end(pid);
  PostMessageW(g_hwndCS_Client, WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_CMD_TIMEOUT);
  return true;
}

bool player_video_server_gives_up() {
  if (g_iCS_ServerEnds <= conQuickEndsToGiveUp) return false;
  g_iCS_ServerEnds = 0;
  return true;
}

int PlayerCS_SendCmdInfo(uint32_t command, uint32_t argument, const char* path, int restart) {
  if (g_iCS_Server_PID <= 0 || !g_pCS_CmdInfo) return 0;
  WaitForSingleObject(g_hCS_Semaphore, INFINITE);
  if (command == CS_CMD_PLAY) {
    // The whole field, so no rest of a longer earlier path follows the NUL.
    memset(g_pCS_CmdInfo->path, 0, sizeof g_pCS_CmdInfo->path);
    if (path) memcpy(g_pCS_CmdInfo->path, path, strnlen(path, sizeof g_pCS_CmdInfo->path - 1));
  }
  DWORD timeout = PlayerCS_GetCmdTimeout(command, argument, g_pCS_VideoInfo);
  DWORD posted = GetTickCount();
  cs_store(g_pCS_CmdInfo->command, command);
  cs_store(g_pCS_CmdInfo->argument, argument);
  cs_store(g_pCS_CmdInfo->post_tick, posted);
  std::atomic_ref<uint32_t>(g_pCS_CmdInfo->exe_state).store(CS_EXE_POSTED, std::memory_order_release);
  ReleaseSemaphore(g_hCS_Semaphore, 1, nullptr);

  uint32_t state;
  pid_t pid = g_iCS_Server_PID;
  bool ended = false;
  // Elapsed time, so the 32-bit wrap of the tick never reads as a time-out.
  for (DWORD round = 1; (state = exe_state()) != CS_EXE_DONE && state != CS_EXE_FAILED &&
                        (DWORD)(GetTickCount() - posted) < timeout;
       ++round) {
    // A server that ended answers nothing more; its last answer may have come just before.
    if (round % conEndPollMs == 0 && server_ended(pid)) {
      ended = true;
      state = exe_state();
      break;
    }
    Sleep(1);
  }

  if (command == CS_CMD_EXIT && state == CS_EXE_DONE) {
    g_iCS_Server_PID = 0;
    // Only this server: an earlier child must not be taken for it, and a release that hangs
    // must not hold the window.
    if (!ended && !reap_within(pid, conExitReapMs)) {
      CS_ERR("server %d did not end after exit \n", (int)pid);
      kill_and_reap(pid);
    }
    return 1;
  }
  if (ended) {
    // Ended on its own: an answer it gave still counts, but the window must restart it.
    note_server_end(pid);
    if (state == CS_EXE_DONE) {
      if (restart) PostMessageW(g_hwndCS_Client, WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_CMD_TIMEOUT);
      return 1;
    }
  } else if (state == CS_EXE_DONE) {
    return 1;
  } else if (state == CS_EXE_FAILED) {
    if (command == CS_CMD_PLAY)
      PostMessageW(g_hwndCS_Client, WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR, PLAYER_ERR_PLAY_REFUSED);
    return 0;
  } else {
    CS_ERR("Response cmd=%d timeout %d ms\n", (int)command, (int)timeout);
    player_video_end_server(1);
  }
  if (!restart) {
    CS_ERR("Failed don't need restart \n");
    return 0;
  }
  PostMessageW(g_hwndCS_Client, WM_PLAYERNOTIFY, PLAYER_NOTIFY_ERROR,
               command == CS_CMD_PLAY ? PLAYER_ERR_PLAY_TIMEOUT : PLAYER_ERR_CMD_TIMEOUT);
  return 0;
}
