// The consoles' UI thread: it reads the typed lines (soc_cui.h) into the console's parser and
// hands the replies and indications of the UI queue to the console's UI layer.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "soc_cui.h"
#include "soc_message.h"

// What a console's UI layer gives the thread.
struct soc_ui_layer {
  int32_t opcode;                     // its module: UI messages of another are dropped
  void (*init)();                     // on the creating thread, before the UI thread starts
  void (*deinit)();                   // once, when the thread ends (or at the delete)
  SOC_CUI_Parser parser;              // the typed lines
  void (*process)(SOC_Message* message);  // a UI message of the module; it consumes it
};

struct SOC_UI {
  std::atomic<int32_t> running;  // 1 while the UI loop runs
  pthread_t thread;
  bool started;
};

// SOC_UI_Init, then the thread with the start commands (each may be empty): 1, or the thread
// creation's error number ("ui thread create error").
int SOC_UI_Create(const soc_ui_layer* layer, const char* first, const char* second);
// Ends the thread: running flag cleared, the command semaphore raised (for a command that waits
// on a main loop that ended) until the thread is joined; then the layer's deinit when not yet run.
void SOC_UI_Delete();
void SOC_UI_Start();
void SOC_UI_End();
bool SOC_UI_Running();
// One UI message to the layer, or a 1 us sleep when the queue is empty.
void SOC_UI_Message_Process();
