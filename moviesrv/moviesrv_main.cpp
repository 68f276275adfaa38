// moviesrv: the windowless playback server that the video front end starts, commands and ends.
#include <cstdio>

#include "player_cs.h"
#include "player_cs_log.h"

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // a killed server still leaves its lines
  if (!PlayerCS_server_init()) {
    CS_ERR("PlayerCS_server_init failed! \n");
    PlayerCS_server_deinit();  // close what was opened before the failing step
    return 0;
  }
  CS_LOG("PlayerCS init \n");
  PlayerCS_init();
  return PlayerCS_run();
}
