// The five image decoder components: software and hardware JPEG, PNG, BMP and GIF.
#pragma once

#include <atomic>

#include "omx_imagedec.h"

OMX_IMAGEDEC_DECLARE(omx_jpegdec_component)
OMX_IMAGEDEC_DECLARE(omx_jpegdec_89hw_component)
OMX_IMAGEDEC_DECLARE(omx_pngdec_component)
OMX_IMAGEDEC_DECLARE(omx_bmpdec_component)
OMX_IMAGEDEC_DECLARE(omx_gifdec_component)

// The delay of the GIF frame decoded last, in 1/100 s.
extern std::atomic<int> g_image_gif_delay;
