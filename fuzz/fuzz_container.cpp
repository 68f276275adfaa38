// The container fronts over a file made of the input.
#include "fuzz_container.h"

#include <cstring>
#include <vector>

#include "cdk/cdk_core.h"
#include "cdk/cdk_service.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_types.h"
#include "fuzz_support.h"

namespace {

constexpr uint32_t conReadBuffer = 0x100000;  // the demuxer component's read buffer
constexpr int conFrames = 48;

// Goes round conWanted in turn with i % 4, so one front is asked for each type in the list. The
// refusals are counted in total and not in a row: a front that refuses every request gets 4 calls,
// not 48. The buffer must hold conReadBuffer bytes, because that is the size the front is told.
void read_frames(cdmx_func_t front, std::vector<uint8_t>& buffer, int count) {
  static constexpr int32_t conWanted[] = {CDMX_TYPE_VIDEO, CDMX_TYPE_AUDIO, CDMX_TYPE_ANY, CDMX_TYPE_SUBTITLE};
  int ended = 0;
  for (int i = 0; i < count && ended < 4; ++i) {
    cdmx_input_t in = {buffer.data(), conReadBuffer, conWanted[i % 4], {0, 0}};
    cdmx_output_t out{};
    if (front(CDMX_GETSTREAM, 0, &in, &out) < 0) ++ended;
  }
}

// One kit instance with the device's service table for the process, as the engine makes it.
cdk_service_table_t* kit_service() {
  // The table is static because the kit is handed its address and later calls return the same one.
  // It must stay declared before the handle, whose initializer uses it; both are made on the first
  // call only.
  static cdk_service_table_t table = cdk_device_service_table();
  static void* handle = [] {
    void* h = nullptr;
    SOC_CDK_PROC(CDK_COMMAND_CREATE, &h, nullptr);
    cdk_set_service_arg_t arg = {3, &table, 1, 1, 1, 0, 1, 1};
    SOC_CDK_PROC(CDK_COMMAND_SET_SERVICE, &h, &arg);
    return h;
  }();
  (void)handle;
  return &table;
}

}  // namespace

void fuzz_container(int container, const char* device_path, const uint8_t* data, size_t size) {
  fuzz_root_ensure();
  // Allocated once for the process, so its bytes carry over from one input to the next.
  static std::vector<uint8_t> buffer(conReadBuffer);
  if (!fuzz_put_file(device_path, data, size)) return;
  cdmx_func_t front = SOC_CDK_GetDMXFunc(container);
  // A front whose init fails is still closed, so a half-opened file is not left for the next
  // input.
  if (!front || front(CDMX_INIT, 0, const_cast<char*>(device_path), kit_service()) < 0) {
    if (front) front(CDMX_CLOSE, 0, nullptr, nullptr);
    return;
  }
  if (container == CONTAINER_TYPE_TS) {
    // The console front end's stream report walks the kit's program list.
    ts_dmx_info_t* programs = nullptr;
    if (front(CDMX_GET_TS_INFO, 0, nullptr, &programs) >= 0 && programs) ts_report_stream_info(programs);
  }
  cdmx_info_t info;
  memset(&info, 0, sizeof info);
  // Only an exact 0 leads on to selection and reading; any other result goes straight to the close
  // below.
  if (front(CDMX_GET_INFO, 0, nullptr, &info) == 0) {
    cdmx_sel_stream_t selection = {CDMX_SEL_VIDEO | CDMX_SEL_AUDIO, 0, 0, 0, 0};
    front(CDMX_SEL_STREAM, 0, &selection, &info);
    read_frames(front, buffer, conFrames);
    cdmx_seek_t seek = {0, 1};
    front(CDMX_SEEK, 0, &seek, nullptr);
    read_frames(front, buffer, 8);
    seek = {1000, 0};
    front(CDMX_SEEK, 0, &seek, nullptr);
    read_frames(front, buffer, 8);
  }
  front(CDMX_CLOSE, 0, nullptr, nullptr);
}
