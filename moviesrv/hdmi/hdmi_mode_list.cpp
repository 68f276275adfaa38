// The HDMI modes the server offers, in order of preference.
#include "hdmi_mode_list.h"

// Row numbers have meaning elsewhere: hdmi_mode_row treats rows 0 and 1 as the 60 and 50 Hz pair,
// and VideoModeDetect falls back to row 14. The first number is the format, an index into conCea:
// 9 is 1920x1080p 60.
const HdmiVideoModeItem gHdmiVideoModeList[HDMI_VIDEO_MODE_ROWS] = {
    {9, 1, 1920, 1080, "1920x1080P 60Hz [16:9]"}, {18, 1, 1920, 1080, "1920x1080P 50Hz [16:9]"},
    {3, 1, 1920, 1080, "1920x1080I 60Hz [16:9]"}, {12, 1, 1920, 1080, "1920x1080I 50Hz [16:9]"},
    {2, 1, 1280, 720, " 1280x720P 60Hz [16:9]"},  {11, 1, 1280, 720, " 1280x720P 50Hz [16:9]"},
    {1, 1, 720, 480, "  720x480P 60Hz [16:9]"},   {1, 0, 720, 480, "  720x480P 60Hz [ 4:3]"},
    {4, 1, 720, 480, "  720x480I 60Hz [16:9]"},   {4, 0, 720, 480, "  720x480I 60Hz [ 4:3]"},
    {10, 1, 720, 576, "  720x576P 50Hz [16:9]"},  {10, 0, 720, 576, "  720x576P 50Hz [ 4:3]"},
    {13, 1, 720, 576, "  720x576I 50Hz [16:9]"},  {13, 0, 720, 576, "  720x576I 50Hz [ 4:3]"},
    {0, 0, 640, 480, "  640x480P 60Hz [ 4:3]"},
};
int gHdmiVideoModeListNum = HDMI_VIDEO_MODE_ROWS;
