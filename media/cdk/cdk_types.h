// Records of the codec kit's core: the service table a program registers, the core record of
// the kit instance and the argument record of the registration command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

// The program's memory, physical-memory and file functions handed to the kit. The slot order
// binds (the fronts pass the table on to the kit); the slots hold host pointers.
struct cdk_service_table_t {
  void* (*malloc)(size_t size);                                    // 0
  // The device's table puts the same function here as in malloc, and the same one in nc_free as in
  // free.
  void* (*nc_malloc)(size_t size);                                 // 1
  void (*free)(void* ptr);                                         // 2
  void (*nc_free)(void* ptr);                                      // 3
  void* (*memcpy)(void* dst, const void* src, size_t n);           // 4
  void* (*memset)(void* dst, int c, size_t n);                     // 5
  void* (*realloc)(void* ptr, size_t size);                        // 6
  void* (*memmove)(void* dst, const void* src, size_t n);          // 7
  void* (*calloc)(size_t count, size_t size);                      // 8
  // Addresses are 32-bit physical ones. Giving a block back takes its size again, so a caller has
  // to keep both.
  uint32_t (*sys_malloc_physical_addr)(uint32_t size);             // 9
  void (*sys_free_physical_addr)(uint32_t phys, uint32_t size);    // 10
  // Maps a physical range for the program. The fd cell is passed by pointer here and again on
  // release, so it has to be kept together with the mapping.
  void* (*sys_malloc_virtual_addr)(int* fd, uint32_t phys, uint32_t size);  // 11
  void (*sys_free_virtual_addr)(int* fd, void* virt, uint32_t size);        // 12
  // Placeholders that hold fopen at slot 16; removing them would shift every file function, which
  // the asserts below catch.
  void* unused[3];                                                 // 13-15
  FILE* (*fopen)(const char* path, const char* mode);              // 16
  size_t (*fread)(void* buf, size_t size, size_t count, FILE* f);  // 17
  // The offset is a long, which has 32 bits on 32-bit platforms; positions past 2 GB need fseek64
  // and ftell64 there.
  int (*fseek)(FILE* f, long offset, int whence);                  // 18
  long (*ftell)(FILE* f);                                          // 19
  size_t (*fwrite)(const void* buf, size_t size, size_t count, FILE* f);  // 20
  int (*fclose)(FILE* f);                                          // 21
  // The device's table leaves this slot null, so test it before a call.
  int (*unlink)(const char* path);                                 // 22
  int (*feof)(FILE* f);                                            // 23
  int (*fflush)(FILE* f);                                          // 24
  int (*fseek64)(FILE* f, off_t offset, int whence);               // 25
  off_t (*ftell64)(FILE* f);                                       // 26
};
// Counts the three unused slots too: the last number, 26, plus one.
inline constexpr size_t CDK_SERVICE_SLOTS = 27;
// The three asserts compare in pointer widths, so they hold on 32-bit and 64-bit builds alike.
// They stop the build when a slot is added, dropped or not pointer-sized, and pin the two ends of
// the file group.
static_assert(sizeof(cdk_service_table_t) == CDK_SERVICE_SLOTS * sizeof(void*));
static_assert(offsetof(cdk_service_table_t, fopen) == 16 * sizeof(void*));
static_assert(offsetof(cdk_service_table_t, ftell64) == 26 * sizeof(void*));

// The core record of the kit instance (45 words on the device; typed fields here).
struct cdk_core_t {
  // The trailing numbers are word positions on the device. Where pointers are wider than 32 bits
  // the byte offsets here differ, so reach the fields by name and not by word arithmetic.
  const char* input_name;                                          // 0
  const char* yuv_dump_name;                                       // 1
  FILE* yuv_dump_file;                                             // 2
  void* yuv_dump_buf;                                              // 3
  const char* ref_yuv_name;                                        // 4
  FILE* ref_yuv_file;                                              // 5
  void* ref_yuv_buf;                                               // 6
  const char* wav_dump_name;                                       // 7
  FILE* wav_dump_file;                                             // 8: also the audio "dump" target
  void* wav_dump_buf;                                              // 9
  const char* ref_wav_name;                                        // 10
  FILE* ref_wav_file;                                              // 11
  void* ref_wav_buf;                                               // 12
  const char* seek_command;                                        // 13
  FILE* seek_file;                                                 // 14
  int32_t seek_mode;                                               // 15
  // A pointer and not a copy: the table must stay alive as long as the core uses it.
  cdk_service_table_t* service;                                    // 16
  void* audio_handle;                                              // 17
  int32_t audio_mode;                                              // 18
  int32_t video_mode;                                              // 19
  uint32_t pass_flags;                                             // 20
  // Held as a float, while the registration record carries the setting as an integer word.
  float tenths_setting;                                            // 21
  int32_t vdec_option_a;                                           // 22
  int32_t vdec_option_b;                                           // 23
  const char* enc_video_in;                                        // 24
  const char* enc_audio_in;                                        // 25
  const char* enc_output;                                          // 26
  FILE* enc_files[3];                                              // 27-29
  // Each name takes one word, in the order declared, so a new setting in the middle would move the
  // ones after it.
  int32_t venc_codec, venc_width, venc_height, venc_kbps, venc_fps, venc_gop;  // 30-35
  int32_t aenc_codec, aenc_rate, aenc_unused, aenc_channels, aenc_bitrate;      // 36-40
  int32_t aenc_setting[2];                                         // 41-42
  int32_t reserved[2];                                             // 43-44
};

// Argument words of SOC_CDK_PROC are pointer-wide (word 1 and the name words hold pointers).
using cdk_arg_t = intptr_t;

// Argument record of CDK_COMMAND_SET_SERVICE: all eight words are read, so callers fill all.
struct cdk_set_service_arg_t {
  cdk_arg_t count;  // 3, not read
  // Shares the record with integer words, which is why cdk_arg_t is as wide as a pointer.
  cdk_service_table_t* table;
  cdk_arg_t audio_mode;
  cdk_arg_t video_mode;
  cdk_arg_t pass_flags;
  cdk_arg_t tenths_setting;
  cdk_arg_t vdec_option_a;
  cdk_arg_t vdec_option_b;
};
// Eight equal words without padding, so the record can be read as a plain array of cdk_arg_t.
static_assert(sizeof(cdk_set_service_arg_t) == 8 * sizeof(cdk_arg_t));

// The values are written out and have gaps (2, 3 and 7 to 99), so a new command can take a free
// number without moving the others. An open codec gets CLOSE before DESTROY, as
// cdk_engine_kit_teardown does.
enum cdk_command_t : int {
  CDK_COMMAND_CREATE = 0,
  CDK_COMMAND_DESTROY = 1,
  CDK_COMMAND_CLOSE = 4,
  CDK_COMMAND_RUN_DECODING = 5,
  CDK_COMMAND_RUN_ENCODING = 6,
  CDK_COMMAND_SET_INPUT = 100,
  CDK_COMMAND_SET_VIDEO_DUMP = 101,
  CDK_COMMAND_SET_AUDIO_DUMP = 102,
  CDK_COMMAND_SET_SERVICE = 103,
  CDK_COMMAND_SET_SEEK = 104,
  CDK_COMMAND_SET_ENCODE_FILES = 105,
  CDK_COMMAND_SET_VIDEO_ENCODE = 106,
  CDK_COMMAND_SET_AUDIO_ENCODE = 107,
};

// Pass flags of core word 20.
inline constexpr uint32_t CDK_PROF_DEMUXER = 1u << 0;
// The flags are single bits and combine with OR: audio and video together are 2 + 4 = 6.
inline constexpr uint32_t CDK_PROF_AUDIO = 1u << 1;
inline constexpr uint32_t CDK_PROF_VIDEO = 1u << 2;
// Bit 3 has no name here, so this flag is 16 and not 8.
inline constexpr uint32_t CDK_PROF_CUMULATIVE = 1u << 4;
