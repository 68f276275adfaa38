// Base component: SendCommand, the message thread that runs one command at a time, and the
// state machine with its buffer-population rules.
#include <cstdio>
#include <cstring>

#include "omx/omx_base_component.h"
#include "omx/omx_base_port.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Name the helpers below put in their log lines, so that messages from any step of a transition
// read as coming from the state machine.
static const char* const kDoStateSet = "omx_base_component_DoStateSet";

// Calls f on each port in index order and ignores what it returns; a caller that needs a result
// captures it in the lambda.
template <typename F>
static void for_each_port(omx_base_component_Private* priv, F f) {
  OMX_U32 ports = omx_base_component_port_count(priv);
  for (OMX_U32 i = 0; i < ports; i++) f(priv->ports[i]);
}

// The state machine takes the ports domain by domain (audio, video, image, other).
template <typename F>
static void for_each_port_by_domain(omx_base_component_Private* priv, F f) {
  // With one audio port starting at 0 and one video port starting at 1, this visits port 0 and
  // then port 1. A domain with nPorts 0 is passed over.
  for (const OMX_PORT_PARAM_TYPE& domain : priv->portTypes)
    for (OMX_U32 i = domain.nStartPortNumber; i < domain.nStartPortNumber + domain.nPorts; i++) f(priv->ports[i]);
}

// Ports a command names: one port or all of them (the caller checked the number).
template <typename F>
static OMX_ERRORTYPE for_named_ports(omx_base_component_Private* priv, OMX_U32 param, F f) {
  if (param != OMX_ALL) return f(priv->ports[param]);
  OMX_ERRORTYPE err = OMX_ErrorNone;
  for_each_port(priv, [&](base_port_Record* p) { err = f(p); });
  return err;
}

// Runs on the caller's thread: checks the command, marks the transition it starts and queues it.
// OMX_ErrorNone means the command was accepted; the outcome comes later from the message thread,
// through the event callback.
OMX_ERRORTYPE omx_base_component_SendCommand(OMX_HANDLETYPE component, OMX_COMMANDTYPE command,
                                             OMX_U32 param, OMX_PTR data) {
  omx_base_component_Private* priv = omx_base_private(component);
  OMX_STATETYPE state = priv->state;
  if (state == OMX_StateInvalid) return OMX_ErrorInvalidState;
  OMX_U32 ports = omx_base_component_port_count(priv);
  switch (command) {
    case OMX_CommandStateSet:
      // The tables must exist before the command is queued, because loaded_to_idle then waits for
      // buffers to be registered on these ports. If one port's tables cannot be allocated, the
      // call fails with nothing queued and transientState unchanged.
      if (state == OMX_StateLoaded && param == OMX_StateIdle) {
        OMX_ERRORTYPE err = OMX_ErrorNone;
        for_each_port(priv, [&](base_port_Record* p) {
          if (base_port_ensure_tables(p, p->portDef.nBufferCountActual) != OMX_ErrorNone)
            err = OMX_ErrorInsufficientResources;
        });
        if (err != OMX_ErrorNone) return err;
        priv->transientState = TRANSIENT_LOADED_TO_IDLE;
      } else if (state == OMX_StateIdle && param == OMX_StateLoaded) {
        priv->transientState = TRANSIENT_IDLE_TO_LOADED;
      } else if (state == OMX_StateExecuting && param == OMX_StateIdle) {
        // Under flushMutex: arriving headers test it there (base_port_send_buffer).
        pthread_mutex_lock(&priv->flushMutex);
        // Set at send time, so it already holds while the command waits in the queue and during
        // the flush that follows.
        priv->transientState = TRANSIENT_EXECUTING_TO_IDLE;
        pthread_mutex_unlock(&priv->flushMutex);
      } else if (param == OMX_StateInvalid) {
        // The message thread may be waiting for buffers that will never come.
        omx_base_component_CancelWaits(priv);
      }
      break;
    case OMX_CommandFlush:
    case OMX_CommandMarkBuffer:
      // OMX_ALL is larger than any port number and needs its own exception. With two ports, 0, 1
      // and OMX_ALL pass and 2 is refused.
      if (param >= ports && param != OMX_ALL) return OMX_ErrorBadPortIndex;
      break;
    case OMX_CommandPortDisable:
    case OMX_CommandPortEnable:
      if (param >= ports && param != OMX_ALL) return OMX_ErrorBadPortIndex;
      // Raised before the command is queued, so the port shows the coming change even while the
      // message thread is busy with an earlier command.
      for_named_ports(priv, param, [&](base_port_Record* p) {
        (command == OMX_CommandPortDisable ? p->bTransientToDisabled : p->bTransientToEnabled) = 1;
        return OMX_ErrorNone;
      });
      break;
    default:
      return OMX_ErrorUnsupportedIndex;
  }
  // The message belongs to the message thread once queued, which frees it after handling. The data
  // pointer is stored as it is; what it points to is not copied.
  auto* message = static_cast<omx_command_message*>(SOC_calloc(1, sizeof(omx_command_message)));
  if (message == nullptr) return OMX_ErrorInsufficientResources;
  message->type = command;
  message->param = param;
  message->data = data;
  // Queue first, then post, with one post per message. The other way round, the thread could wake
  // to an empty queue, take a null message and leave its loop.
  queue(priv->messageQueue, message);
  tsem_up(priv->messageSem);
  return OMX_ErrorNone;
}

// Body of the message thread. Commands run one at a time in queue order, so a state change that
// waits for buffers holds up the commands behind it.
void* compMessageHandlerFunction(void* component) {
  auto* c = static_cast<OMX_COMPONENTTYPE*>(component);
  omx_base_component_Private* priv = omx_base_private(c);
  for (;;) {
    tsem_down(priv->messageSem);
    // Tested after the wake-up, so stopping the thread takes a post on messageSem as well as the
    // flag. Messages still queued at that point are not run.
    if (priv->state == OMX_StateInvalid || priv->bStopMessages) break;
    auto* message = static_cast<omx_command_message*>(dequeue(priv->messageQueue));
    if (message == nullptr) {
      soc_log_info("In %s: ouch!! had null message!\n", __func__);
      break;
    }
    // Called through the record's pointer, so a component can install its own handler. The result
    // is not used here; the base handler reports failures as events.
    priv->MessageHandler(c, message);
    SOC_free(message);
  }
  return nullptr;
}

// A supplier's headers go out again once they are all home (after a flush, on Pause to Executing).
static void repost_supplier(base_port_Record* port) {
  if (base_port_is_supplier(port)) base_port_post_queued(port);
}

// Carries out one command and reports how it went: OMX_EventError with the error code, or
// OMX_EventCmdComplete.
OMX_ERRORTYPE omx_base_component_MessageHandler(OMX_COMPONENTTYPE* component, omx_command_message* message) {
  omx_base_component_Private* priv = omx_base_private(component);
  OMX_U32 param = message->param;
  // Sends one event per port named. A flush of OMX_ALL on two ports gives two events, carrying
  // port 0 and port 1, and none carrying OMX_ALL.
  auto complete = [&](OMX_COMMANDTYPE command) {
    for_named_ports(priv, param, [&](base_port_Record* p) {
      omx_base_component_report(priv, OMX_EventCmdComplete, command, p->portDef.nPortIndex, nullptr);
      return OMX_ErrorNone;
    });
  };
  OMX_ERRORTYPE err = OMX_ErrorNone;
  switch (message->type) {
    case OMX_CommandStateSet:
      // The base DoStateSet answers a request for Invalid with OMX_ErrorInvalidState, so that
      // change reaches the client as an error event and not as a completion.
      err = priv->DoStateSet(component, param);
      if (err != OMX_ErrorNone)
        omx_base_component_report(priv, OMX_EventError, err, 0, nullptr);
      else
        omx_base_component_report(priv, OMX_EventCmdComplete, OMX_CommandStateSet, param, nullptr);
      break;
    case OMX_CommandFlush:
      if (param == OMX_ALL) {
        // All ports are marked as flushing in one step under the mutex before the first is
        // flushed; otherwise the later ports would still look normal while the first is being
        // emptied.
        pthread_mutex_lock(&priv->flushMutex);
        for_each_port(priv, [](base_port_Record* p) { p->bFlushing = 1; });
        pthread_mutex_unlock(&priv->flushMutex);
      }
      err = for_named_ports(priv, param, [](base_port_Record* p) { return p->FlushProcessingBuffers(p); });
      if (err != OMX_ErrorNone) {
        omx_base_component_report(priv, OMX_EventError, err, 0, nullptr);
        break;
      }
      complete(OMX_CommandFlush);
      // Follows the completion events, so the client hears that the flush is done before a
      // supplier's headers start moving again.
      for_named_ports(priv, param, [](base_port_Record* p) {
        repost_supplier(p);
        return OMX_ErrorNone;
      });
      break;
    case OMX_CommandPortDisable:
      // In Loaded no buffer thread is running, so the flush is left out. In other states it comes
      // before DisablePort, to bring in the headers being processed.
      if (priv->state != OMX_StateLoaded)
        for_named_ports(priv, param, [](base_port_Record* p) { return p->FlushProcessingBuffers(p); });
      err = for_named_ports(priv, param, [](base_port_Record* p) { return p->DisablePort(p); });
      if (err != OMX_ErrorNone)
        omx_base_component_report(priv, OMX_EventError, err, 0, nullptr);
      else
        complete(OMX_CommandPortDisable);
      break;
    case OMX_CommandPortEnable:
      // EnablePort itself sets an enabled supplier's headers moving in Executing.
      err = for_named_ports(priv, param, [](base_port_Record* p) { return p->EnablePort(p); });
      if (err != OMX_ErrorNone)
        omx_base_component_report(priv, OMX_EventError, err, 0, nullptr);
      else
        complete(OMX_CommandPortEnable);
      break;
    case OMX_CommandMarkBuffer:
      // The mark is read here and not in SendCommand, so the caller's structure has to stay valid
      // until this thread reaches the command.
      if (message->data != nullptr) {
        pthread_mutex_lock(&priv->flushMutex);
        priv->pendingMark = *static_cast<OMX_MARKTYPE*>(message->data);
        pthread_mutex_unlock(&priv->flushMutex);
      }
      break;
    default:
      soc_log_info("In %s: Unrecognized command %i\n", __func__, static_cast<int>(message->type));
      break;
  }
  return err;
}

// Wakes a buffer thread wherever it waits and joins it.
static void join_buffer_thread(omx_base_component_Private* priv) {
  // Zero means a thread was created and not yet joined. Setting -1 after the join makes a further
  // call return here instead of joining twice.
  if (priv->bufferThreadResult != 0) return;
  // The loop may be asleep on either semaphore, so both are woken before the join. Both callers
  // store the new state first, so the woken loop finds it already changed.
  tsem_up(priv->bufferSem);
  tsem_signal(priv->stateSem);
  pthread_join(priv->bufferThread, nullptr);
  priv->bufferThreadResult = -1;
}

// Names the thread after the component for profilers and debuggers: "OMX.soc.demuxer.cdk" shows
// as "demuxer.cdk" (at most 15 characters).
static void name_buffer_thread(const char* name) {
  if (name == nullptr) return;
  // The search starts after "OMX." and looks for the dot that ends the vendor part. A name without
  // the prefix, or without a second dot such as "OMX.demuxer", is shown from its start.
  const char* shown = std::strncmp(name, "OMX.", 4) == 0 ? std::strchr(name + 4, '.') : nullptr;
  shown = shown != nullptr ? shown + 1 : name;
  // Linux limits a thread name to 16 bytes with the terminating zero and rejects longer ones, so
  // the text is cut to fit first.
  char thread[16];
  std::snprintf(thread, sizeof thread, "%s", shown);
  pthread_setname_np(pthread_self(), thread);
}

// Runs the body of the buffer thread and notes when it returns (a flush then has nobody to
// hand-shake with).
static void* buffer_thread_main(void* component) {
  omx_base_component_Private* priv = omx_base_private(component);
  name_buffer_thread(priv->name);
  priv->BufferMgmtFunction(component);
  // Cleared before the post, so a flush waiting on flushAllSem wakes to find the thread already
  // marked as gone.
  priv->bBufferThreadAlive = 0;
  tsem_up(priv->flushAllSem);
  return nullptr;
}

// Populates the ports, then starts the buffer thread. A supplier allocates its own buffers, any
// other enabled port waits until its buffers have been handed in, and a disabled port is passed
// over.
static OMX_ERRORTYPE loaded_to_idle(OMX_COMPONENTTYPE* component, omx_base_component_Private* priv) {
  OMX_ERRORTYPE err = OMX_ErrorNone;
  for_each_port_by_domain(priv, [&](base_port_Record* port) {
    OMX_U32 i = port->portDef.nPortIndex;
    // The walk cannot be broken off from inside the lambda, so after the first error the remaining
    // ports are skipped here.
    if (err != OMX_ErrorNone) return;
    if (!base_port_enabled(port)) {
      soc_log_info("In %s: Port %i Disabled So no wait\n", kDoStateSet, static_cast<int>(i));
    } else if (base_port_is_supplier(port)) {
      err = port->AllocateTunnelBuffer(port, i, port->portDef.nBufferSize);
      if (err != OMX_ErrorNone)
        soc_log_error("In %s Allocating Tunnel Buffer Error=%x\n", kDoStateSet, static_cast<unsigned>(err));
    } else if (!base_port_wait_buffers(port, true)) {
      // The wait gave up before the port had its buffers, as it does when teardown sets
      // bCancelled.
      err = OMX_ErrorPortUnpopulated;
    } else {
      base_port_set_populated(port, true);
    }
  });
  if (err != OMX_ErrorNone) return err;
  // Stored before the thread is created, so its loop does not start out seeing Loaded.
  priv->state = OMX_StateIdle;
  // An earlier buffer thread posts this semaphore as it ends; a post left over from that run would
  // satisfy the next flush too early.
  tsem_reset(priv->flushAllSem);
  // Set before the creation because the thread clears it itself. Set afterwards, it could
  // overwrite the clear of a thread that had already returned and leave it marked alive.
  priv->bBufferThreadAlive = 1;
  priv->bufferThreadResult = pthread_create(&priv->bufferThread, nullptr, buffer_thread_main, component);
  if (priv->bufferThreadResult != 0) {
    priv->bBufferThreadAlive = 0;
    soc_log_error("Starting buffer management thread failed\n");
    return OMX_ErrorUndefined;
  }
  return OMX_ErrorNone;
}

// Undoes loaded_to_idle in reverse: buffers and tables go first, then the state changes and the
// thread is joined. On an error the state remains Idle and the buffer thread is not joined.
static OMX_ERRORTYPE idle_to_loaded(omx_base_component_Private* priv) {
  OMX_ERRORTYPE err = OMX_ErrorNone;
  // A loop holding a header in Idle parks on the state semaphore's mutex after its last use of
  // it: taking the mutex orders that use before the frees below.
  pthread_mutex_lock(&priv->stateSem->mutex);
  pthread_mutex_unlock(&priv->stateSem->mutex);
  for_each_port_by_domain(priv, [&](base_port_Record* port) {
    if (err != OMX_ErrorNone) return;
    if (base_port_is_supplier(port)) {
      // The queue still points at the headers that FreeTunnelBuffer is about to release, so it is
      // emptied first. Resetting the semaphore then keeps its count in step with the empty queue.
      while (dequeue(port->bufferQueue) != nullptr) {
      }
      tsem_reset(port->queueSem);
      err = port->FreeTunnelBuffer(port, port->portDef.nPortIndex);
      if (err != OMX_ErrorNone) {
        soc_log_error("In %s Freeing Tunnel Buffer Error=%x\n", kDoStateSet, static_cast<unsigned>(err));
        return;
      }
    } else if (base_port_enabled(port) && !base_port_wait_buffers(port, false)) {
      // The buffers are freed by whoever supplied them, so this side can just wait. A wait that
      // gives up leaves this port's tables in place.
      err = OMX_ErrorPortUnpopulated;
      return;
    }
    base_port_set_populated(port, false);
    base_port_free_tables(port);
  });
  if (err != OMX_ErrorNone) return err;
  // Comes before the join, so the loop sees Loaded when it is woken.
  priv->state = OMX_StateLoaded;
  join_buffer_thread(priv);
  return OMX_ErrorNone;
}

// Used on the way to Idle from Executing and from Pause, while the old state still holds. Disabled
// ports are left out.
static void flush_enabled_ports(omx_base_component_Private* priv) {
  for_each_port_by_domain(priv, [](base_port_Record* p) {
    if (base_port_enabled(p)) p->FlushProcessingBuffers(p);
  });
}

// Pause to Executing: a supplier whose headers are all home and none posted sends them out.
static void resume_supplier(base_port_Record* port) {
  // Without the test for zero, a port with no buffers would pass the comparison below, as 0 queued
  // equals 0 assigned.
  if (!base_port_is_supplier(port) || port->nAssignedBuffers == 0) return;
  // With 4 buffers assigned, the headers are posted when 4 are queued and the semaphore stands at
  // 0. If it already stood at 4, posting again would raise its count above the number of headers.
  if (static_cast<uint32_t>(getquenelem(port->bufferQueue)) == port->nAssignedBuffers &&
      omx_tsem_count(port->queueSem) == 0)
    base_port_post_queued(port);
}

// Checks that the move is allowed and carries it out on the message thread. Requests the checks
// refuse leave the state as it was.
OMX_ERRORTYPE omx_base_component_DoStateSet(OMX_COMPONENTTYPE* component, OMX_U32 newState) {
  omx_base_component_Private* priv = omx_base_private(component);
  OMX_STATETYPE state = priv->state;
  auto refuse = [] {
    soc_log_info("In %s: state transition not allowed\n", kDoStateSet);
    return OMX_ErrorIncorrectStateTransition;
  };
  if (newState > OMX_StateWaitForResources) {
    // An unknown target is refused, not reported as done.
    return refuse();
  }
  // Asking for the current state is an error too, with a code of its own unless the component is
  // already Invalid.
  if (state == newState) return state == OMX_StateInvalid ? OMX_ErrorInvalidState : OMX_ErrorSameState;
  if (state == OMX_StateInvalid) return OMX_ErrorInvalidState;
  if (newState == OMX_StateInvalid) {
    // Invalid can be entered from every other state and not left again. The buffer thread is
    // joined, while ports and buffers stay until teardown.
    priv->state = OMX_StateInvalid;
    join_buffer_thread(priv);
    return OMX_ErrorInvalidState;
  }
  switch (state) {
    case OMX_StateLoaded:
      if (newState == OMX_StateIdle) return loaded_to_idle(component, priv);
      // Just the state changes: no buffers are expected and no thread is started.
      if (newState == OMX_StateWaitForResources) {
        priv->state = OMX_StateWaitForResources;
        return OMX_ErrorNone;
      }
      return refuse();
    case OMX_StateIdle:
      if (newState == OMX_StateLoaded) return idle_to_loaded(priv);
      if (newState == OMX_StateExecuting) {
        priv->state = OMX_StateExecuting;
        // Cleared for the new run, as the end of an earlier stream may have left it set.
        priv->eosSent = 0;
        for_each_port_by_domain(priv, [](base_port_Record* p) {
          if (base_port_enabled(p)) repost_supplier(p);
        });
        priv->transientState = TRANSIENT_NONE;
        tsem_signal(priv->stateSem);  // a loop holding a header in Idle goes on
        return OMX_ErrorNone;
      }
      if (newState == OMX_StatePause) {
        priv->eosSent = 0;
        priv->transientState = TRANSIENT_NONE;  // else Executing after Pause refuses buffers
        // Suppliers send nothing on this path. Their headers stay home unposted, which is the case
        // resume_supplier looks for when Pause later turns into Executing.
        priv->state = OMX_StatePause;
        tsem_signal(priv->stateSem);
        return OMX_ErrorNone;
      }
      return refuse();
    case OMX_StateExecuting:
      if (newState == OMX_StateIdle) {
        // The flush runs while the state is still Executing; Idle is stored once it has returned.
        flush_enabled_ports(priv);
        priv->state = OMX_StateIdle;
        return OMX_ErrorNone;
      }
      if (newState == OMX_StatePause) {
        // Nothing is flushed: headers stay where they are, queued or posted, so processing can go
        // on from the same point.
        priv->state = OMX_StatePause;
        return OMX_ErrorNone;
      }
      return refuse();
    case OMX_StatePause:
      if (newState == OMX_StateExecuting) {
        // The state is stored before the suppliers are resumed and the loop is signalled, so
        // whatever wakes up already sees Executing.
        priv->state = OMX_StateExecuting;
        for_each_port_by_domain(priv, resume_supplier);
        tsem_signal(priv->stateSem);
        return OMX_ErrorNone;
      }
      if (newState == OMX_StateIdle) {
        flush_enabled_ports(priv);
        priv->state = OMX_StateIdle;
        // A loop parked on the state semaphore has to wake and see the new state, so the signal
        // follows the store.
        tsem_signal(priv->stateSem);
        return OMX_ErrorNone;
      }
      return refuse();
    case OMX_StateWaitForResources:
      // Gives up the wait for resources; nothing was allocated on the way in, so there is nothing
      // to release.
      if (newState == OMX_StateLoaded) {
        priv->state = OMX_StateLoaded;
        return OMX_ErrorNone;
      }
      if (newState == OMX_StateIdle) {
        priv->state = OMX_StateIdle;
        return OMX_ErrorNone;
      }
      return refuse();
    default:
      return refuse();
  }
}
