// The settings record, the once-per-run library check and the wait box wrappers.
#include "msc_gui_state.h"

#include "dlg_waitbox.h"
#include "soc_log.h"

// Runs a job on a worker thread while the calling thread sits in the wait loop. msc_gui_wait_for
// opens the box, starts wait_worker, loops until the worker has set done and posted a wake-up,
// then waits for the thread to end and removes the box. Every run uses the one g_MscWaitBox, so
// two runs must not overlap.
MSC_MusicInfo g_MusicInfo;
MscWaitBox g_MscWaitBox;

namespace {

std::atomic<int> g_media_checked{0};
constexpr int conWaitTextUnits = 49;

struct WaitJob {
  DWORD (*work)(void*);
  void* arg;
};

DWORD wait_worker(void* p) {
  auto* job = static_cast<WaitJob*>(p);
  job->work(job->arg);
  MSC_GUI_Destroy_WaitBox();
  return 0;
}

}  // namespace

int MediaUpdateFlag() { return g_media_checked.exchange(1); }

void MSC_GUI_Create_WaitBox(UINT string_id, HWND wake) {
  WCHAR text[conWaitTextUnits + 1] = {};
  LoadStringW(GetInstanceHandle(), string_id, text, conWaitTextUnits);
  // Reset before the worker starts: a true left from the previous run would end the new wait
  // early.
  g_MscWaitBox.done = false;
  g_MscWaitBox.wake = wake;
  HWND box = WAITBox(0, text, 0, 36);
  g_MscWaitBox.box = box == conWaitBoxFailed ? 0 : box;
  g_MscWaitBox.own_wake = 0;
  if (!g_MscWaitBox.box && !wake) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetInstanceHandle();
    wc.lpszClassName = u"WAITwake";
    RegisterClassW(&wc);
    g_MscWaitBox.own_wake = CreateWindowExW(0, u"WAITwake", u"", 0, 0, 0, 0, 0, 0, 0, GetInstanceHandle(), nullptr);
    g_MscWaitBox.wake = g_MscWaitBox.own_wake;
  }
}

void MSC_GUI_DoWaitBox() {
  dlgWAITBoxCircle(g_MscWaitBox.box ? g_MscWaitBox.box : conWaitBoxFailed, &g_MscWaitBox.done);
  if (g_MscWaitBox.own_wake) DestroyWindow(g_MscWaitBox.own_wake);
  g_MscWaitBox.own_wake = 0;
}

void MSC_GUI_Destroy_WaitBox() {
  // Set before the wake-up is posted, so that the loop finds it true when the message arrives.
  g_MscWaitBox.done = true;
  if (g_MscWaitBox.box) PostMessageW(g_MscWaitBox.box, WM_CLOSE, 0, 0);
  else if (g_MscWaitBox.wake) PostMessageW(g_MscWaitBox.wake, WM_WAITBOX_DONE, 0, 0);
}

void msc_gui_wait_for(UINT string_id, HWND wake, DWORD (*work)(void*), void* arg) {
  MSC_GUI_Create_WaitBox(string_id, wake);
  // The worker reads this from the caller's stack, which holds only because the thread is waited
  // for before the return.
  WaitJob job{work, arg};
  HANDLE thread = CreateThread(nullptr, 0, wait_worker, &job, 0, nullptr);
  if (!thread) {
    soc_log_error("%s(%d) : error : CreateThread \n", "msc_gui_wait_for", __LINE__);
    work(arg);  // no thread: the work runs here, the box still closes
    MSC_GUI_Destroy_WaitBox();
  }
  MSC_GUI_DoWaitBox();
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (g_MscWaitBox.box && IsWindow(g_MscWaitBox.box)) DestroyWindow(g_MscWaitBox.box);
  g_MscWaitBox.box = 0;
}
