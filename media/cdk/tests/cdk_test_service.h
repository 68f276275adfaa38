// A service table over the C library for the kit's tests, with call counters and injected
// read and seek failures.
#pragma once

#include <cstdio>
#include <string>

#include "cdk/cdk_types.h"

struct cdk_test_service_t {
  int fopen_calls = 0, fread_calls = 0, fseek_calls = 0, fclose_calls = 0;
  int fail_reads_after = -1;  // >= 0: reads after that many succeed fail
  int fail_seeks = 0;         // 1: every seek fails
};
extern cdk_test_service_t g_cdk_test_service;

// The C library's functions behind counting wrappers; the counters are reset.
cdk_service_table_t cdk_test_service_table();
// Creates the kit instance and registers the table (kept alive by the caller).
void* cdk_test_register(cdk_service_table_t* table);
// A test case name from a file name: every character but letters and digits becomes "_".
std::string cdk_test_case_name(const char* file);
// Writes bytes to a file in the test's device root and returns its host path.
std::string cdk_test_write_file(const char* name, const void* data, size_t len);
