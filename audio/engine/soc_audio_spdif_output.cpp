// The engine's S/PDIF output: the thread started at every open and stopped after the graph is
// freed (so the decoder's events, the FIFO's only producer, have ended), and each frame of the
// decoder's event 7 copied into the FIFO. A full FIFO drops the frame.
#include "components/omx_cdkadec_component.h"
#include "soc_audio_omx_socdec.h"
#include "spdif_fifo.h"
#include "spdif_thread.h"

namespace {

void spdif_output_init() { spdif_thread_init(); }

void spdif_output_frame(const void* data) {
  const auto* f = static_cast<const SpdifFrameInfo*>(data);
  if (!SPDIF_FIFO_GetOneFifo(f->length, f->channels, f->sample_rate, f->kind, f->one, f->codec, f->bits_per_sample))
    return;
  SPDIF_FIFO_WriteFifo(f->data, f->length);
  SPDIF_FIFO_Push();
  spdif_thread_sema_up();
}

}  // namespace

soc_audio_spdif_ops g_soc_audio_spdif_ops = {spdif_output_init, spdif_thread_stop_request, spdif_output_frame};
