// The graph record of the client side: slot semaphores, commands counted in flight with their
// bounded waits, the event handlers' common part, the state fan-outs and the tunnel table.
#include <cstdio>

#include "omx/omx_client.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

// Sends commands to a graph's components and lets the engine's thread wait for their completion.
// omx_client_send counts a command in flight, omx_client_event runs on the component's thread and
// posts the slot's semaphore, and omx_client_wait takes that post along with any error kept for
// it. The state fan-outs are built from this send and wait pair. Slot numbers are range-checked
// when a handle is looked up, but omx_client_wait and omx_client_event index the arrays directly
// and need a valid slot.
bool in_graph(const omx_client_graph* g, int slot) { return slot >= 0 && slot < g->slots; }

// The commands whose completion an engine waits for.
bool is_counted(OMX_U32 cmd) {
  // The completion of a command outside this set posts nothing, so it must not be waited for.
  return cmd == OMX_CommandStateSet || cmd == OMX_CommandFlush || cmd == OMX_CommandPortDisable ||
         cmd == OMX_CommandPortEnable;
}

}  // namespace

tsem_t* omx_client_sem_create() {
  auto* s = static_cast<tsem_t*>(SOC_calloc(1, sizeof(tsem_t)));
  if (s && tsem_init(s, 0) != 0) {
    SOC_free(s);
    return nullptr;
  }
  return s;
}

void omx_client_sem_free(tsem_t** sem) {
  if (!*sem) return;
  tsem_deinit(*sem);
  SOC_free(*sem);
  *sem = nullptr;
}

bool omx_client_graph_init(omx_client_graph* g, int slots, unsigned wait_seconds) {
  if (slots < 0 || slots > OMX_CLIENT_SLOTS) return false;
  g->slots = slots;
  g->wait_seconds = wait_seconds;
  for (int i = 0; i < slots; ++i) {
    if ((g->sem[i] = omx_client_sem_create()) != nullptr) continue;
    // Gives back the semaphores made so far, so a failed init leaves none behind.
    omx_client_graph_deinit(g);
    return false;
  }
  return true;
}

void omx_client_graph_deinit(omx_client_graph* g) {
  // Visits the whole array, not just the slots in use, so the record must be zeroed before its
  // first init.
  for (tsem_t*& s : g->sem) omx_client_sem_free(&s);
}

OMX_HANDLETYPE omx_client_handle(const omx_client_graph* g, int slot) {
  return in_graph(g, slot) ? g->handle[slot] : nullptr;
}

void omx_client_free(omx_client_graph* g, std::span<const int> order) {
  for (int slot : order) {
    // A slot listed twice is skipped the second time, because its handle was set to null.
    if (!in_graph(g, slot) || !g->handle[slot]) continue;
    omx_client_freehandle(g->handle[slot]);
    g->handle[slot] = nullptr;
  }
}

OMX_ERRORTYPE omx_client_send(omx_client_graph* g, int slot, OMX_COMMANDTYPE cmd, OMX_U32 param, int completions) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(omx_client_handle(g, slot));
  if (!c) return OMX_ErrorInvalidComponent;
  // Counted before the command: its completion may come before SendCommand returns.
  g->in_flight[slot].fetch_add(completions);
  OMX_ERRORTYPE r = c->SendCommand(c, cmd, param, nullptr);
  // The refused command is taken off again; otherwise a later unrelated error event would look
  // like that command's failure.
  if (r != OMX_ErrorNone) g->in_flight[slot].fetch_sub(completions);
  return r;
}

OMX_ERRORTYPE omx_client_wait(omx_client_graph* g, int slot, unsigned seconds) {
  OMX_ERRORTYPE r = OMX_ErrorNone;
  if (!tsem_down_timewait(g->sem[slot], seconds ? seconds : g->wait_seconds)) {
    soc_log_info("%s %d component %d did not complete its command\n", __func__, __LINE__, slot);
    g->in_flight[slot].store(0);
    r = OMX_ErrorTimeout;
  }
  // Reading also clears the error, so the next command starts without it. It outranks a time-out,
  // as it tells the caller more.
  auto e = (OMX_ERRORTYPE)g->cmd_error[slot].exchange(0);
  return e != OMX_ErrorNone ? e : r;
}

void omx_client_event(omx_client_graph* g, int slot, OMX_EVENTTYPE event, OMX_U32 data1) {
  if (event == OMX_EventCmdComplete && is_counted(data1)) {
    int32_t n = g->in_flight[slot].load();
    // A failed exchange reloads n and tries again, and the n > 0 test keeps the count from going
    // below zero: 2 becomes 1, but 0 stays 0 when a completion arrives after a time-out.
    while (n > 0 && !g->in_flight[slot].compare_exchange_weak(n, n - 1)) {
    }
    tsem_up(g->sem[slot]);
  } else if (event == OMX_EventError && g->in_flight[slot].load() > 0) {
    // A failed command never completes: the waiter takes the error instead.
    uint32_t none = 0;
    // Stores only over 0, so the first error survives when several arrive before the waiter reads
    // it.
    g->cmd_error[slot].compare_exchange_strong(none, data1);
    g->in_flight[slot].fetch_sub(1);
    tsem_up(g->sem[slot]);
  }
}

OMX_ERRORTYPE omx_client_state_each(omx_client_graph* g, std::span<const int> order, OMX_STATETYPE state, bool stop) {
  OMX_ERRORTYPE last = OMX_ErrorNone;
  for (int slot : order) {
    OMX_ERRORTYPE r = omx_client_send(g, slot, OMX_CommandStateSet, state);
    if (r == OMX_ErrorNone) r = omx_client_wait(g, slot);
    if (r != OMX_ErrorNone && stop) return r;
    // Without stop a later success replaces an earlier failure: an error followed by OMX_ErrorNone
    // returns OMX_ErrorNone.
    last = r;
  }
  return last;
}

OMX_ERRORTYPE omx_client_state_all(omx_client_graph* g, std::span<const int> order, OMX_STATETYPE state,
                                   std::span<const unsigned> seconds) {
  OMX_ERRORTYPE refused = OMX_ErrorNone;
  // Indexed by slot number, not by position in the order. An invalid slot is refused by
  // omx_client_send and so never reaches this array as an index.
  bool sent[OMX_CLIENT_SLOTS] = {};
  for (int slot : order) {
    OMX_ERRORTYPE r = omx_client_send(g, slot, OMX_CommandStateSet, state);
    if (r == OMX_ErrorNone)
      sent[slot] = true;
    else
      refused = r;
  }
  // Only the commands that were taken are waited for: a refused one never completes.
  OMX_ERRORTYPE failed = OMX_ErrorNone;
  for (size_t i = 0; i < order.size(); ++i) {
    int slot = order[i];
    if (!in_graph(g, slot) || !sent[slot]) continue;
    // A short seconds list falls back to 0, the graph's bound: with order {2, 0} and seconds {5},
    // slot 2 waits at most 5 seconds and slot 0 the graph's time.
    OMX_ERRORTYPE r = omx_client_wait(g, slot, i < seconds.size() ? seconds[i] : 0);
    if (r != OMX_ErrorNone && failed == OMX_ErrorNone) failed = r;
  }
  return refused != OMX_ErrorNone ? refused : failed;
}

// Tunnels set up before a refusal stay in place; undoing them is left to the caller.
OMX_ERRORTYPE omx_client_tunnels(const omx_client_graph* g, std::span<const omx_client_tunnel> tunnels) {
  for (const omx_client_tunnel& t : tunnels)
    if (OMX_ERRORTYPE r = OMX_SetupTunnel(omx_client_handle(g, t.out_slot), t.out_port,
                                          omx_client_handle(g, t.in_slot), t.in_port))
      return r;
  return OMX_ErrorNone;
}
