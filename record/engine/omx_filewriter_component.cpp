/*
 * Sink component that appends incoming buffers to a file and syncs the storage after each
 * successful write. The path parameter opens the file, so it has to be set before the first
 * buffer; the format number set beside it decides how many bytes a later header block overwrites
 * at the file start. The step from Executing to Idle closes the file and sends one completion more
 * than the base component does.
 */
#include "omx_filewriter_component.h"

#include <cstdlib>

#include "omx/omx_base_component_ports.h"
#include "omx/omx_base_port_kinds.h"
#include "omx/omx_component_util.h"
#include "omx_enc_params.h"
#include "omx/omx_vendor.h"
#include "soc_log.h"
#include "sys/soc_file.h"

namespace {

constexpr const char* conName = "OMX.st.enc.filewriter";
constexpr OMX_U32 conBufferSize = 0x40000;
constexpr omx_component_ports conPorts = {0, 0};
constexpr OMX_VENDOR_EXTENSION conExtensions[] = {
    {"OMX.SOC.index.param.enc.setfilepath", OMX_IndexVendorParamEncFilePath},
    {"OMX.SOC.index.param.enc.setfileformat", OMX_IndexVendorParamEncFileFormat},
    {"OMX.SOC.index.param.enc.writeheader", OMX_IndexVendorParamEncWriteHeader},
};

constexpr auto writer_of = omx_component_private<omx_filewriter_component_Private>;

// What is written reaches the storage at once: a recording cut by a power loss keeps it.
void sync_storage() {
  if (system("sync") != 0) soc_log_info("sync failed\n");
}

void buffer_callback(OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* input) {
  omx_filewriter_component_Private* p = writer_of(c);
  // The length is read first because the next line empties the buffer, on the failing path too.
  const OMX_U32 length = input->nFilledLen;
  input->nFilledLen = 0;
  // Without a file the buffer is discarded, and the loss reported once.
  bool ok = p->file && SOC_fwrite(input->pBuffer + input->nOffset, length, 1, p->file) == 1;
  if (!ok) {
    if (!p->write_failed) omx_base_component_report(p, OMX_EventError, OMX_ErrorVendorFileOpenFailed, 0, nullptr);
    p->write_failed = true;
    return;
  }
  // Flushing comes before the sync: sync only reaches data that has already left the stdio buffer.
  SOC_fflush(p->file);
  sync_storage();
}

// A second path replaces the first, whose file is closed before the new one is opened. Mode wb
// empties an existing file, and a failed open leaves the pointer null, so the buffers that follow
// are discarded.
OMX_ERRORTYPE open_file(omx_filewriter_component_Private* p, const char* path) {
  if (p->file) SOC_fclose(p->file);
  p->file = SOC_fopen(path, "wb");
  if (!p->file) {
    soc_log_info("file open error\n");
    return OMX_ErrorVendorFileOpenFailed;
  }
  soc_log_info("file open success\n");
  sync_storage();
  return OMX_ErrorNone;
}

// Replaces the start of the file once the final header is known; for format 4 these are the 512
// bytes the encoder sent zeroed ahead of its first frame. A null block, a format without a header
// or a missing file counts as success. The block must hold at least the size for the format.
OMX_ERRORTYPE write_header(omx_filewriter_component_Private* p, const uint8_t* block) {
  uint32_t size = omx_filewriter_header_size(p->format);
  if (!block || !size || !p->file) return OMX_ErrorNone;
  bool ok = SOC_fseek(p->file, 0, SEEK_SET) == 0 && SOC_fwrite(block, size, 1, p->file) == 1;
  // Back to the end even after a failed write, so that later buffers append.
  SOC_fseek(p->file, 0, SEEK_END);
  return ok ? OMX_ErrorNone : OMX_ErrorUndefined;
}

OMX_ERRORTYPE close_file(omx_filewriter_component_Private* p) {
  if (!p->file) return OMX_ErrorNone;
  int r = SOC_fclose(p->file);
  // Cleared whatever fclose answered, since a stream may not be used again after it.
  p->file = nullptr;
  sync_storage();
  if (r != 0) {
    soc_log_info("In  %s file close error\n", __func__);
    return OMX_ErrorVendorFileCloseFailed;
  }
  return OMX_ErrorNone;
}

OMX_ERRORTYPE set_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  omx_filewriter_component_Private* p = writer_of(c);
  switch (OMX_U32(index)) {
    case OMX_IndexVendorParamEncFilePath:
      if (param == nullptr) return OMX_ErrorBadParameter;
      return open_file(p, static_cast<const char*>(param));
    case OMX_IndexVendorParamEncFileFormat:
      if (param == nullptr) return OMX_ErrorBadParameter;
      p->format = *static_cast<int32_t*>(param);
      return OMX_ErrorNone;
    case OMX_IndexVendorParamEncWriteHeader:
      // Null is let through on purpose: it means that there is no header to write.
      return write_header(p, static_cast<const uint8_t*>(param));
    default:
      return omx_enc_audio_set_parameter(c, index, param, conPorts);
  }
}

OMX_ERRORTYPE get_parameter(OMX_HANDLETYPE c, OMX_INDEXTYPE index, OMX_PTR param) {
  return omx_enc_audio_get_parameter(c, index, param, conPorts);
}

OMX_ERRORTYPE get_extension_index(OMX_HANDLETYPE, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(conExtensions, name, index);
}

// Leaving Executing closes the file and reports that with one more completion.
OMX_ERRORTYPE do_state_set(OMX_COMPONENTTYPE* c, OMX_U32 state) {
  omx_filewriter_component_Private* p = writer_of(c);
  // Read before the base call changes it; only a successful step from Executing to Idle goes on to
  // close the file.
  const OMX_STATETYPE before = p->state;
  OMX_ERRORTYPE err = omx_base_component_DoStateSet(c, state);
  if (err != OMX_ErrorNone || before != OMX_StateExecuting || state != OMX_StateIdle) return err;
  OMX_ERRORTYPE closed = close_file(p);
  if (closed != OMX_ErrorNone) omx_base_component_report(p, OMX_EventError, closed, 0, nullptr);
  // Sent after a failed close too, because to_idle waits for this second completion whenever it
  // leaves Executing.
  omx_base_component_report(p, OMX_EventCmdComplete, OMX_CommandStateSet, 0, nullptr);
  return err;
}

OMX_ERRORTYPE destructor(OMX_COMPONENTTYPE* c) {
  omx_filewriter_component_Private* p = writer_of(c);
  // Catches a file still open because the component did not go from Executing to Idle, for
  // instance when it went to Idle from Pause.
  close_file(p);
  omx_base_component_ports_destroy(p);
  return omx_base_sink_Destructor(c);
}

}  // namespace

uint32_t omx_filewriter_header_size(int32_t format) {
  switch (format) {
    case 4: return 512;
    case 2: return 44;
    case 1:
    case 3: return 90;
    default: return 0;
  }
}

OMX_ERRORTYPE omx_filewriter_component_Init(OMX_COMPONENTTYPE* c) {
  auto* p = omx_base_component_private_alloc<omx_filewriter_component_Private>(c);
  if (p == nullptr) return OMX_ErrorInsufficientResources;
  OMX_ERRORTYPE err = omx_base_sink_Constructor(c, conName);
  // Set before the error is looked at, so a component whose base constructor failed also ends in
  // this destructor.
  p->Destructor = destructor;
  if (err != OMX_ErrorNone) return err;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nStartPortNumber = 0;
  p->portTypes[OMX_PORTDOMAIN_AUDIO].nPorts = 1;
  constexpr base_port_Kind kinds[] = {{base_audio_port_Constructor, OMX_TRUE}};
  if (omx_base_component_ports_create(c, kinds, 1) != OMX_ErrorNone) return OMX_ErrorInsufficientResources;
  p->ports[0]->portDef.nBufferSize = conBufferSize;
  p->BufferMgmtCallback = buffer_callback;
  p->DoStateSet = do_state_set;
  c->SetParameter = set_parameter;
  c->GetParameter = get_parameter;
  c->GetExtensionIndex = get_extension_index;
  return OMX_ErrorNone;
}
