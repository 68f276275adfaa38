// The whole OpenMAX IL 1.1 vocabulary of the framework, and the system's vendor records.
#pragma once

#include "omx/omx_il_audio.h"
#include "omx/omx_il_component.h"
#include "omx/omx_il_core.h"
#include "omx/omx_il_image.h"
#include "omx/omx_il_index.h"
#include "omx/omx_il_other.h"
#include "omx/omx_il_types.h"
#include "omx/omx_il_video.h"
#include "omx/omx_vendor.h"
