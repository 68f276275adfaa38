// The picture console's render pipeline: the view's cut of the decoded YUV 4:2:0 picture
// scaled into the first buffer, turned by the 2D engine when a rotation is set, converted to
// RGB565, the buffer that holds it marked valid.
#pragma once

#include <cstdint>

// The mode frame (with the decoded picture scaled into the backup buffer first when the frame
// mode asks for it) and the size computation: 1 when the view changed or was centred, 0 when a
// pan left it at the edge.
int soc_image_app_effect_set_calc_value(int32_t keep);
struct soc_image_block;
// The scaler step alone: the view's cut of src into dst at the output frame: 1, or 0 when a
// frame does not fit its buffer or the scaler failed.
int soc_image_app_effect_m2m_scaler(const soc_image_block& src, const soc_image_block& dst);
// The scaler, rotation and colour steps: 1, or 0 when a buffer is missing or a step failed
// (nothing valid then).
int soc_image_app_effect_do();
