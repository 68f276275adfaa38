// The recording API of the window: thin calls into the recording engine.
#pragma once

#include <cstdint>

// player_record_get_state.
enum : int { PLAYER_RECORD_RECORDING = 1, PLAYER_RECORD_PAUSED = 2, PLAYER_RECORD_STOPPED = 3 };
// player_record_set_input.
enum : int { PLAYER_RECORD_LINE_IN = 1, PLAYER_RECORD_MIC = 2 };

int player_record_init();
void player_record_deinit();
int player_record_start();
int player_record_stop();
int player_record_pause();
int player_record_resume();
int player_record_get_state();
uint32_t player_record_get_current_time();  // seconds recorded, asked of the encoder
uint32_t player_record_get_remain_time();   // seconds left
uint32_t player_record_update_remain_time();
uint64_t player_record_get_remain_size();   // free kB of the user partition
void player_record_set_codec(int codec);
void player_record_set_bitrate(int index);
void player_record_set_channel(int channels);
void player_record_set_frequency(int frequency);
int player_record_set_filepath(const char* path);  // -1 for 1024 bytes or more
void player_record_set_input(int input);
