// What the video engine asks of the process that runs it, as the console answers: the end of a
// file goes to the console's process queue (its builder is console/soc_video_dec_cmd.cpp), the
// picture is the LCD's, fitted, and from the device's own storage.
#include "player_cs.h"
#include "player_cs_protocol.h"

int player_video_file_is_in_peripheral() { return 0; }
int player_video_get_output_mode() { return CS_OUTPUT_LCD; }
int player_video_get_fbsink_screen_mode() { return 2; }
void PlayerCS_HDMI_Resolution(int, int) {}
