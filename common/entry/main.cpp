// The process entry of a window program.
#include "entry.h"

int main(int argc, char** argv) { return entry_main(argc, argv); }
