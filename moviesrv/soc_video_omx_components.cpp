// The server's component table: the names the engine looks its components up by.
#include "components/omx_alsasink_component.h"
#include "components/omx_cdkadec_component.h"
#include "components/omx_cdkdmx_component.h"
#include "components/omx_cdkvdec_component.h"
#include "components/omx_clocksrc_component.h"
#include "omx_fbdev_sink_component.h"
#include "components/omx_volume_component.h"
#include "soc_video_omx.h"

// Pairs each component name with the function that initialises it. The array is declared elsewhere
// without a size, so the last row, with -1, an empty name and a null function, marks its end; new
// rows belong before it.
const ComponentListEntry ComponentList[] = {
    {0, "OMX.soc.demuxer.cdk", omx_cdkdmx_component_Init},
    {1, "OMX.soc.video_decoder.cdk", omx_cdkvdec_component_Init},
    {2, "OMX.soc.audio_decoder.cdk", omx_cdkadec_component_Init},
    {3, "OMX.soc.volume.component", omx_volume_component_Init},
    {4, "OMX.soc.fbdev.fbdev_sink", omx_fbdev_sink_component_Init},
    {5, "OMX.soc.alsa.alsasink", omx_alsasink_component_Init},
    {6, "OMX.soc.clocksrc", omx_clocksrc_component_Init},
    {-1, "", nullptr},
};
