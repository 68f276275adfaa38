// The server process: opening the front end's block and semaphore, the command loop with its
// 200 ms idle tick, answering commands, and the release at exit.
#include "player_cs.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "board/board_knob.h"
#include "player_cs_log.h"
#include "soc_video_clock.h"
#include "soc_video_dec.h"
#include "sys/sys_device.h"
#include "sys/sys_ckc.h"
#include "zarnof/zarnof.h"

HANDLE g_hCS_ShareMemory = 0;
CS_CmdInfo* g_pCS_CmdInfo = nullptr;
CS_VideoInfo* g_pCS_VideoInfo = nullptr;
HANDLE g_hCS_Semaphore = 0;
int g_iCS_TVOutType = 0;

namespace {

constexpr DWORD conIdleTickMs = 200;


// The command in hand, copied out of the block while the semaphore is held: the front end may
// write the block again once it stops waiting, and what was checked must be what is used.
CS_CmdInfo g_CS_CmdTaken;

// Sleeps until the next idle tick or until a command is posted: the front end posts under the
// semaphore, so every post ends with a release, which wakes the sleep. The state is read
// without the semaphore, as the front end reads it.
void idle_sleep() {
  DWORD seen = 0;
  if (!zar_semaphore_releases(g_hCS_Semaphore, &seen)) {
    Sleep(conIdleTickMs);
    return;
  }
  DWORD start = GetTickCount();
  for (DWORD slept = 0; slept < conIdleTickMs; slept = GetTickCount() - start) {
    if (cs_load(g_pCS_CmdInfo->exe_state) == CS_EXE_POSTED) return;
    zar_semaphore_wait_release(g_hCS_Semaphore, seen, conIdleTickMs - slept);
    zar_semaphore_releases(g_hCS_Semaphore, &seen);
  }
}

// Test knobs read once at start (board/board_knob.h): moviesrv.hang=<code> takes that command
// and never answers nor looks at the block again (a stuck server); moviesrv.die=<code> ends the
// process when it takes that command, unanswered; moviesrv.die_ms=<ms> ends it that long after
// it answered a play (a server that crashes on every start). 0 (unset) is no command.
uint32_t g_CS_KnobHang = 0;
uint32_t g_CS_KnobDie = 0;
uint32_t g_CS_KnobDieMs = 0;
DWORD g_CS_PlayAnsweredTick = 0;  // 0 while no play was answered

uint32_t knob(const char* name) { return (uint32_t)board_knob_long("moviesrv", name, 0); }

void apply_knobs(uint32_t command) {
  if (g_CS_KnobDie && command == g_CS_KnobDie) {
    CS_LOG("knob: die on cmd %d \n", (int)command);
    _exit(1);
  }
  if (g_CS_KnobHang && command == g_CS_KnobHang) {
    CS_LOG("knob: hang on cmd %d \n", (int)command);
    for (;;) pause();
  }
}

void apply_die_ms() {
  if (!g_CS_KnobDieMs || !g_CS_PlayAnsweredTick) return;
  if ((DWORD)(GetTickCount() - g_CS_PlayAnsweredTick) < g_CS_KnobDieMs) return;
  CS_LOG("knob: die %d ms into the play \n", (int)g_CS_KnobDieMs);
  _exit(1);
}

}  // namespace

int PlayerCS_server_init() {
  g_hCS_ShareMemory = OpenShareMemory(CS_SHARE_MEMORY_NAME, sizeof(CS_CmdInfo));
  if (!g_hCS_ShareMemory) {
    CS_ERR("open share memory fialed \n");
    return 0;
  }
  g_pCS_CmdInfo = static_cast<CS_CmdInfo*>(GetShareMemoryAddress(g_hCS_ShareMemory));
  if (!g_pCS_CmdInfo) {
    CS_ERR("get share memory address fialed \n");
    return 0;
  }
  g_hCS_Semaphore = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, CS_SEMAPHORE_NAME);
  if (!g_hCS_Semaphore) {
    CS_ERR("CreateSemaphore fialed \n");
    return 0;
  }
  g_pCS_VideoInfo = &g_pCS_CmdInfo->video_info;
  uint32_t* words = reinterpret_cast<uint32_t*>(g_pCS_VideoInfo);
  for (size_t i = 0; i < sizeof(CS_VideoInfo) / 4; ++i) cs_store(words[i], 0);
  gpio_init();
  return 1;
}

int PlayerCS_server_deinit() {
  PlayerCS_hdmi_release();
  if (g_hCS_ShareMemory) CloseHandle(g_hCS_ShareMemory);
  g_hCS_ShareMemory = 0;
  g_pCS_CmdInfo = nullptr;
  g_pCS_VideoInfo = nullptr;
  if (g_hCS_Semaphore) CloseHandle(g_hCS_Semaphore);
  g_hCS_Semaphore = 0;
  gpio_deinit();
  return 1;
}

int PlayerCS_init() {
  PlayerCS_Init_Clock();
  SOC_Device_Init();
  SOC_Video_Dec_Init();
  cs_store(g_pCS_VideoInfo->output, CS_OUTPUT_LCD);
  return 1;
}

int PlayerCS_deinit() {
  CS_LOG("Entery \n");
  SOC_Video_Dec_Deinit();
  if (cs_load(g_pCS_VideoInfo->tvout_on)) PlayerCS_tvout_close(0);
  if (cs_load(g_pCS_VideoInfo->hdmi_requested)) PlayerCS_hdmi_close();
  PlayerCS_hdmi_release();
  SOC_Device_Init();
  PlayerCS_Deinit_Clock();
  cpu_ckc_set(2);
  bus_ckc_set(5);
  SetChipCoreVoltageLevel(1);
  CS_LOG("leave \n");
  return 1;
}

CS_CmdInfo* PlayerCS_GetCmdInfo() {
  CS_CmdInfo* taken = nullptr;
  WaitForSingleObject(g_hCS_Semaphore, INFINITE);
  if (cs_load(g_pCS_CmdInfo->exe_state) == CS_EXE_POSTED) {
    cs_store(g_pCS_CmdInfo->exe_state, CS_EXE_EXECUTING);
    memcpy(&g_CS_CmdTaken, g_pCS_CmdInfo, offsetof(CS_CmdInfo, video_info));
    taken = &g_CS_CmdTaken;
  }
  ReleaseSemaphore(g_hCS_Semaphore, 1, nullptr);
  return taken;
}

void PlayerCS_SetCmdExeResult(int ok) {
  WaitForSingleObject(g_hCS_Semaphore, INFINITE);
  uint32_t state = cs_load(g_pCS_CmdInfo->exe_state);
  if (state == CS_EXE_EXECUTING)
    cs_store(g_pCS_CmdInfo->exe_state, ok ? CS_EXE_DONE : CS_EXE_FAILED);
  else
    CS_ERR("cmd execute state (error= %d)  is not EXECUTING \n", (int)state);
  ReleaseSemaphore(g_hCS_Semaphore, 1, nullptr);
}

void PlayerCS_timer() {
  PlayerCS_UpdateTime();
  PlayerCS_hdmi_timer();
}

int PlayerCS_execute(const CS_CmdInfo* cmd) {
  switch (cmd->command) {
    case CS_CMD_PLAY: {
      int ok = PlayerCS_play(cmd->path);
      PlayerCS_UpdateTime();
      PlayerCS_SetCmdExeResult(ok);
      if (ok) g_CS_PlayAnsweredTick = GetTickCount() | 1;
      break;
    }
    case CS_CMD_STOP:
      PlayerCS_stop();
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_PAUSE:
      PlayerCS_SetCmdExeResult(PlayerCS_pause());
      break;
    case CS_CMD_RESUME:
      PlayerCS_resume();
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_SEEK:
      PlayerCS_seek((int)cmd->argument);
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_SET_VOLUME:
      PlayerCS_set_volume(cmd->argument);
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_TVOUT_OPEN:
      PlayerCS_tvout_open((int)cmd->argument);
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_TVOUT_CLOSE:
      PlayerCS_tvout_close(0);
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_HDMI_OPEN:
      PlayerCS_hdmi_open();
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_HDMI_CLOSE:
      PlayerCS_hdmi_close();
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_SET_SCREEN_MODE:
      PlayerCS_set_screen_mode((int)cmd->argument);
      PlayerCS_SetCmdExeResult(1);
      break;
    case CS_CMD_EXIT:
      PlayerCS_stop();
      PlayerCS_SetCmdExeResult(1);  // the front end sees the exit acknowledged before the release
      PlayerCS_deinit();
      PlayerCS_server_deinit();
      CS_LOG("Moviesrv Exit \n");
      return 0;
    default:
      // Reserved and unknown codes stay executing: the front end's time-out governs.
      break;
  }
  return 1;
}

int PlayerCS_run() {
  g_CS_KnobHang = knob("hang");
  g_CS_KnobDie = knob("die");
  g_CS_KnobDieMs = knob("die_ms");
  for (;;) {
    CS_CmdInfo* cmd = PlayerCS_GetCmdInfo();
    if (!cmd) {
      apply_die_ms();
      PlayerCS_timer();
      idle_sleep();
      continue;
    }
    CS_LOG("cmd = %d \n", (int)cmd->command);
    apply_knobs(cmd->command);
    if (!PlayerCS_execute(cmd)) return 0;
  }
}
