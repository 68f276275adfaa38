// The OpenMAX IL client side that every engine shares: components created from a program's
// table, a graph record of numbered slots with the command bookkeeping, the state fan-outs over
// an order table, a tunnel table, and the one-record SetConfig/SetParameter helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "omx/omx_core.h"
#include "omx/omx_il.h"
#include "omx/omx_tsem.h"

using omx_client_init_fn = OMX_ERRORTYPE (*)(OMX_COMPONENTTYPE* component);

// Components.
// A zeroed handle given to init: OMX_ErrorNone with the callbacks and application data set;
// OMX_ErrorInsufficientResources from init keeps the handle, without callbacks; any other result
// (or no init) gives the handle back and answers OMX_ErrorComponentNotFound. No memory for the
// handle: OMX_ErrorInsufficientResources.
OMX_ERRORTYPE omx_client_create(omx_client_init_fn init, OMX_HANDLETYPE* handle, OMX_PTR app_data,
                                OMX_CALLBACKTYPE* callbacks);
// The same with the init function of the table's entry of that whole name.
OMX_ERRORTYPE omx_client_gethandle(const ComponentListEntry* table, const char* name, OMX_HANDLETYPE* handle,
                                   OMX_PTR app_data, OMX_CALLBACKTYPE* callbacks);
// ComponentDeInit, then the handle record freed.
void omx_client_freehandle(OMX_HANDLETYPE handle);

// SetConfig (or SetParameter) with a record; OMX_ErrorInvalidComponent without a component.
OMX_ERRORTYPE omx_client_set_config(OMX_HANDLETYPE h, uint32_t index, void* record, bool param = false);
// The same with a one-word value (in an eight-word record).
OMX_ERRORTYPE omx_client_set_word(OMX_HANDLETYPE h, uint32_t index, uint32_t value, bool param = false);
// GetConfig (or GetParameter) into a record; OMX_ErrorInvalidComponent without a component.
OMX_ERRORTYPE omx_client_get_config(OMX_HANDLETYPE h, uint32_t index, void* record, bool param = false);

// The graph.
inline constexpr int OMX_CLIENT_SLOTS = 8;  // components of the largest graph

// An engine's components by slot: the handle, the semaphore its command completions post, the
// completions still awaited and the error its component reported meanwhile (both written on
// the components' threads). An engine's record extends it.
struct omx_client_graph {
  OMX_HANDLETYPE handle[OMX_CLIENT_SLOTS];
  tsem_t* sem[OMX_CLIENT_SLOTS];
  std::atomic<int32_t> in_flight[OMX_CLIENT_SLOTS];
  std::atomic<uint32_t> cmd_error[OMX_CLIENT_SLOTS];
  int slots;              // slots in use: 0 .. slots-1
  unsigned wait_seconds;  // bound of a command wait
};

// A semaphore of count 0 (null without memory), and its release (null afterwards).
tsem_t* omx_client_sem_create();
void omx_client_sem_free(tsem_t** sem);
// The semaphores of the slots in use; false (none left) without memory.
bool omx_client_graph_init(omx_client_graph* g, int slots, unsigned wait_seconds);
// The semaphores given back; the components are the engine's to free before.
void omx_client_graph_deinit(omx_client_graph* g);
// The slot's component; null for a slot out of range.
OMX_HANDLETYPE omx_client_handle(const omx_client_graph* g, int slot);
// Gives back each component of the order that exists; its slot is left empty.
void omx_client_free(omx_client_graph* g, std::span<const int> order);

// A command to the slot's component, counted in flight until its `completions` completions
// (a port command for OMX_ALL completes once per port). The component's refusal (then nothing
// is counted), or OMX_ErrorInvalidComponent without a component.
OMX_ERRORTYPE omx_client_send(omx_client_graph* g, int slot, OMX_COMMANDTYPE cmd, OMX_U32 param,
                              int completions = 1);
// Takes one completion of the slot, waiting at most `seconds` (0: the graph's bound). The error
// the component reported meanwhile, else OMX_ErrorTimeout when none came (nothing is left in
// flight then), else OMX_ErrorNone.
OMX_ERRORTYPE omx_client_wait(omx_client_graph* g, int slot, unsigned seconds = 0);
// The event handlers' common part: a completion of a counted command (state, flush, port
// disable and enable) posts the slot; an error while a command is in flight is kept for the
// waiter and posts the slot, since that command will never complete.
void omx_client_event(omx_client_graph* g, int slot, OMX_EVENTTYPE event, OMX_U32 data1);

// The state to each slot of the order in turn, each followed by its wait. With `stop` the first
// failure (refusal, reported error or time-out) ends the fan-out and is returned; else every
// slot is commanded and the last result returned.
OMX_ERRORTYPE omx_client_state_each(omx_client_graph* g, std::span<const int> order, OMX_STATETYPE state, bool stop);
// The state to every slot of the order (each slot once) without waiting, then a wait for each
// command taken, in the same order (seconds[i] bounds the wait of order[i]; the graph's bound
// without them). The last refusal, else the first failed wait, else OMX_ErrorNone.
OMX_ERRORTYPE omx_client_state_all(omx_client_graph* g, std::span<const int> order, OMX_STATETYPE state,
                                   std::span<const unsigned> seconds = {});

// One tunnel of a graph: output slot and port to input slot and port.
struct omx_client_tunnel {
  int out_slot;
  OMX_U32 out_port;
  int in_slot;
  OMX_U32 in_port;
};
static_assert(sizeof(omx_client_tunnel) == 16);
// OMX_SetupTunnel for each tunnel in order; the first refusal ends it and is returned.
OMX_ERRORTYPE omx_client_tunnels(const omx_client_graph* g, std::span<const omx_client_tunnel> tunnels);
