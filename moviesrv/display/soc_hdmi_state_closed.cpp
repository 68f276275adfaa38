// Until the HDMI interface state lands: HDMI never runs ("/dev/hdmi" closed), so every frame
// goes to the LCD or TV output size.
#include "omx_fbdev_sink_component.h"

int soc_get_hdmi_resolution(uint32_t*, uint32_t*) { return 0; }

void soc_init_hdmi_variables() {}
