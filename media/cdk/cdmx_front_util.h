// Helpers of the container fronts: open records from the service table, the stream
// information from the kit's records, and the shared diagnostics.
#pragma once

#include <initializer_list>

#include "cdk/cdmx_types.h"
#include "cdk/kit/cdk_kit.h"

// The kit entries the fronts call (tests put recording fakes in their place).
extern kit_dmx_entry_t g_cdmx_mkv_kit, g_cdmx_mp4_kit, g_cdmx_avi_kit, g_cdmx_flv_kit;
extern kit_dmx_entry_t g_cdmx_audio_kits[7];  // by file kind
extern kit_dmx_entry_t g_cdmx_mpg_kit, g_cdmx_ts_kit, g_cdmx_asf_kit, g_cdmx_rmff_kit, g_cdmx_ogg_kit;

// Fills an open record of the Matroska, MP4 and AVI entries.
void cdmx_open_record(kit_dmx_open_t* rec, const cdk_service_table_t* table, const char* path,
                      std::initializer_list<uint32_t> options);
// Copies the kit's file, video and audio records into the stream information.
void cdmx_fill_file(cdmx_info_t* info, const kit_file_info_t* file);
void cdmx_fill_video(cdmx_info_t* info, const kit_video_info_t* video);
void cdmx_fill_audio(cdmx_info_t* info, const kit_audio_info_t* audio);
// End code of a stream by the wanted type (1 video, 2 audio, 4 subtitle, else the file).
int cdmx_end_code(int wanted);
// Prints the end line of an end code (-3 audio, -2 video, -1 the file; others print nothing).
void cdmx_print_end(int code);
// Copies a kit frame into the front's answer.
void cdmx_output_from(cdmx_output_t* out, const kit_frame_out_t* f);

// Diagnostics: the selected streams (each may be null) and the Matroska metadata (answers
// the number of index entries, 0 without an index).
void demuxer_print_sel_info(const kit_video_info_t* video, const kit_audio_info_t* audio,
                            const kit_subtitle_info_t* subtitle, const kit_subtitle_info_t* graphics);
int print_dmx_metadata(const kit_meta_t* meta, int32_t duration_ms);
