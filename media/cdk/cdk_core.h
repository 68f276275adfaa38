// The codec kit's core: the process's one kit instance, the service hooks that every part of
// the glue calls, the hardware memory of the video decoder and the entry tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cdk/cdk_types.h"
#include "cdk/cdmx_types.h"

// Command entry: SOC_CDK_PROC(command, place of the handle, argument record, unused).
int SOC_CDK_PROC(int command, void** handle, void* args, void* unused = nullptr);

// Service hooks, filled from the registered table by CDK_COMMAND_SET_SERVICE.
extern void* (*cdk_malloc)(size_t);
extern void* (*cdk_nc_malloc)(size_t);
extern void (*cdk_free)(void*);
extern void (*cdk_nc_free)(void*);
extern void* (*cdk_memcpy)(void*, const void*, size_t);
extern void* (*cdk_memset)(void*, int, size_t);
extern void* (*cdk_realloc)(void*, size_t);
extern void* (*cdk_memmove)(void*, const void*, size_t);
extern uint32_t (*cdk_sys_malloc_physical_addr)(uint32_t);
extern void (*cdk_sys_free_physical_addr)(uint32_t, uint32_t);
extern void* (*cdk_sys_malloc_virtual_addr)(int*, uint32_t, uint32_t);
extern void (*cdk_sys_free_virtual_addr)(int*, void*, uint32_t);
extern FILE* (*cdk_fopen)(const char*, const char*);
extern size_t (*cdk_fread)(void*, size_t, size_t, FILE*);
extern int (*cdk_fseek)(FILE*, long, int);
extern long (*cdk_ftell)(FILE*);
extern size_t (*cdk_fwrite)(const void*, size_t, size_t, FILE*);
extern int (*cdk_fclose)(FILE*);
extern int (*cdk_unlink)(const char*);
extern int (*cdk_fseek64)(FILE*, off_t, int);
extern off_t (*cdk_ftell64)(FILE*);
extern int (*cdk_feof)(FILE*);    // never filled
extern int (*cdk_fflush)(FILE*);  // never filled

// Hardware memory of the video decoder.
inline constexpr uint32_t CDK_REG_BASE_PHYS = 0xF0700000u;
inline constexpr uint32_t CDK_REG_BASE_SIZE = 8192;
inline constexpr uint32_t CDK_BITSTREAM_BUF_SIZE = 0x400000;

int SOC_CDK_SetRegBaseSize(int value);
void SOC_CDK_SetRegBaseAddr();
uintptr_t SOC_CDK_GetRegBaseAddr();
uint32_t SOC_CDK_GetRegBaseSize();
void SOC_CDK_FreeRegBaseAddr();
int SOC_CDK_SetBitstreamBufSize(int value);
void SOC_CDK_SetBitstreamBufAddr();
uintptr_t SOC_CDK_GetBitstreamBufAddr(int which);  // 0 physical, 1 virtual, else which
uint32_t SOC_CDK_GetBitstreamBufSize();
void SOC_CDK_FreeBitstreamBufAddr();
uintptr_t SOC_CDK_GetUserDataBufAddr(int which);
uint32_t SOC_CDK_GetUserDataBufSize();

cdk_core_t* SOC_CDK_GetCoreAddr();
void* SOC_CDK_GetVDecInfo();  // the 104-byte initial-information record of the video decoder
inline constexpr size_t CDK_VDEC_INFO_SIZE = 104;

// Entry tables by number; null for a number outside the table or an empty slot.
using cdk_vdec_func_t = int (*)(int op, void* handle, void* input, void* output);
extern const cdmx_func_t gspfCDmxList[CDK_CONTAINER_SLOTS];
extern const cdk_vdec_func_t gspfVDecList[CDK_VIDEO_CODEC_SLOTS];
cdmx_func_t SOC_CDK_GetDMXFunc(int container);
cdk_vdec_func_t SOC_CDK_GetDECFunc(int codec);

// String helpers of the glue (bytes compared as unsigned values).
size_t cdk_strlen(const char* s);
int cdk_strncmp(const char* a, const char* b, size_t n);
int cdk_strcmp(const char* a, const char* b);
int cdk_toupper(int c);
char* cdk_strcpy(char* dst, const char* src);
char* cdk_strcat(char* dst, const char* src);
char* cdk_strchr(const char* s, int c);
char* cdk_strstr(const char* hay, const char* needle);

// Prints the hardware decoder's user-data buffer.
void print_user_data(const uint8_t* buffer);

// Read-timing wrapper of the stand-alone pass.
using cdk_fread_func_t = size_t (*)(void*, size_t, size_t, FILE*);
void cdk_set_prof_fread_func(cdk_fread_func_t func);
size_t cdk_fread_prof(void* buf, size_t size, size_t count, FILE* f);
int64_t cdk_prof_read_total_us();
int64_t cdk_prof_read_bytes();
