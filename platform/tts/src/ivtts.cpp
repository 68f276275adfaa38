// The engine's entry points: instance, parameters and the dispatch to a backend.
#include <cstring>
#include <new>

#include "board/board_knob.h"
#include "ivtts_internal.h"

namespace {

// ivTTS_Create sets this mark and ivTTS_Destroy clears it; a handle without it is refused.
constexpr uint32_t con_instance_magic = 0x49565454;  // "IVTT"
// A parameter's index here is its slot in params: 0x500 is slot 3. The output callback, 0x401, is
// absent because it has a field of its own.
constexpr ivUInt32 con_param_ids[9] = {0x100, 0x101, 0x102, 0x500, 0x501,
                                       0x502, 0x503, 0x504, 0x600};

IvttsInstance* instance_of(ivHTTS h) {
  auto* in = static_cast<IvttsInstance*>(h);
  return in && in->magic == con_instance_magic ? in : nullptr;
}

}  // namespace

int ivtts_param_slot(ivUInt32 id) {
  for (int i = 0; i < 9; ++i)
    if (con_param_ids[i] == id) return i;
  return -1;
}

// An unknown id reads as 0, just like a parameter set to 0. The cast through intptr_t brings back
// the sign of negative values, which are stored unsigned.
long ivtts_param(const IvttsInstance* in, ivUInt32 id) {
  int slot = ivtts_param_slot(id);
  return slot < 0 ? 0 : (long)(intptr_t)in->params[slot].load();
}

// Sends the samples in blocks: 1000 samples with a block of 400 go out as 400, 400 and 200. A
// block size of 0 sends them all at once, and no samples means no callback.
ivStatus ivtts_emit(IvttsInstance* in, const int16_t* samples, size_t count, size_t blocksamples) {
  if (blocksamples == 0) blocksamples = count;
  for (size_t at = 0; at < count; at += blocksamples) {
    if (in->exit.load()) return ivTTS_ERR_EXIT;
    // Blocks are counted over the whole synthesis, not per call: with 2, two blocks pass and the
    // third fails. A negative value turns this off.
    if (in->failafter >= 0 && in->blocks >= in->failafter) return in->failcode;
    size_t n = count - at < blocksamples ? count - at : blocksamples;
    ++in->blocks;
    if (in->output(in->userparam, 0, samples + at, (ivUInt32)(n * 2)) != 0) return ivTTS_ERR_FAILED;
    // The callback may call ivTTS_Exit and still return 0, so the flag is checked again after it.
    if (in->exit.load()) return ivTTS_ERR_EXIT;
  }
  return ivTTS_ERR_OK;
}

ivStatus ivTTS_Create(ivHTTS* instance, void* heap, ivUInt32 heapsize, ivPointer userparam,
                      const ivTResPackDescExt* res, ivUInt32 rescount) {
  if (!instance || !heap || !res || rescount < 1 || !res->pfnRead) return ivTTS_ERR_INVARG;
  if (heapsize < ivTTS_HEAP_SIZE) return ivTTS_ERR_INSUFFICIENT_HEAP;
  // The instance is built inside the caller's memory, which must be aligned for it and stay valid
  // until ivTTS_Destroy.
  if ((uintptr_t)heap % alignof(IvttsInstance) != 0) return ivTTS_ERR_INVARG;
  if (board_knob_on("tts", "create_fail")) return ivTTS_ERR_FAILED;
  ivTResHeader header{};
  if (res->pfnRead(res->pCBParam, &header, 0, sizeof header) == 0) return ivTTS_ERR_RESOURCE;
  if (memcmp(header.magic, ivTTS_RES_MAGIC, 4) != 0 || header.version != 1) return ivTTS_ERR_RESOURCE;
  auto* in = new (heap) IvttsInstance{};
  in->magic = con_instance_magic;
  in->userparam = userparam;
  in->voice = header.voice;
  // Text counts as GBK until the caller sets another code page.
  in->params[ivtts_param_slot(0x101)] = ivTTS_CODEPAGE_GBK;
  *instance = in;
  return ivTTS_ERR_OK;
}

ivStatus ivTTS_SetParam(ivHTTS instance, ivUInt32 id, uintptr_t value) {
  IvttsInstance* in = instance_of(instance);
  if (!in) return ivTTS_ERR_INVARG;
  if (id == ivTTS_PARAM_OUTPUT_CALLBACK) {
    in->output = reinterpret_cast<ivCBOutputData>(value);
    return ivTTS_ERR_OK;
  }
  // Checked before storing, so a refused code page leaves the previous one in force.
  if (id == ivTTS_PARAM_INPUT_CODEPAGE && value != ivTTS_CODEPAGE_GBK &&
      value != ivTTS_CODEPAGE_UTF16LE && value != ivTTS_CODEPAGE_UTF16BE &&
      value != ivTTS_CODEPAGE_UTF8)
    return ivTTS_ERR_UNSUPPORTED;
  int slot = ivtts_param_slot(id);
  if (slot < 0) return ivTTS_ERR_UNSUPPORTED;
  in->params[slot] = value;
  return ivTTS_ERR_OK;
}

ivStatus ivTTS_SynthText(ivHTTS instance, const void* text, ivUInt32 size) {
  IvttsInstance* in = instance_of(instance);
  if (!in || !in->output || (!text && size > 0)) return ivTTS_ERR_INVARG;
  // Clears an exit left from an earlier run, which would otherwise stop this one at its first
  // block.
  in->exit.store(false);
  in->blocks = 0;
  in->failafter = (int32_t)board_knob_long("tts", "synth_fail_after", -1);
  in->failcode = (ivStatus)board_knob_long("tts", "synth_fail_code", ivTTS_ERR_FAILED);
  // A failure code of 0 would read as success.
  if (in->failcode == 0) in->failcode = ivTTS_ERR_FAILED;
  std::string utf8 = ivtts_to_utf8(text, size, (uint32_t)ivtts_param(in, 0x101));
  char backend[16] = "";
  board_knob_get("tts", "backend", backend, sizeof backend);
  const IvttsBackend& b = strcmp(backend, "tone") == 0 ? con_ivtts_tone : con_ivtts_espeak;
  return b.speak(in, utf8);
}

ivStatus ivTTS_Exit(ivHTTS instance) {
  IvttsInstance* in = instance_of(instance);
  if (!in) return ivTTS_ERR_INVARG;
  // Only raises the flag; ivtts_emit notices it and ends the run with ivTTS_ERR_EXIT.
  in->exit.store(true);
  return ivTTS_ERR_OK;
}

ivStatus ivTTS_Destroy(ivHTTS instance) {
  IvttsInstance* in = instance_of(instance);
  if (!in) return ivTTS_ERR_INVARG;
  in->magic = 0;
  // Only the destructor runs here, since the memory belongs to the caller.
  in->~IvttsInstance();
  return ivTTS_ERR_OK;
}
