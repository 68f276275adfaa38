// The kit instance, its command entry and the hardware memory every hardware decode needs.
#include "cdk/cdk_core.h"
#include "soc_log.h"

#include <cstring>

// Keeps the one static kit instance and runs numbered commands against it, and also owns the
// memory the hardware decoder works in. A create command hands out the instance as a handle, and
// the later commands pass that handle back to reach the core record inside it. Registering a
// service table copies its functions into the global hooks, through which the release helpers and
// the mapping code here do their work, so registration has to come before them. For register and
// bitstream memory the order is size, then address, then free, because the mapping calls use the
// size stored by the first step.
void* (*cdk_malloc)(size_t) = nullptr;
void* (*cdk_nc_malloc)(size_t) = nullptr;
void (*cdk_free)(void*) = nullptr;
void (*cdk_nc_free)(void*) = nullptr;
void* (*cdk_memcpy)(void*, const void*, size_t) = nullptr;
void* (*cdk_memset)(void*, int, size_t) = nullptr;
void* (*cdk_realloc)(void*, size_t) = nullptr;
void* (*cdk_memmove)(void*, const void*, size_t) = nullptr;
uint32_t (*cdk_sys_malloc_physical_addr)(uint32_t) = nullptr;
void (*cdk_sys_free_physical_addr)(uint32_t, uint32_t) = nullptr;
void* (*cdk_sys_malloc_virtual_addr)(int*, uint32_t, uint32_t) = nullptr;
void (*cdk_sys_free_virtual_addr)(int*, void*, uint32_t) = nullptr;
FILE* (*cdk_fopen)(const char*, const char*) = nullptr;
size_t (*cdk_fread)(void*, size_t, size_t, FILE*) = nullptr;
int (*cdk_fseek)(FILE*, long, int) = nullptr;
long (*cdk_ftell)(FILE*) = nullptr;
size_t (*cdk_fwrite)(const void*, size_t, size_t, FILE*) = nullptr;
int (*cdk_fclose)(FILE*) = nullptr;
int (*cdk_unlink)(const char*) = nullptr;
int (*cdk_fseek64)(FILE*, off_t, int) = nullptr;
off_t (*cdk_ftell64)(FILE*) = nullptr;
int (*cdk_feof)(FILE*) = nullptr;
int (*cdk_fflush)(FILE*) = nullptr;

namespace {

// The instance block: a reserved area that create clears, then the core record, which create
// leaves as it was (command 103 sets again every word the playback path reads).
struct cdk_instance_t {
  uint8_t reserved[256];
  cdk_core_t core;
};
cdk_instance_t gsCdk;

// Raw storage handed out by SOC_CDK_GetVDecInfo; it starts zeroed and nothing here writes to it.
uint8_t gsVDecInfo[CDK_VDEC_INFO_SIZE];

// State of the register window and the bitstream buffer. Zero or null means not set up yet, which
// the free functions test for. Each descriptor is passed by address to both the map and the unmap
// hook, so it must stay paired with its mapping.
struct cdk_hw_memory_t {
  uint32_t reg_size;
  void* reg_virt;
  int reg_fd;
  uint32_t bs_size;
  uint32_t bs_phys;
  void* bs_virt;
  int bs_fd;
};
cdk_hw_memory_t gsHw;

// The handle must be the one create gave out: the cast is unchecked, and the core is found at its
// offset behind the reserved bytes.
cdk_core_t* core_of(void* handle) { return &static_cast<cdk_instance_t*>(handle)->core; }

// Argument words are wide enough to carry pointers; this returns the caller's own pointer without
// copying the text.
const char* name_arg(const cdk_arg_t* w, int i) { return reinterpret_cast<const char*>(w[i]); }

// Stores the settings even when the table is null. In that case core->service becomes null while
// the global hooks keep whatever an earlier registration put there.
void register_service(cdk_core_t* core, const cdk_set_service_arg_t* a) {
  cdk_service_table_t* t = a->table;
  core->service = t;
  core->audio_mode = static_cast<int32_t>(a->audio_mode);
  core->video_mode = static_cast<int32_t>(a->video_mode);
  core->pass_flags = static_cast<uint32_t>(a->pass_flags);
  // The setting arrives as a whole number of tenths, so 25 is stored as 2.5.
  core->tenths_setting = static_cast<float>(static_cast<double>(a->tenths_setting) / 10.0);
  core->vdec_option_a = static_cast<int32_t>(a->vdec_option_a);
  core->vdec_option_b = static_cast<int32_t>(a->vdec_option_b);
  // The copies below read through the table, so a null one has to stop here.
  if (!t) return;
  cdk_malloc = t->malloc;
  cdk_nc_malloc = t->nc_malloc;
  cdk_free = t->free;
  cdk_nc_free = t->nc_free;
  cdk_memcpy = t->memcpy;
  cdk_memset = t->memset;
  cdk_realloc = t->realloc;
  cdk_memmove = t->memmove;
  cdk_sys_malloc_physical_addr = t->sys_malloc_physical_addr;
  cdk_sys_free_physical_addr = t->sys_free_physical_addr;
  cdk_sys_malloc_virtual_addr = t->sys_malloc_virtual_addr;
  cdk_sys_free_virtual_addr = t->sys_free_virtual_addr;
  cdk_fopen = t->fopen;
  cdk_fread = t->fread;
  cdk_fseek = t->fseek;
  cdk_ftell = t->ftell;
  cdk_fwrite = t->fwrite;
  cdk_fclose = t->fclose;
  cdk_unlink = t->unlink;
  cdk_fseek64 = t->fseek64;
  cdk_ftell64 = t->ftell64;
}

template <typename T>
void release_file(T*& f) {
  // Takes the pointer by reference so that the caller's field is cleared, which makes a second
  // release of the same field do nothing.
  if (f && cdk_fclose) cdk_fclose(f);
  f = nullptr;
}

// Same contract as release_file, for memory that came from the service's allocator.
void release_buffer(void*& p) {
  if (p && cdk_free) cdk_free(p);
  p = nullptr;
}

// Releases what the stand-alone passes opened; in the playback path nothing is open.
int cdk_close(cdk_core_t* core) {
  // Every field is nulled as it is released, so the close command can be repeated, and it returns
  // 0 even when nothing was open.
  release_file(core->yuv_dump_file);
  release_file(core->ref_yuv_file);
  release_buffer(core->yuv_dump_buf);
  release_buffer(core->ref_yuv_buf);
  release_file(core->wav_dump_file);
  for (FILE*& f : core->enc_files) release_file(f);
  return 0;
}

}  // namespace

// Works in two passes: the first switch answers create and rejects unknown commands, the second
// runs the command on the core. An unknown command therefore gives -1 even without a handle, while
// a known one without a handle gives -5.
int SOC_CDK_PROC(int command, void** handle, void* args, void*) {
  void* h = handle ? *handle : nullptr;
  const cdk_arg_t* w = static_cast<const cdk_arg_t*>(args);
  switch (command) {
    case CDK_COMMAND_CREATE:
      // Create allocates nothing; calling it again returns the same instance with its core
      // settings intact.
      std::memset(gsCdk.reserved, 0, sizeof gsCdk.reserved);
      if (handle) *handle = &gsCdk;
      return 0;
    case CDK_COMMAND_DESTROY:
    case 2:
    case 3:
    case 7:
    case CDK_COMMAND_CLOSE:
    case CDK_COMMAND_RUN_DECODING:
    case CDK_COMMAND_RUN_ENCODING:
    case CDK_COMMAND_SET_INPUT:
    case CDK_COMMAND_SET_VIDEO_DUMP:
    case CDK_COMMAND_SET_AUDIO_DUMP:
    case CDK_COMMAND_SET_SERVICE:
    case CDK_COMMAND_SET_SEEK:
    case CDK_COMMAND_SET_ENCODE_FILES:
    case CDK_COMMAND_SET_VIDEO_ENCODE:
    case CDK_COMMAND_SET_AUDIO_ENCODE:
      break;
    default:
      return -1;
  }
  if (!h) return -5;
  cdk_core_t* core = core_of(h);
  switch (command) {
    case CDK_COMMAND_CLOSE:
      return cdk_close(core);
    case CDK_COMMAND_SET_INPUT:
      // Arguments are read from word 1 onward in the commands below; word 0 is not used by them.
      core->input_name = name_arg(w, 1);
      break;
    case CDK_COMMAND_SET_VIDEO_DUMP:
      core->yuv_dump_name = name_arg(w, 1);
      core->ref_yuv_name = name_arg(w, 2);
      break;
    case CDK_COMMAND_SET_AUDIO_DUMP:
      core->wav_dump_name = name_arg(w, 1);
      core->ref_wav_name = name_arg(w, 2);
      break;
    case CDK_COMMAND_SET_SERVICE:
      register_service(core, static_cast<const cdk_set_service_arg_t*>(args));
      break;
    case CDK_COMMAND_SET_SEEK:
      core->seek_command = name_arg(w, 1);
      break;
    case CDK_COMMAND_SET_ENCODE_FILES:
      core->enc_video_in = name_arg(w, 1);
      core->enc_audio_in = name_arg(w, 2);
      core->enc_output = name_arg(w, 3);
      break;
    case CDK_COMMAND_SET_VIDEO_ENCODE: {
      // The order of this list is the argument layout: w[1] goes to the codec, w[2] to the width
      // and so on up to w[6] for the group setting. Reordering it would change the command's
      // interface.
      int32_t* dst[] = {&core->venc_codec, &core->venc_width, &core->venc_height,
                        &core->venc_kbps,  &core->venc_fps,   &core->venc_gop};
      for (int i = 0; i < 6; ++i) *dst[i] = static_cast<int32_t>(w[i + 1]);
      break;
    }
    case CDK_COMMAND_SET_AUDIO_ENCODE: {
      // Same mapping as for video: w[1] is the codec, w[4] the bitrate, and w[5] and w[6] fill the
      // two extra settings.
      int32_t* dst[] = {&core->aenc_codec,   &core->aenc_rate,       &core->aenc_channels,
                        &core->aenc_bitrate, &core->aenc_setting[0], &core->aenc_setting[1]};
      for (int i = 0; i < 6; ++i) *dst[i] = static_cast<int32_t>(w[i + 1]);
      break;
    }
    default:  // destroy, 2, 3, 7 and the stand-alone passes, which this system does not carry
      break;
  }
  return 0;
}

// Reaches the core without a handle, so it works even before the create command.
cdk_core_t* SOC_CDK_GetCoreAddr() { return &gsCdk.core; }
void* SOC_CDK_GetVDecInfo() { return gsVDecInfo; }

// The size is fixed: value does not influence it and is simply returned to the caller.
int SOC_CDK_SetRegBaseSize(int value) {
  gsHw.reg_size = CDK_REG_BASE_SIZE;
  return value;
}

void SOC_CDK_SetRegBaseAddr() {
  soc_log_info("[CDK_CORE] reg_base_addr[PA] = 0x%x, 0x%x \n", CDK_REG_BASE_PHYS, gsHw.reg_size);
  // A missing hook is treated like a failed mapping. Either way reg_virt ends up null, so the
  // getter reports 0 and the free function skips the unmap.
  gsHw.reg_virt = cdk_sys_malloc_virtual_addr
                      ? cdk_sys_malloc_virtual_addr(&gsHw.reg_fd, CDK_REG_BASE_PHYS, gsHw.reg_size)
                      : nullptr;
  if (!gsHw.reg_virt) {
    soc_log_error("[CDK_CORE] reg_base_addr malloc() failed ");
    return;
  }
  soc_log_info("[CDK_CORE] reg_base_addr[VA] = 0x%lx, 0x%x \n",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(gsHw.reg_virt)), gsHw.reg_size);
}

uintptr_t SOC_CDK_GetRegBaseAddr() { return reinterpret_cast<uintptr_t>(gsHw.reg_virt); }
uint32_t SOC_CDK_GetRegBaseSize() { return gsHw.reg_size; }

void SOC_CDK_FreeRegBaseAddr() {
  if (gsHw.reg_virt && cdk_sys_free_virtual_addr)
    cdk_sys_free_virtual_addr(&gsHw.reg_fd, gsHw.reg_virt, gsHw.reg_size);
}

// Stores the fixed size of 0x400000 bytes (4 MiB) whatever value is, and returns value unchanged.
int SOC_CDK_SetBitstreamBufSize(int value) {
  gsHw.bs_size = CDK_BITSTREAM_BUF_SIZE;
  return value;
}

void SOC_CDK_SetBitstreamBufAddr() {
  // The physical block comes first because its address is what gets mapped below; 0 stands for
  // failure.
  gsHw.bs_phys = cdk_sys_malloc_physical_addr ? cdk_sys_malloc_physical_addr(gsHw.bs_size) : 0;
  if (!gsHw.bs_phys) {
    soc_log_error("[CDK_CORE] bitstream_buf_addr[PA] malloc() failed ");
    return;
  }
  soc_log_info("[CDK_CORE] bitstream_buf_addr[PA] = 0x%x, 0x%x \n", gsHw.bs_phys, gsHw.bs_size);
  gsHw.bs_virt = cdk_sys_malloc_virtual_addr
                     ? cdk_sys_malloc_virtual_addr(&gsHw.bs_fd, gsHw.bs_phys, gsHw.bs_size)
                     : nullptr;
  // The physical block is kept when only the mapping fails; SOC_CDK_FreeBitstreamBufAddr can still
  // release it through bs_phys.
  if (!gsHw.bs_virt) {
    soc_log_error("[CDK_CORE] bitstream_buf_addr[VA] malloc() failed ");
    return;
  }
  soc_log_info("[CDK_CORE] bitstream_buf_addr[VA] = 0x%lx, 0x%x \n",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(gsHw.bs_virt)), gsHw.bs_size);
}

uintptr_t SOC_CDK_GetBitstreamBufAddr(int which) {
  if (which == 0) return gsHw.bs_phys;
  if (which == 1) return reinterpret_cast<uintptr_t>(gsHw.bs_virt);
  // Other selectors come back as they are, so asking for 5 returns 5 rather than an error code.
  return static_cast<uintptr_t>(which);
}

uint32_t SOC_CDK_GetBitstreamBufSize() { return gsHw.bs_size; }

void SOC_CDK_FreeBitstreamBufAddr() {
  // Unmaps before giving back the physical memory, so no mapping outlives the block behind it. The
  // two tests are independent, which covers a buffer that was allocated but never mapped.
  if (gsHw.bs_virt && cdk_sys_free_virtual_addr)
    cdk_sys_free_virtual_addr(&gsHw.bs_fd, gsHw.bs_virt, gsHw.bs_size);
  if (gsHw.bs_phys && cdk_sys_free_physical_addr) cdk_sys_free_physical_addr(gsHw.bs_phys, gsHw.bs_size);
}

// Nothing in the system sets up a user-data buffer, so its addresses and size read 0.
uintptr_t SOC_CDK_GetUserDataBufAddr(int which) {
  if (which == 0 || which == 1) return 0;
  // Follows the same convention as SOC_CDK_GetBitstreamBufAddr for unknown selectors.
  return static_cast<uintptr_t>(which);
}
uint32_t SOC_CDK_GetUserDataBufSize() { return 0; }
