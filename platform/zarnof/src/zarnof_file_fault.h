// Failure knobs of the wide file functions, taken by a handle when it is opened (tests and the
// test tool set them; a handle opened earlier keeps what it took):
//   zarnof.create_fail=NAME ...        CreateFileW fails for a file of that name (any case)
//   zarnof.find_fail=FOLDER ...        FindFirstFileW fails for that folder (its name or path)
//   zarnof.write_fail_after=N          a handle's writes fail once it has written N bytes
//   zarnof.write_short_after=N         ... or report success with the short count
//   zarnof.read_fail_after=N           a handle's reads fail once it has read N bytes
//   zarnof.read_short_after=N          ... or come back short (then empty)
//   zarnof.fault_files=NAME ...        limits the four counted knobs to those files
#pragma once

#include <cstdint>

#include "zarnof/zarnof_types.h"

struct zar_file_fault {
  int64_t limit = -1;  // bytes before the fault; -1 none
  bool fails = false;  // false: short transfers that report success
};

struct zar_file_faults {
  zar_file_fault read, write;
};

// Whether CreateFileW is to fail for the path (its last component listed in create_fail).
bool zar_file_create_refused(LPCWSTR path);
// Whether FindFirstFileW is to fail for the folder (as given, trailing separators aside).
bool zar_file_find_refused(LPCWSTR folder);
// The counted faults a handle opened on path takes.
zar_file_faults zar_file_faults_for(LPCWSTR path);
// How many of size bytes a transfer may move after done bytes; sets *fail when the call is to
// report failure.
uint32_t zar_file_fault_allow(const zar_file_fault& f, uint64_t done, uint32_t size, bool* fail);
