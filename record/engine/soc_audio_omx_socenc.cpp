// The engine record: its life, setters and getters, and the remaining time.
#include "soc_audio_omx_socenc.h"

#include <mntent.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "omx_alsasrc_component.h"
#include "omx_cdkaenc_component.h"
#include "omx_filewriter_component.h"
#include "soc_log.h"
#include "sys/soc_mem.h"

// Null until init succeeds and again after deinit; the setters need it to be set.
OMX_Audio_Enc_AppPriv* g_pOMX_Audio_Enc_AppPriv;

// Entry 0 holds the kind and no init function. Both it and the encoder carry the number 2, so a
// search for role 2 has to start at index 1.
const soc_enc_component_entry SOC_ENC_Contents[5] = {
    {2, nullptr},
    {1, omx_alsasrc_component_Init},
    {2, omx_cdkaenc_component_Init},
    {3, omx_filewriter_component_Init},
    {0, nullptr},
};

namespace {

constexpr const char* conStorage = "/nand2";
// Last index searched, which keeps the loop inside the five entries.
constexpr int conSearched = 4;

OMX_Audio_Enc_AppPriv* ctx() { return g_pOMX_Audio_Enc_AppPriv; }

}  // namespace

const soc_enc_component_entry* soc_audio_omx_socenc_get_components(const soc_enc_component_entry* table, int role) {
  // The first entry gives the kind; the roles follow, ended by role 0.
  for (int i = 1; i <= conSearched && table[i].role != 0; ++i)
    if (table[i].role == role) return &table[i];
  return nullptr;
}

int soc_audio_omx_socenc_init() {
  if (ctx()) return 1;
  void* mem = SOC_calloc(1, sizeof(OMX_Audio_Enc_AppPriv));
  if (!mem) return 0;
  // Constructed in place, so deinit has to call the destructor by hand before it frees the memory.
  auto* e = new (mem) OMX_Audio_Enc_AppPriv{};
  if (!omx_client_graph_init(e, SOC_ENC_SLOTS, SOC_ENC_WAIT_SECONDS) || !(e->eofSem = omx_client_sem_create())) {
    omx_client_graph_deinit(e);
    SOC_free(e);
    return 0;
  }
  e->state = SOC_ENC_STATE_NONE;
  // A mount table that cannot be opened does not fail init; deinit checks for null.
  e->freespace.mounts = setmntent("/proc/mounts", "r");
  // Published last, so a failed init leaves the pointer null and can be tried again.
  g_pOMX_Audio_Enc_AppPriv = e;
  return 1;
}

void soc_audio_omx_socenc_deinit() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  if (!e) return;
  // A recording still running is torn down first, as its callbacks use this record and its
  // semaphores.
  if (e->state != SOC_ENC_STATE_NONE) soc_audio_omx_socenc_close();
  if (e->freespace.mounts) endmntent(e->freespace.mounts);
  omx_client_sem_free(&e->eofSem);
  omx_client_graph_deinit(e);
  e->~OMX_Audio_Enc_AppPriv();
  SOC_free(e);
  g_pOMX_Audio_Enc_AppPriv = nullptr;
}

void soc_audio_omx_socenc_set_codec(int32_t codec) { ctx()->codec = codec; }
void soc_audio_omx_socenc_set_bitrate(int32_t index) { ctx()->bitrateindex = index; }
void soc_audio_omx_socenc_set_channel(int32_t channels) { ctx()->channels = channels; }
void soc_audio_omx_socenc_set_frequency(int32_t frequency) { ctx()->frequency = frequency; }
void soc_audio_omx_socenc_set_state(int32_t state) { ctx()->state = state; }

int soc_audio_omx_socenc_set_filepath(const char* path) {
  // A null path is given the limit as its length and so takes the same refusal as one that is too
  // long. A path of 1023 characters fits with its terminator; at 1024 strnlen stops and the answer
  // is -1.
  size_t n = path ? strnlen(path, SOC_ENC_PATH_SIZE) : SOC_ENC_PATH_SIZE;
  if (n >= SOC_ENC_PATH_SIZE) return -1;
  memcpy(ctx()->filepath, path, n + 1);
  return int(n);
}

int32_t soc_audio_omx_socenc_get_state() { return ctx() ? ctx()->state.load() : SOC_ENC_STATE_NONE; }

uint32_t soc_audio_omx_socenc_get_current_time() { return ctx()->recordedms; }

uint32_t soc_audio_omx_socenc_update_current_time() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  OMX_HANDLETYPE enc = omx_client_handle(e, SOC_ENC_SLOT_ENCODER);
  // Without an encoder the last time stands, so a recording's length can still be read after stop
  // has torn the graph down.
  if (!enc) return e->recordedms;
  OMX_TIME_CONFIG_TIMESTAMPTYPE t{};
  setHeader(&t, sizeof t);
  if (omx_client_get_config(enc, OMX_IndexConfigTimeCurrentMediaTime, &t) == OMX_ErrorNone)
    e->recordedms = uint32_t(t.nTimestamp & 0xFFFFFFFF);
  return e->recordedms;
}

uint32_t soc_audio_omx_socenc_get_remain_time() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  uint32_t recorded = e->recordedms / 1000;
  // With 100 seconds allowed and 30500 ms recorded, 30500 / 1000 gives 30 and the answer is 70.
  // The comparison keeps the unsigned subtraction from wrapping.
  return e->remainsec > recorded ? e->remainsec - recorded : 0;
}

uint64_t soc_audio_omx_socenc_get_remain_size() {
  Get_Size(&ctx()->freespace, conStorage);
  return ctx()->freespace.free_kb;
}

uint32_t soc_audio_omx_socenc_update_remain_time() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  // Pending writes go out first, so that the free space read next accounts for them.
  if (system("sync") != 0) soc_log_info("%s sync failed\n", __func__);
  uint64_t free_kb = soc_audio_omx_socenc_get_remain_size();
  e->remainsec = soc_audio_omx_socenc_remain_seconds(free_kb, soc_audio_omx_socenc_kbps(e->codec, e->bitrateindex));
  return e->remainsec;
}

int32_t soc_audio_omx_socenc_get_pcmaverage() {
  OMX_Audio_Enc_AppPriv* e = ctx();
  OMX_HANDLETYPE src = omx_client_handle(e, SOC_ENC_SLOT_SOURCE);
  OMX_S32 level[8] = {};
  // Only the first word is used; without a source, or when it refuses, the previous level is
  // returned.
  if (src && omx_client_get_config(src, OMX_IndexVendorConfigPcmLevel, level) == OMX_ErrorNone) e->pcmlevel = level[0];
  return e->pcmlevel;
}
