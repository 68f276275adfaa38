// Locked singly linked queues of messages.
#include "soc_message.h"

#include <mutex>

#include "soc_log.h"
#include "sys/soc_mem.h"

namespace {

SOC_Message_Queue g_process_queue{PTHREAD_MUTEX_INITIALIZER, {0}, 1, nullptr, nullptr, nullptr};
SOC_Message_Queue g_ui_queue{PTHREAD_MUTEX_INITIALIZER, {0}, 2, nullptr, nullptr, nullptr};

// Holds a queue's mutex for the life of a scope, so early returns unlock too; a copy would unlock
// twice, hence the deleted copies.
struct queue_hold {
  explicit queue_hold(SOC_Message_Queue* q) : q_(q) { pthread_mutex_lock(&q_->mutex); }
  ~queue_hold() { pthread_mutex_unlock(&q_->mutex); }
  queue_hold(const queue_hold&) = delete;
  queue_hold& operator=(const queue_hold&) = delete;

 private:
  SOC_Message_Queue* q_;
};

// Clears the pointers without freeing nodes, so the queue must hold none by then.
void queue_reset(SOC_Message_Queue* q, int32_t number) {
  pthread_mutex_init(&q->mutex, nullptr);
  q->count.store(0);
  q->number = number;
  q->first = q->head = q->tail = nullptr;
}

// Under the lock: -1 when full or without memory, else the count before.
int append_locked(SOC_Message_Queue* q, SOC_Message* m) {
  int32_t before = q->count.load(std::memory_order_relaxed);
  // A queue holding 1000 refuses the next; with 999 the append succeeds and returns 999.
  if (before >= SOC_MESSAGE_QUEUE_MAX) return -1;
  auto* node = static_cast<SOC_Message_Node*>(SOC_malloc(sizeof(SOC_Message_Node)));
  if (!node) return -1;
  *node = SOC_Message_Node{m, nullptr};
  if (q->tail) {
    q->tail->next = node;
  } else {
    // first and head move together in the functions here; tail is null exactly when the queue is
    // empty, which is what picks this branch.
    q->first = q->head = node;
  }
  q->tail = node;
  q->count.store(before + 1, std::memory_order_relaxed);
  return before;
}

int refuse(SOC_Message* m) {
  soc_log_info(" -------------Message Over------------------ \n");
  SOC_Delete_Message(m);
  return -1;
}

}  // namespace

void SOC_Init_Message_Queue() {
  queue_reset(&g_process_queue, 1);
  queue_reset(&g_ui_queue, 2);
}

SOC_Message_Queue* SOC_Get_Process_Message_Queue() { return &g_process_queue; }
SOC_Message_Queue* SOC_Get_UI_Message_Queue() { return &g_ui_queue; }

int SOC_Put_Message(SOC_Message_Queue* queue, SOC_Message* message) {
  if (!queue || !message) return -1;
  int r;
  {
    queue_hold hold(queue);
    r = append_locked(queue, message);
  }
  // The log and the frees run after the hold has ended, so the lock covers only the list change.
  // append_locked returns -1 for lack of memory too, and the message is freed then as well.
  return r < 0 ? refuse(message) : r;
}

int SOC_Put_Priority_Message(SOC_Message_Queue* queue, SOC_Message* message) {
  if (!queue || !message) return -1;
  queue_hold hold(queue);
  int32_t before = queue->count.load(std::memory_order_relaxed);
  if (before >= SOC_MESSAGE_QUEUE_MAX) return -1;
  auto* node = static_cast<SOC_Message_Node*>(SOC_malloc(sizeof(SOC_Message_Node)));
  if (!node) return -1;
  *node = SOC_Message_Node{message, queue->head};
  queue->first = queue->head = node;
  // In an empty queue the new node is also the tail; without this the next append would take its
  // empty branch and overwrite head, losing this node.
  if (!queue->tail) queue->tail = node;
  queue->count.store(before + 1, std::memory_order_relaxed);
  return before;
}

int SOC_Put_Checked_Duplication_Message(SOC_Message_Queue* queue, SOC_Message* message) {
  if (!queue || !message) return -1;
  // Test and append under one hold, so two producers cannot both pass the test.
  queue_hold hold(queue);
  // Payloads are not compared, so a second message with other data is refused too.
  for (SOC_Message_Node* n = queue->head; n; n = n->next)
    if (n->message->type == message->type && n->message->opcode == message->opcode) return -1;
  return append_locked(queue, message);
}

SOC_Message* SOC_Get_Message(SOC_Message_Queue* queue) {
  if (!queue) return nullptr;
  SOC_Message_Node* node;
  {
    queue_hold hold(queue);
    node = queue->head;
    if (!node) return nullptr;
    queue->head = node->next;
    if (!queue->head) {
      // The last node is gone: tail must be cleared, or the next append would write through a
      // freed node.
      queue->first = queue->tail = nullptr;
      queue->count.store(0, std::memory_order_relaxed);
    } else {
      queue->first = queue->head;
      queue->count.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  SOC_Message* m = node->message;
  // The node is unlinked by now, so it can be freed without the lock; the message passes to the
  // caller, who must delete or consume it.
  SOC_free(node);
  return m;
}

int SOC_Get_Message_Count(SOC_Message_Queue* queue) { return queue ? queue->count.load(std::memory_order_relaxed) : 0; }

void SOC_Lock_Message_Queue(SOC_Message_Queue* queue) { pthread_mutex_lock(&queue->mutex); }
void SOC_UnLock_Message_Queue(SOC_Message_Queue* queue) { pthread_mutex_unlock(&queue->mutex); }

SOC_Message* SOC_Creat_Message() { return static_cast<SOC_Message*>(SOC_calloc(1, sizeof(SOC_Message))); }

void SOC_Delete_Message(SOC_Message* message) {
  if (!message) return;
  if (message->owns == 1 && message->length > 0) SOC_free(message->payload);
  SOC_free(message);
}

void SOC_Flush_Message() {}

void SOC_Consume_Message(SOC_Message* message) {
  if (!message) return;
  if (message->callback) {
    // With owns 0 and length 16 the callback gets the payload and SOC_Delete_Message leaves it
    // alone, so it is the callback's to deal with; with owns 1 the callback gets null and the
    // delete frees the payload.
    bool hand_on = message->owns == 0 && message->length >= 1;
    message->callback(hand_on ? message->payload : nullptr);
  }
  SOC_Delete_Message(message);
}
