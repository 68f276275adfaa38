// The console's two message queues (UI thread -> main loop, main loop -> UI thread) and the
// message record they carry.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

enum : int32_t {
  SOC_MSG_COMMAND = 1,     // to the process queue
  SOC_MSG_REPLY = 2,       // to the UI queue, asked for
  SOC_MSG_INDICATION = 3,  // to the UI queue, unasked
};

inline constexpr int32_t SOC_MESSAGE_QUEUE_MAX = 1000;

using SOC_Message_Callback = void (*)(void* payload);

struct SOC_Message {
  int32_t opcode;     // module the message is for
  int32_t type;       // command code
  int32_t direction;  // SOC_MSG_COMMAND, _REPLY or _INDICATION
  int32_t owns;       // 1: the payload goes with the message
  int32_t length;     // payload bytes, 0 without one
  void* payload;
  SOC_Message_Callback callback;  // the reply builder, or null
};
static_assert(sizeof(SOC_Message) == 5 * 4 + (sizeof(void*) == 8 ? 4 : 0) + 2 * sizeof(void*));

struct SOC_Message_Node {
  SOC_Message* message;
  SOC_Message_Node* next;
};
static_assert(sizeof(SOC_Message_Node) == 2 * sizeof(void*));

struct SOC_Message_Queue {
  pthread_mutex_t mutex;
  std::atomic<int32_t> count;  // read without the lock by the consumers' poll
  int32_t number;              // 1 process queue, 2 UI queue
  SOC_Message_Node* first;
  SOC_Message_Node* head;
  SOC_Message_Node* tail;
};

void SOC_Init_Message_Queue();
SOC_Message_Queue* SOC_Get_Process_Message_Queue();
SOC_Message_Queue* SOC_Get_UI_Message_Queue();

// Append at the tail: the count before, or -1 when the queue is full (the message and an
// owned payload are then freed).
int SOC_Put_Message(SOC_Message_Queue* queue, SOC_Message* message);
// Insert at the head: the count before, or -1 when full (the message stays with the caller).
int SOC_Put_Priority_Message(SOC_Message_Queue* queue, SOC_Message* message);
// Append unless a message of the same type and module is queued: -1 then, or when full (the
// message stays with the caller); else the count before.
int SOC_Put_Checked_Duplication_Message(SOC_Message_Queue* queue, SOC_Message* message);
// The head message, or null when the queue is empty.
SOC_Message* SOC_Get_Message(SOC_Message_Queue* queue);
int SOC_Get_Message_Count(SOC_Message_Queue* queue);
void SOC_Lock_Message_Queue(SOC_Message_Queue* queue);
void SOC_UnLock_Message_Queue(SOC_Message_Queue* queue);

// A new cleared record (null without memory); the delete frees an owned payload with it.
SOC_Message* SOC_Creat_Message();
void SOC_Delete_Message(SOC_Message* message);
void SOC_Flush_Message();

// How a dispatcher consumes a message after its handler ran: the done callback gets the
// payload when the message does not own it, then the message is deleted.
void SOC_Consume_Message(SOC_Message* message);
