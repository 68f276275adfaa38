// Pieces shared by the buffer loops: the running test, the waits, taking a header from a port's
// queue, the flush hand-shake and the pause gate.
#pragma once

#include "omx/omx_base_port.h"

// One port a loop serves and the header it holds there (NULL: a header is needed).
struct omx_loop_slot {
  base_port_Record* port;
  OMX_BUFFERHEADERTYPE* header;
};

enum omx_loop_take_result { OMX_LOOP_TAKEN, OMX_LOOP_NONE, OMX_LOOP_NULL, OMX_LOOP_CRASHED };

// Idle, Executing or Pause, or on the way from Loaded to Idle.
bool omx_loop_running(omx_base_component_Private* priv);
// Loaded or Invalid: the loop ends.
bool omx_loop_below_idle(omx_base_component_Private* priv);
bool omx_loop_any_flushing(const omx_loop_slot* slots, int count);
// Waits for buffers: on bufferSem while the first slot needs a header and none is queued,
// then, when the second slot needs one, none is queued and no port flushes. False: end the loop.
bool omx_loop_wait(omx_base_component_Private* priv, omx_loop_slot* first, omx_loop_slot* second);
// Takes a queued header into an empty slot. A header failing its check is dropped and its
// loss reported to the client.
omx_loop_take_result omx_loop_take(omx_base_component_Private* priv, omx_loop_slot* slot);
// Gives back the headers held on flushing ports and parks until the flush is over.
void omx_loop_flush_handshake(omx_base_component_Private* priv, omx_loop_slot* slots, int count);
// Parks while the component is paused and none of the ports flushes.
void omx_loop_pause_gate(omx_base_component_Private* priv, const omx_loop_slot* slots, int count);
// Idle with a header held: parks until the state changes or a port flushes. The held header
// stays home, so a move to Loaded frees it while nothing is in flight.
void omx_loop_idle_hold(omx_base_component_Private* priv, const omx_loop_slot* slots, int count);
// One round's start for loops with one or two slots: the flush hand-shake, the wait, and a
// header taken into each empty slot. False: the loop ends (below Idle, or a NULL header, after
// nullMessage; crashedMessage, when given, is printed with the loop's name for a bad header).
bool omx_loop_begin_round(omx_base_component_Private* priv, omx_loop_slot* slots, int count, const char* loop,
                          const char* nullMessage, const char* crashedMessage);
// Moves the pending mark onto a header.
void omx_loop_apply_pending_mark(omx_base_component_Private* priv, OMX_BUFFERHEADERTYPE* header, bool clear);
// Hands a header on through its port and empties the slot.
void omx_loop_release(omx_loop_slot* slot);
