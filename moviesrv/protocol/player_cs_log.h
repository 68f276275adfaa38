// Diagnostics of the server and its front end on standard output: "function(line) :" and the error form.
#pragma once

#include <cstdio>

#define CS_LOG(fmt, ...) printf("%s(%d) : " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define CS_ERR(fmt, ...) printf("%s(%d) : error : " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
