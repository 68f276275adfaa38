// Waking a buffer thread for arriving headers. A port may let its headers gather: while the
// loop sleeps for that port, a plain header (no flags) only wakes it once the port's chosen
// number of headers is queued (nGatherWake), or when a short deadline passes. A loop faster than
// its peer then wakes once per several headers instead of once per header, while the peer works
// on the headers it still holds. Every other post wakes the loop at once.
#pragma once

#include "omx/omx_base_port.h"

// Fewest headers worth gathering.
constexpr uint32_t OMX_WAKE_GATHER_MIN = 2;
// Longest a gathered header waits for its companions (ms). At playing speed the peer hands a
// header back every frame's duration, so gathering three may take longer than this: the loop
// then wakes with what it has, still less often than once per header.
constexpr unsigned OMX_WAKE_GATHER_MS = 50;

// A header has been queued on the port (its queueSem already posted): post bufferSem, waking the
// buffer thread unless the header may gather.
void omx_wake_posted(omx_base_component_Private* priv, base_port_Record* port, const OMX_BUFFERHEADERTYPE* header);
// The loop needs a header on the port and none is queued: takes one post of bufferSem, waiting
// for it (gathered when the port allows it and the component is Executing).
void omx_wake_sleep(omx_base_component_Private* priv, base_port_Record* port);
