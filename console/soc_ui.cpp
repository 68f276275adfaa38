/*
 * Runs the console's UI thread around two file-level records. SOC_UI_Create stores the layer and
 * the start commands, then starts a thread that feeds those commands to the parser and alternates
 * between typed input and the UI queue while the running flag is 1. SOC_UI_Delete clears the flag,
 * joins the thread and runs the layer's deinit if the thread has not done so.
 */
#include "soc_ui.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "soc_cmd.h"
#include "sys/soc_mem.h"

namespace {

struct ui_thread {
  const soc_ui_layer* layer = nullptr;
  std::string first, second;
  std::atomic<bool> deinit_done{true};
};

SOC_UI g_ui;
ui_thread g_thread;

void layer_deinit() {
  // The exchange lets one caller through: the first reads false and runs deinit, a later one reads
  // true and returns. The initial true makes a delete without a create skip deinit.
  if (g_thread.deinit_done.exchange(true)) return;
  if (g_thread.layer && g_thread.layer->deinit) g_thread.layer->deinit();
}

void* SOC_UI_Process(void*) {
  const soc_ui_layer* layer = g_thread.layer;
  SOC_CUI_Init(layer->parser);
  for (const std::string* command : {&g_thread.first, &g_thread.second})
    if (!command->empty() && layer->parser) layer->parser(command->c_str());
  while (SOC_UI_Running()) {
    SOC_CUI_Get_Message();
    SOC_UI_Message_Process();
  }
  SOC_CUI_Deinit();
  layer_deinit();
  return nullptr;
}

void SOC_UI_Init(const soc_ui_layer* layer) {
  // The flag is raised before the thread exists, otherwise its loop could read 0 and end at once.
  SOC_UI_Start();
  g_thread.layer = layer;
  g_thread.deinit_done.store(false);
  if (layer->init) layer->init();
}

}  // namespace

void SOC_UI_Start() { g_ui.running.store(1); }
void SOC_UI_End() { g_ui.running.store(0); }
bool SOC_UI_Running() { return g_ui.running.load() == 1; }

int SOC_UI_Create(const soc_ui_layer* layer, const char* first, const char* second) {
  SOC_UI_Init(layer);
  g_thread.first = first ? first : "";
  g_thread.second = second ? second : "";
  const int r = pthread_create(&g_ui.thread, nullptr, SOC_UI_Process, nullptr);
  if (r != 0) {
    printf("ui thread create error\n");
    SOC_UI_End();
    return r;
  }
  g_ui.started = true;
  return 1;
}

void SOC_UI_Delete() {
  SOC_UI_End();
  if (g_ui.started) {
    // A command may wait on a main loop that has ended (one line can send two waiting
    // commands): the semaphore is raised until the thread is gone.
    Soc_Cmd* cmd = SOC_Get_CMD();
    while (pthread_tryjoin_np(g_ui.thread, nullptr) != 0) {
      if (cmd && cmd->semaphore) tsem_up(cmd->semaphore);
      usleep(1000);
    }
    g_ui.started = false;
  }
  layer_deinit();
}

void SOC_UI_Message_Process() {
  if (SOC_Get_UI_Message_Count() <= 0) {
    usleep(1);
    return;
  }
  SOC_Message* m = SOC_Get_UI_Message();
  if (!m) return;
  if (g_thread.layer && m->opcode == g_thread.layer->opcode && g_thread.layer->process) {
    g_thread.layer->process(m);
  } else {
    // Messages handed to process are consumed there; all others must be freed here.
    SOC_Delete_Message(m);
  }
}
