// moviesrv_cui: the video console of moviesrv as a program of its own. Its arguments are the
// start commands ("play -f/nand2/video/a.avi and info"); typed lines come through "/dev/console".
#include <cstdio>

#include "soc_mainframe_video.h"

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // the transcript keeps its lines when the console is killed
  return SOC_Video_Console_Main(argc - 1, argv + 1);
}
