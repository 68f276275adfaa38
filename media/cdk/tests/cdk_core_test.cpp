/*
 * Checks the command entry SOC_CDK_PROC by its result codes and by the global state it leaves: the
 * cdk_ function hooks and the core record. It also covers the register and bitstream memory calls,
 * the entry table lookups, the string helpers and the user data print. A handle must be created
 * before a table can be registered, and the hooks are filled from that table. CommandResults
 * expects cdk_fopen to be null at its start, so no table may be registered at that point.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "cdk/cdk_core.h"
#include "cdk_test_service.h"

TEST(CdkCore, CommandResults) {
  void* none = nullptr;
  cdk_service_table_t table = cdk_test_service_table();
  cdk_set_service_arg_t arg = {3, &table, 1, 1, 1, 0, 1, 1};
  // Before create: every command but 0 on a null handle is -5 and registers nothing.
  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &none, &arg), -5);
  EXPECT_EQ(cdk_fopen, nullptr);
  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_CLOSE, &none, nullptr), -5);
  // An unknown command number is refused with -1 before the handle matters, so even a null handle
  // pointer is allowed here, whereas a known command on a null handle gives -5.
  EXPECT_EQ(SOC_CDK_PROC(108, &none, nullptr), -1);
  EXPECT_EQ(SOC_CDK_PROC(108, nullptr, nullptr), -1);

  void* handle = nullptr;
  ASSERT_EQ(SOC_CDK_PROC(CDK_COMMAND_CREATE, &handle, nullptr), 0);
  ASSERT_NE(handle, nullptr);
  for (int cmd : {1, 2, 3, 7, 4}) EXPECT_EQ(SOC_CDK_PROC(cmd, &handle, nullptr), 0) << cmd;
  EXPECT_EQ(SOC_CDK_PROC(108, &handle, nullptr), -1);
}

TEST(CdkCore, RegistrationFillsHooksAndWords) {
  cdk_service_table_t table = cdk_test_service_table();
  table.nc_malloc = std::malloc;
  void* handle = nullptr;
  SOC_CDK_PROC(CDK_COMMAND_CREATE, &handle, nullptr);
  // The values differ where fields could be mixed up. The 15 is in tenths and arrives in the core
  // as 1.5.
  cdk_set_service_arg_t arg = {3, &table, 1, 2, 0x13, 15, 7, 9};
  ASSERT_EQ(SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &handle, &arg), 0);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  // The core stores the pointer and not a copy, so the table must outlive its use by the kit.
  EXPECT_EQ(core->service, &table);
  EXPECT_EQ(core->audio_mode, 1);
  EXPECT_EQ(core->video_mode, 2);
  EXPECT_EQ(core->pass_flags, 0x13u);
  EXPECT_FLOAT_EQ(core->tenths_setting, 1.5f);
  EXPECT_EQ(core->vdec_option_a, 7);
  EXPECT_EQ(core->vdec_option_b, 9);
  EXPECT_EQ(cdk_unlink, nullptr);  // slot 22 left empty
  EXPECT_EQ(cdk_nc_malloc, std::malloc);
  EXPECT_EQ(cdk_fread, table.fread);
  EXPECT_EQ(cdk_fseek64, table.fseek64);
  EXPECT_EQ(cdk_feof, nullptr);  // never filled

  const char* name = "/nand2/movie.mkv";
  // In these word arrays word 0 is left at 0 and the values start at word 1: enc[1] becomes the
  // codec and enc[6] the GOP length.
  cdk_arg_t words[3] = {0, reinterpret_cast<cdk_arg_t>(name), 0};
  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_SET_INPUT, &handle, words), 0);
  EXPECT_EQ(core->input_name, name);
  cdk_arg_t enc[7] = {0, 2, 320, 240, 512, 30, 15};
  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_SET_VIDEO_ENCODE, &handle, enc), 0);
  EXPECT_EQ(core->venc_codec, 2);
  EXPECT_EQ(core->venc_gop, 15);
  cdk_arg_t aenc[7] = {0, 1, 44100, 2, 128000, 5, 6};
  EXPECT_EQ(SOC_CDK_PROC(CDK_COMMAND_SET_AUDIO_ENCODE, &handle, aenc), 0);
  EXPECT_EQ(core->aenc_channels, 2);
  EXPECT_EQ(core->aenc_setting[1], 6);
}

namespace {
// Totals over the whole run; nothing resets them, so the exact counts below hold for a single pass
// of the one test that uses them.
int g_maps = 0, g_unmaps = 0, g_phys_frees = 0;
// Every successful mapping returns this same window, which is why the register base and the
// virtual bitstream address compare equal below.
uint8_t g_window[8192];
void* fake_map(int* fd, uint32_t phys, uint32_t size) {
  ++g_maps;
  *fd = 5;
  return phys ? g_window : nullptr;
}
void fake_unmap(int*, void*, uint32_t) { ++g_unmaps; }
uint32_t fake_phys(uint32_t) { return 0x40000000u; }
void fake_phys_free(uint32_t, uint32_t) { ++g_phys_frees; }
}  // namespace

TEST(CdkCore, HardwareMemoryGettersAndSetters) {
  cdk_service_table_t table = cdk_test_service_table();
  table.sys_malloc_virtual_addr = fake_map;
  table.sys_free_virtual_addr = fake_unmap;
  table.sys_malloc_physical_addr = fake_phys;
  table.sys_free_physical_addr = fake_phys_free;
  cdk_test_register(&table);

  // The setter hands back its argument, but the size in force stays 8192.
  EXPECT_EQ(SOC_CDK_SetRegBaseSize(12345), 12345);
  EXPECT_EQ(SOC_CDK_GetRegBaseSize(), 8192u);
  SOC_CDK_SetRegBaseAddr();
  EXPECT_EQ(SOC_CDK_GetRegBaseAddr(), reinterpret_cast<uintptr_t>(g_window));
  EXPECT_EQ(SOC_CDK_SetBitstreamBufSize(7), 7);
  SOC_CDK_SetBitstreamBufAddr();
  EXPECT_EQ(SOC_CDK_GetBitstreamBufAddr(0), 0x40000000u);
  EXPECT_EQ(SOC_CDK_GetBitstreamBufAddr(1), reinterpret_cast<uintptr_t>(g_window));
  // 0 selects the physical and 1 the virtual address; another selector comes back as it is.
  EXPECT_EQ(SOC_CDK_GetBitstreamBufAddr(2), 2u);
  EXPECT_EQ(SOC_CDK_GetBitstreamBufSize(), 0x400000u);
  EXPECT_EQ(SOC_CDK_GetUserDataBufAddr(0), 0u);
  EXPECT_EQ(SOC_CDK_GetUserDataBufSize(), 0u);
  SOC_CDK_FreeRegBaseAddr();
  SOC_CDK_FreeBitstreamBufAddr();
  EXPECT_EQ(g_maps, 2);
  EXPECT_EQ(g_unmaps, 2);
  // Registers and bitstream buffer are both mapped, but just the bitstream buffer came from the
  // physical allocator, hence two unmaps and one free.
  EXPECT_EQ(g_phys_frees, 1);
}

TEST(CdkCore, EntryTablesRefuseNumbersOutside) {
  // -3 is also what get_video_codec_type returns for an unknown FourCC, so a failed detection
  // passed on as a codec number yields null.
  EXPECT_EQ(SOC_CDK_GetDECFunc(-3), nullptr);
  EXPECT_EQ(SOC_CDK_GetDMXFunc(10), nullptr);
  EXPECT_EQ(SOC_CDK_GetDMXFunc(-1), nullptr);
  EXPECT_EQ(SOC_CDK_GetDMXFunc(12), nullptr);
}

TEST(CdkCore, StringHelpers) {
  EXPECT_EQ(cdk_strncmp("TS", "TSX", 2), 0);
  EXPECT_EQ(cdk_strncmp("abc", "abd", 0), 0);
  EXPECT_LT(cdk_strncmp("ab", "abc", 5), 0);
  // 0xC0 is 192 unsigned and greater than 'A' (65); as a signed char it would be -64 and sort
  // before it.
  EXPECT_GT(cdk_strncmp("\xC0", "A", 1), 0);  // unsigned compare
  EXPECT_EQ(cdk_toupper('q'), 'Q');
  EXPECT_EQ(cdk_toupper(0xE4), 0xE4);
  char buf[16];
  EXPECT_STREQ(cdk_strcat(cdk_strcpy(buf, "ab"), "cd"), "abcd");
  EXPECT_EQ(cdk_strlen(buf), 4u);
  EXPECT_STREQ(cdk_strstr(buf, "cd"), "cd");
  EXPECT_STREQ(cdk_strchr(buf, 'b'), "bcd");
}

TEST(CdkCore, UserDataPrint) {
  // Byte 1 holds the segment count, the size entries lie 8 bytes apart from offset 8, and the data
  // starts at 136. Segments follow one another without padding, so the second one begins at 136 +
  // 2 = 138.
  uint8_t buf[160] = {};
  buf[1] = 2;                  // two segments
  buf[8 + 3] = 2;              // sizes 2 and 1
  buf[16 + 3] = 1;
  buf[136] = 0xAB, buf[137] = 0x01, buf[138] = 0xFF;
  testing::internal::CaptureStdout();
  print_user_data(buf);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n***User Data Print***[User Data][Idx : 00][Size : 00002]ab 01 \n"
            "[User Data][Idx : 01][Size : 00001]ff \n");
}
