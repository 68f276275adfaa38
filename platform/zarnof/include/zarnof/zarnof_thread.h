// Threads of a program, Win32 style.
#pragma once

#include "zarnof/zarnof_types.h"

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef size_t SIZE_T;

// Starts start(parameter) on a thread of its own, which runs detached: closing the handle
// neither waits for it nor ends it. WaitForSingleObject on the handle waits for its end.
// Returns 0 on failure; flags and the stack size are accepted and ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id);
