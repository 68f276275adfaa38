/*
 * Builds an audio encoder component with one input and one output port. The constructor checks the
 * name, creates the filter, allocates the work buffers and installs the encode and drain
 * callbacks. Bit rate, codec and AAC option come in through set_config and the end request through
 * set_parameter; both are only stored in the private record, where the encoding side can find
 * them. Progress comes back the other way, as an atomic count that get_config reads.
 */
#include "omx_cdkaenc_component.h"

#include <cstring>

#include "cdk/cdk_audio.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx_enc_params.h"
#include "omx/omx_vendor.h"
#include "sys/soc_mem.h"

namespace {

constexpr const char* conName = "OMX.soc.audio_encoder.cdk";
// The constructor takes this name as well and builds the same component for it; Init uses the one
// above.
constexpr const char* conNameNoKit = "OMX.soc.audio_encoder";
constexpr const char* conRole = "soc_encoder.cdk.enc";
constexpr OMX_U32 conBufferSize = 0x40000;
constexpr omx_component_ports conPorts = {0, 1};
constexpr OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.soc.index.param.dec.inputfilename", OMX_IndexVendorParamDecInputFileName},
    {"OMX.soc.index.config.dec.mediainfo", OMX_IndexVendorConfigDecMediaInfo},
    {"OMX.soc.index.param.dec.output_set", OMX_IndexVendorParamOutputSet},
    {"OMX.SOC.index.param.enc.end", OMX_IndexVendorParamEncEnd},
    {"OMX.SOC.index.param.enc.setfileformat", OMX_IndexVendorParamEncFileFormat},
};

constexpr auto enc_of = omx_component_private<omx_cdkaenc_component_Private>;

// These settings are bare 32-bit words without an OMX header, so neither size nor version can be
// checked and the caller must pass an OMX_S32.
OMX_S32 word_of(OMX_PTR record) { return *static_cast<OMX_S32*>(record); }

OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  // A null param skips the role branch and is left to the shared helper to answer.
  if (param != nullptr && OMX_U32(index) == OMX_IndexParamStandardComponentRole)
    return omx_component_role_get(param, conRole);
  return omx_enc_audio_get_parameter(c, index, param, conPorts);
}

OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  if (param == nullptr) return OMX_ErrorBadParameter;
  switch (OMX_U32(index)) {
    case OMX_IndexParamStandardComponentRole:
      return omx_component_role_check(param, conRole);
    case OMX_IndexVendorParamEncEnd:
      // Atomic, because the request may come from a different thread than the one that handles
      // buffers. The value behind param is not read, but a null pointer is refused above.
      enc_of(c)->end_requested.store(true);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamEncFileFormat:
      return OMX_ErrorNone;
    default:
      return omx_enc_audio_set_parameter(c, index, param, conPorts);
  }
}

OMX_ERRORTYPE get_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  // Only the timestamp field is written, and the count goes in unscaled: 1500 stands for 1.5 s.
  if (OMX_U32(index) != OMX_IndexConfigTimeCurrentMediaTime) return omx_base_component_GetConfig(c, index, config);
  if (config == nullptr) return OMX_ErrorBadParameter;
  // Kept by the buffer thread: the kit's own counters are not read from another thread.
  static_cast<OMX_TIME_CONFIG_TIMESTAMPTYPE*>(config)->nTimestamp = OMX_TICKS(enc_of(c)->recorded_ms.load());
  return OMX_ErrorNone;
}

OMX_ERRORTYPE set_config(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR config) {
  if (config == nullptr) return OMX_ErrorBadParameter;
  omx_cdkaenc_component_Private* p = enc_of(c);
  switch (OMX_U32(index)) {
    case OMX_IndexVendorConfigEncBitrate:
      // Stored as given, with no range check here, so a bad index is not reported to the caller at
      // this point.
      p->bitrate_index = word_of(config);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigEncCodec:
      p->codec = word_of(config);
      return OMX_ErrorNone;
    case OMX_IndexVendorConfigEncAacOption:
      p->aac_option = word_of(config);
      return OMX_ErrorNone;
    default:
      return omx_base_component_SetConfig(c, index, config);
  }
}

OMX_ERRORTYPE get_extension_index(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

void free_work(omx_cdkaenc_component_Private* p) {
  // Goes through the addresses of the fields so that each one can be set to null after its free.
  // The list includes header, which the constructor does not allocate; a new work buffer has to be
  // added here too.
  for (uint8_t** b : {&p->carry, &p->frame, &p->encoded, &p->gathered, &p->header}) {
    SOC_free(*b);
    *b = nullptr;
  }
}

OMX_ERRORTYPE destructor(OMX_COMPONENTTYPE* c) {
  omx_cdkaenc_component_Private* p = enc_of(c);
  // Closed before the work buffers are freed, so the encoder is finished with them by then. The
  // base destructor comes last because the steps before it still need p.
  omx_cdkaenc_close(p);
  free_work(p);
  omx_base_component_ports_destroy(p);
  return omx_base_filter_Destructor(c);
}

}  // namespace

OMX_ERRORTYPE omx_cdkaenc_component_Constructor(OMX_COMPONENTTYPE* c, const char* name) {
  // Null is tested first, as strcmp must not be given a null pointer. Other names are refused
  // before anything is allocated.
  if (!name || (std::strcmp(name, conName) != 0 && std::strcmp(name, conNameNoKit) != 0))
    return OMX_ErrorInvalidComponentName;
  OMX_ERRORTYPE err;
  // The destructor is handed over at creation, so it is already known if a later step of this
  // function fails. The error value is used only when no record comes back.
  auto* p = omx_base_filter_two_port_create<omx_cdkaenc_component_Private>(
      c, name, OMX_PORTDOMAIN_AUDIO, base_audio_port_Constructor, destructor, &err);
  if (p == nullptr) return err;
  for (OMX_U32 i = 0; i < 2; ++i) p->ports[i]->portDef.nBufferSize = conBufferSize;
  p->carry = static_cast<uint8_t*>(SOC_malloc(CDKAENC_WORK_SIZE));
  p->frame = static_cast<uint8_t*>(SOC_malloc(CDKAENC_WORK_SIZE));
  p->encoded = static_cast<uint8_t*>(SOC_malloc(CDKAENC_WORK_SIZE));
  p->gathered = static_cast<uint8_t*>(SOC_malloc(CDKAENC_WORK_SIZE));
  // One test covers all four allocations. Those that succeeded stay in the record, where the
  // destructor's free_work finds them, so nothing is freed here.
  if (!p->carry || !p->frame || !p->encoded || !p->gathered) return OMX_ErrorInsufficientResources;
  p->BufferMgmtCallback = omx_cdkaenc_encode;
  p->DrainCallback = omx_cdkaenc_drain;
  c->GetParameter = get_parameter;
  c->SetParameter = set_parameter;
  c->GetConfig = get_config;
  c->SetConfig = set_config;
  c->GetExtensionIndex = get_extension_index;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE omx_cdkaenc_component_Init(OMX_COMPONENTTYPE* c) { return omx_cdkaenc_component_Constructor(c, conName); }
