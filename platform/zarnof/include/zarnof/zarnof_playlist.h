// The platform's play list of a program: file paths with one current entry, a repeat mode and a
// retry counter per entry. Calls that take a buffer copy the entry's path into it (MAX_PATH
// units, NUL-terminated) when it is not null, or leave "" there when the path does not fit;
// the result is the entry's whole path, valid until the list changes, or null when there is none.
#pragma once

#include "zarnof/zarnof_types.h"

// Repeat modes: 0 plays to the end, 1 repeats the current entry, 2 repeats the whole list.
enum : int { PLAYER_LIST_REPEAT_NONE = 0, PLAYER_LIST_REPEAT_ONE = 1, PLAYER_LIST_REPEAT_ALL = 2 };

// Starts a new, empty list (no current entry, repeat mode 0).
BOOL player_list_init();
// Frees the list's entries; the list is then empty as after init.
BOOL player_list_destroy();
// Appends a path; the first entry added becomes current. Its retry counter starts at 0.
BOOL player_list_add(LPCWSTR path);
int player_list_get_count();
// Makes the entry at index (0-based) current; FALSE outside the list.
BOOL player_list_set_current_index(int index);
int player_list_get_current_index();
BOOL player_list_set_repeat(int mode);
int player_list_get_repeat();
LPCWSTR player_list_get_current(LPWSTR buffer);
// Moves one entry forward or back; with wrap the list is a ring, without it the move stops at
// either end (null, nothing moved).
LPCWSTR player_list_next(LPWSTR buffer, BOOL wrap);
LPCWSTR player_list_prev(LPWSTR buffer, BOOL wrap);
// The entry distance entries away from the current one, without moving.
LPCWSTR player_list_near(LPWSTR buffer, int distance, BOOL wrap);
// The entry to play after the current one ends, by the repeat mode, made current; null after
// the last entry in mode 0.
LPCWSTR player_list_modified_next(LPWSTR buffer);
// Removes the current entry; the next one becomes current (none after the last).
BOOL player_list_del();
int player_list_get_current_item_status_count();
BOOL player_list_set_current_item_status_count(int count);
