// Writes the engine's resource image: its header and a short voice note.
#include <cstdio>
#include <cstring>

#include "ivtts/ivTTS.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: ivtts_mkres OUT\n", stderr);
    return 2;
  }
  ivTResHeader h{};
  memcpy(h.magic, ivTTS_RES_MAGIC, 4);
  h.version = 1;
  h.voice = 0;
  static const char con_note[] = "voices: cmn en (espeak-ng)\n";
  FILE* f = fopen(argv[1], "wb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  bool ok = fwrite(&h, sizeof h, 1, f) == 1 && fwrite(con_note, sizeof con_note - 1, 1, f) == 1;
  if (fclose(f) != 0 || !ok) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
