/*
 * Gives the console's process layer its video engine as a table of function pointers that can be
 * exchanged at run time. The default table points straight at the engine's client functions, with
 * small adapters for some entries. Callers fetch the table through an atomic pointer that is never
 * null, because setting null puts the default back.
 */
#include "soc_video_dec_engine.h"

#include <unistd.h>

#include <atomic>

#include "soc_video_omx.h"
#include "soc_video_omx_console.h"

namespace {

// The server's capture service is a stub: capture never succeeds on this device.
uint32_t capture(int, int, int, int, void*) { return soc_video_dec_get_capture_addr(); }
void tvout(int mode) { soc_video_omx_socdec_set_tvout_mode(mode, 0, 0, 0); }
int change_stream(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return soc_video_omx_socdec_change_stream(a, b, c, d); }
int select_stream(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return soc_video_omx_socdec_select_stream(a, b, c, d); }
void sleep_ms(unsigned ms) { usleep(ms * 1000u); }

// The order must follow the members of soc_video_engine. Entries such as tvout and spdif have the
// same type, so a swap would compile and call the wrong function.
constexpr soc_video_engine conEngine = {
    soc_video_omx_socdec_set_filepath,
    soc_video_omx_socdec_open,
    soc_video_omx_socdec_close,
    soc_video_omx_socdec_play,
    soc_video_omx_socdec_pause,
    soc_video_omx_socdec_seek,
    soc_video_omx_socdec_stop,
    soc_video_omx_socdec_scan,
    soc_video_omx_socdec_step,
    soc_video_omx_socdec_get_current_time,
    soc_video_omx_socdec_get_total_time,
    soc_video_omx_socdec_get_is_seekable,
    soc_video_omx_socdec_get_is_noaudio,
    soc_video_omx_socdec_get_thumbnail,
    soc_video_omx_socdec_gettotalplaytime,
    capture,
    soc_video_omx_socdec_start_measure,
    soc_video_omx_socdec_set_screen_size,
    tvout,
    soc_video_omx_socdec_set_destination_resolution,
    soc_video_omx_socdec_set_outputmode,
    soc_video_omx_socdec_set_dynamicrange,
    soc_video_omx_socdec_set_spdif,
    soc_video_omx_socdec_language_set,
    soc_video_omx_socdec_get_stream_info,
    select_stream,
    change_stream,
    sleep_ms,
};

std::atomic<const soc_video_engine*> g_engine{&conEngine};

}  // namespace

const soc_video_engine& SOC_Video_Dec_Engine() { return *g_engine.load(std::memory_order_acquire); }

// Only the pointer is stored, so the table must outlive its use. Release here pairs with acquire
// in the getter: a table filled before this call is seen complete.
void SOC_Video_Dec_Set_Engine(const soc_video_engine* engine) {
  g_engine.store(engine ? engine : &conEngine, std::memory_order_release);
}
