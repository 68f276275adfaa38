// File functions of the framework and the codec kit: the standard buffered calls with a
// diagnostic line on failure; results are passed back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Longest path SOC_fopen accepts, without its terminator.
constexpr size_t SOC_PATH_MAX = 1027;

// NULL with errno ENAMETOOLONG for a path longer than SOC_PATH_MAX.
FILE* SOC_fopen(const char* path, const char* mode);
size_t SOC_fread(void* ptr, size_t size, size_t count, FILE* stream);
int SOC_fseek(FILE* stream, long offset, int whence);
long SOC_ftell(FILE* stream);
size_t SOC_fwrite(const void* ptr, size_t size, size_t count, FILE* stream);
int SOC_fclose(FILE* stream);
int SOC_feof(FILE* stream);
int SOC_fflush(FILE* stream);
int SOC_fseeko(FILE* stream, int64_t offset, int whence);
int64_t SOC_ftello(FILE* stream);
int SOC_fputs(const char* s, FILE* stream);
char* SOC_fgets(char* s, int size, FILE* stream);
int SOC_fgetc(FILE* stream);
void SOC_rewind(FILE* stream);
