// picture_cui: the picture console as a program of its own. Its arguments are the start
// commands ("play -f/nand2/photo/a.jpg"); typed lines come through "/dev/console".
#include <cstdio>

#include "soc_mainframe_image.h"

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);  // the transcript keeps its lines when the console is killed
  return SOC_Image_Console_Main(argc - 1, argv + 1);
}
