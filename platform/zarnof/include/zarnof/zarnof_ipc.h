// Named shared memory and named counting semaphores of the platform, and the handle calls.
//
// Names are taken inside the device root (two devices never meet) and the creating side makes
// each object owner-only. Handles are this process's own: CloseHandle closes this process's
// handle, never the object of another process.
//
// Every named semaphore of the system is used as a lock (wait, then release by the same
// process). The semaphores therefore follow SEM_UNDO rules: the counts a process took and did
// not give back are returned when it dies, so a holder killed between its wait and its release
// does not block everyone else. A release by a process that took nothing is taken back the
// same way when that process ends.
#pragma once

#include "zarnof/zarnof_types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;

// Creates (or opens, when it exists) the named block of size bytes; 0 on failure.
HANDLE CreateShareMemory(LPCWSTR name, DWORD size);
// Opens the named block that another process created; 0 when it does not exist or is smaller
// than size.
HANDLE OpenShareMemory(LPCWSTR name, DWORD size);
// The block's address in this process (the same memory every opener sees); 0 on failure.
LPVOID GetShareMemoryAddress(HANDLE handle);

// Creates the named semaphore with its initial and maximum count, or opens it when a live
// process still holds a handle to it (initial and maximum are then ignored); 0 on failure.
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name);
// Opens, never creates, the named semaphore; 0 when it does not exist (as when every process
// that held a handle to it is gone).
HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
// Takes one count; INFINITE waits without a time-out. WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Gives count counts back; FALSE (nothing changed) when that would pass the maximum.
BOOL ReleaseSemaphore(HANDLE handle, LONG count, LPLONG previous);
// Watching a semaphore without taking it: the number of releases so far (any process's), and a
// wait until that number differs from seen or milliseconds pass. FALSE for another kind of handle.
BOOL zar_semaphore_releases(HANDLE handle, DWORD* out);
BOOL zar_semaphore_wait_release(HANDLE handle, DWORD seen, DWORD milliseconds);

// Closes this process's handle of any kind; FALSE for an unknown handle.
BOOL CloseHandle(HANDLE handle);
