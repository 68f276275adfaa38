/*
 * Prints the console's menu, error texts and information blocks, and saves screen captures to
 * files. Callers fill a track or list record; the public functions print a heading, hand the
 * record to shared helpers for names, times and repeat mode, then print the closing line and,
 * where the block has one, the menu. Two values outlive a call: the replacement menu and the
 * capture counter. Only the counter is atomic, so the menu has to be set before other threads
 * print.
 */
#include "soc_cui_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>

namespace {

// Printed with puts, which adds the final newline; the leading one ends a line left open by the
// text before it.
constexpr const char* conClosing = "\n#############################################";

struct ErrorText {
  uint32_t code;
  const char* text;
};

// Searched from the top by exact code, so the order of rows is free and the first match wins. Gaps
// in the numbering are codes without a text, and two codes may share one.
constexpr ErrorText conErrorTexts[] = {
    {0x10000000, "This State don't execute your command"},
    {0x10000001, "This is wrong file name"},
    {0x10000002, "This is wrong folder name"},
    {0x10000003, "Play Mode isn't repeat and  this is last file "},
    {0x10000004, "We don't support this file format "},
    {0x10000005, "We don't support this audio  format "},
    {0x10000006, "We don't support this video  format "},
    {0x10000007, "There are not content files "},
    {0x1000000a, "Start Time Setting Error "},
    {0x1000000b, "There are not Start Time "},
    {0x1000000c, "There is wrong cmd option"},
    {0x1000000d, "Fail Process operation"},
    {0x1000000e, "The Seek Time is out of Track total Time"},
    {0x10000010, "Image Player -ERROR_ZOOM_LIMIT!"},
    {0x10000011, "Image Player -ERROR_PAN_LIMIT!"},
    {0x9000001D, "Audio Codec Open Failed!!"},
    {0x9000001E, "Audio Decoding Failed!!"},
    {0x90001000, "SOC_CMD_ERROR_UNSUPPORTED_FORMAT"},
    {0x90001001, "SOC_CMD_ERROR_UNSUPPORTED_COMBINATION"},
    {0x90001002, "SOC_CMD_ERROR_UNSUPPORTED_VIDEO"},
    {0x90001003, "SOC_CMD_ERROR_UNSUPPORTED_VIDEO_SIZE"},
    {0x90001004, "SOC_CMD_ERROR_UNSUPPORTED_AUDIO"},
    {0x90001005, "SOC_CMD_ERROR_NO_VIDEO_STREAM"},
    {0x90001006, "SOC_CMD_ERROR_NO_AUDIO_STREAM"},
    {0x90001007, "SOC_CMD_ERROR_DEMUXER_INIT_ERROR"},
    {0x90001008, "SOC_CMD_ERROR_DEMUXER_GETINFO_ERROR"},
    {0x90001009, "SOC_CMD_ERROR_DEMUXER_DEINIT_ERROR"},
    {0x9000100B, "SOC_CMD_ERROR_VPU_INIT_ERROR"},
    {0x9000100C, "SOC_CMD_ERROR_VPU_INIT_ERROR"},
    {0x9000100F, "SOC_CMD_ERROR_M2M_SCALER_ERROR"},
    {0x90001010, "SOC_CMD_ERROR_G2D_ERROR"},
};

// Text only: a row added here documents a command but does not make the console accept it. Each
// entry becomes one line through puts, so percent signs would need no escaping.
constexpr const char* conMenu[] = {
    "\n#############  Video Player Command #############",
    "#Play New file------>: play or play -f[file_Path/file_name] or play -i[Index(Playlist)]   ",
    "#Previous track ----> : prev ",
    "#next track--------> :next ",
    "#stop this track       : stop",
    "#pause this track    : pause",
    "#resume this track  : resume",
    "#rew to time           : rew ",
    "#ff to time               : ff ",
    "#seek               \t  : seek -t[time(ms)]",
    "#AB Repeat \t\t  : ab  -m[0: start],[1 : end],[2 : clear]",
    "#PlayList                 : list -p[file_Path] -a[file_Path/file_name] -d[file_Path/file_name] ",
    "#Change Play Mode: mode  -m[0 : no repeat],[1 : one track],[2 : total repeat],[3 : random]",
    "#Volume \t:      vol -l[Level] : Level 0 ~ 127",
    "#mute onoff :     mute on, mute off",
    "#track info\t          : info",
    "#change screen mode   : scr",
    "#scan\t\t\t\t   : scan -s[..-8,-4,-2, 2,4,8..]",
    "#step  \t\t\t\t   : step",
    "#slow \t\t\t          : slow -s [2, 4, 8]",
    "#set play speed        : speed -s[-16,-8,-4,0.1~2,4,8,16]",
    "#speaker set \t\t   : spkset -o[0: stereo 1: multi channel ",
    "#dynamic range set \t   : dynrng -d[0: off or 1~8: select range",
    "#captuer screen test : scap ",
    "#set destination res.\t   : destres -x[startX] -y[startY] -w[width] -h[heigth], destres -x0 -y0 -w1920 -h1080",
    "#exit \t\t          : exit",
    "#core clock set \t\t   : cclk -c[index]",
    "#memory clock set \t   : mclk -c[index]",
    "#fgio clock set \t   : fgio -c[index]",
    "#fvbus clock set \t   : fvbus -c[index]",
    "#fcodec clock set \t   : fcodec -c[index]",
    "#fddi clock set \t   : fddi -c[index]",
    "#fsmu clock set \t   : fsmu -c[index]",
    "#fgrp clock set \t   : fgrp -c[index]",
    "hdmi audiopath set \t\t   : hapath -p[0: off 1: hdmi pcm output 2: hmdi bitstream output",
    "#audio language set \t   : lang -l[0: L+R  1: L+L \t\t2: R+R] ",
    "#Show stream information\t:sst -f[filepath]",
    "#Select stream\t\t:selst -s[stream_id] ",
    "#Change stream\t\t:chst -s[stream_id] ",
    "#aging test             : aging -f[file_Path]",
    "#Display Menu        : help",
    "\n#############################################",
};

// Indexed by the repeat mode, so the order must follow the values 0 to 3 listed for repeat_mode.
constexpr const char* conRepeatNames[] = {"NO_REPEAT", "ONETRACK_REPEAT", "TOTAL_REPEAT", "RANDOM_TRACK"};

// Counts capture attempts in this process, failed ones included; it restarts at 0 with the
// program.
std::atomic<int> g_capture_count{0};

int hours(int32_t ms) { return ms / 3600000; }
// Minutes of the whole duration, not of the current hour. For 3725000 ms hours gives 1, this gives
// 62 and seconds gives 5.
int whole_minutes(int32_t ms) { return ms / 60000; }
int seconds(int32_t ms) { return (ms % 60000) / 1000; }

// A null name prints as an empty string, since passing null to %s is undefined.
void print_index_name(const SOC_CUI_Track& track) {
  printf("#Track Index=%d\n", track.index);
  printf("#Track Name=%s\n", track.name ? track.name : "");
}

// The play and seek blocks; the play block shows minutes modulo 60.
void print_times(const SOC_CUI_Track& track, bool modulo_minutes) {
  // The flag picks between the two minute styles: 3725000 ms shows as 1:2:5 with modulo and as
  // 1:62:5 without it.
  auto minutes = [&](int32_t ms) { return modulo_minutes ? whole_minutes(ms) % 60 : whole_minutes(ms); };
  printf("# Track Total Time[h:m:s](ms) =[%d:%d:%d](%dms) \n", hours(track.total_ms), minutes(track.total_ms),
         seconds(track.total_ms), track.total_ms);
  printf("# Track Current Time[h:m:s](ms) =[%d:%d:%d](%dms) \n", hours(track.current_ms), minutes(track.current_ms),
         seconds(track.current_ms), track.current_ms);
}

// Kept apart from the public play call so that the general information block can add it without
// printing the menu twice.
void print_play_block(const SOC_CUI_Track& track) {
  printf("\n#############  Play Information ####################  ");
  print_index_name(track);
  print_times(track, true);
  puts(conClosing);
}

// Shared by pause, resume and stop. time_line is used as a printf format and must hold exactly one
// %d, which receives the current time in milliseconds.
void print_moment_block(const char* heading, const char* time_line, const SOC_CUI_Track& track) {
  printf("%s", heading);
  print_index_name(track);
  printf(time_line, track.current_ms);
  puts(conClosing);
  SOC_CUI_Memu_Display();
}

// A mode outside the name table prints no line at all, which also keeps the array index in range.
void print_repeat_mode(int32_t mode) {
  if (mode >= 0 && mode < static_cast<int32_t>(std::size(conRepeatNames)))
    printf("#Current Play Mode =%d : %s  \n", mode, conRepeatNames[mode]);
}

}  // namespace

namespace {
// Null selects the built-in video menu.
void (*g_menu)() = nullptr;
}  // namespace

void SOC_CUI_Display_Set_Menu(void (*menu)()) { g_menu = menu; }

void SOC_CUI_Memu_Display() {
  // The replacement takes over completely: none of the built-in rows are printed after it.
  if (g_menu) return g_menu();
  for (const char* line : conMenu) puts(line);
}

// Returns a pointer to a string literal, so the caller must not free it and may keep it.
const char* SOC_CUI_Error_Text(uint32_t code) {
  for (const ErrorText& row : conErrorTexts)
    if (row.code == code) return row.text;
  return nullptr;
}

void SOC_CUI_Display_Error_Message(uint32_t code) {
  // A code without a text is passed over silently, so callers can hand in a code without checking
  // it first.
  if (const char* text = SOC_CUI_Error_Text(code)) printf("\nSOC Error Message : %s\n", text);
}

void SOC_CUI_Display_Check_Command() {
  puts("\n############# check command plz ####################");
  SOC_CUI_Memu_Display();
}

void SOC_CUI_Display_Invalid_Command() {
  puts("invalid cmd!!");
  SOC_CUI_Memu_Display();
}

// Minutes wrap at 60 here, unlike in the seek block.
void SOC_CUI_Display_Play_Info(const SOC_CUI_Track& track) {
  print_play_block(track);
  SOC_CUI_Memu_Display();
}

void SOC_CUI_Display_Seek_Info(const SOC_CUI_Track& track) {
  printf("\n#############  Seek  Information ####################  ");
  print_index_name(track);
  print_times(track, false);
  puts(conClosing);
  SOC_CUI_Memu_Display();
}

void SOC_CUI_Display_Pause_Info(const SOC_CUI_Track& track) {
  print_moment_block("\n#############  Pause Information ####################  ", "# Track Pause  Time  =%d(ms)\n", track);
}

void SOC_CUI_Display_Resume_Info(const SOC_CUI_Track& track) {
  print_moment_block("\n#############  Resume Information ####################  ", "# Track Resume  Time  =%d(ms)\n",
                     track);
}

void SOC_CUI_Display_Stop_Info(const SOC_CUI_Track& track) {
  print_moment_block("\n#############  Stop Information ####################  ", "# Track Stop  Time  =%d(ms)\n", track);
}

// Both times use whole minutes, as the seek block does: an end of 3725000 ms reads 1:62:5.
void SOC_CUI_Display_AB_Repeat_Info(int32_t mode, int32_t start_ms, int32_t end_ms) {
  printf("\n#############  AB Repeat  Information ####################  ");
  // Mode 0 means cleared; every other value is shown as working. The start and end times are
  // printed in both cases.
  printf(mode == 0 ? "#Current AB Mode:  Cleared  " : "#Current AB Mode:  Working  ");
  printf("#Current AB Mode: Start Time[h:m:s](ms) =[%d:%d:%d](%dms)  \n", hours(start_ms), whole_minutes(start_ms),
         seconds(start_ms), start_ms);
  printf("#Current AB Mode: End  Time[h:m:s](ms) =[%d:%d:%d](%dms)  \n", hours(end_ms), whole_minutes(end_ms),
         seconds(end_ms), end_ms);
  puts(conClosing);
  SOC_CUI_Memu_Display();
}

// Unlike the image and video blocks, this one prints the count, index and name even for an empty
// list; null strings print as nothing.
void SOC_CUI_Display_Playlist_Info(const SOC_CUI_List_Info& list) {
  printf("\n#############  Playlist  Information ####################  ");
  printf("#Current Play Folder  =%s :  \n", list.folder ? list.folder : "");
  printf("#Toal Track Number =%d\n", list.count);
  printf("#Current Track Index=%d\n", list.index);
  printf("#Current Track Name=%s\n", list.name ? list.name : "");
  print_repeat_mode(list.repeat_mode);
  puts(conClosing);
  SOC_CUI_Memu_Display();
}

namespace {
void print_tracks(const SOC_CUI_List_Info& list) {
  // An empty or negative count prints only the no-contents text, so index and name need no
  // meaningful value then.
  if (list.count <= 0) {
    printf("#No Contents");
  } else {
    printf("#Toal Track Number =%d\n", list.count);
    printf("#Current Track Index=%d\n", list.index);
    printf("#Current Track Name=%s\n", list.name ? list.name : "");
  }
}
}  // namespace

// Ends at the closing line without a menu, so a caller that wants one prints it separately.
void SOC_CUI_Display_Image_Info(const SOC_CUI_List_Info& list) {
  printf("\n############# Image Decoding  Information ####################  ");
  print_tracks(list);
  print_repeat_mode(list.repeat_mode);
  puts(conClosing);
}

void SOC_CUI_Display_Info(const SOC_CUI_List_Info& list, int32_t volume, bool playing, const SOC_CUI_Track& track) {
  printf("\n############# Video Decoding  Information ####################  ");
  print_tracks(list);
  printf("#Current Voluem Level =%d\n", volume);
  print_repeat_mode(list.repeat_mode);
  puts(conClosing);
  // The track is read only while playing, so its fields do not matter otherwise. The menu comes
  // last, after whichever blocks were printed.
  if (playing) print_play_block(track);
  SOC_CUI_Memu_Display();
}

// A single line with no heading, closing line or menu, with minutes modulo 60: 3725000 ms prints
// as [1:2:5] (3725000ms).
void SOC_CUI_Display_Current_Time(int64_t ms) {
  const int32_t t = static_cast<int32_t>(ms);
  printf("# Current Time[h:m:s](ms) =[%d:%d:%d] (%ldms)\n", hours(t), whole_minutes(t) % 60, seconds(t),
         static_cast<long>(ms));
}

void SOC_CUI_Display_Thumbnail_Info(int32_t index, const char* name) {
  printf("\n#############  Thumb Nail   Information ####################  ");
  printf("#Thumbnail Index=%d\n", index);
  printf("#Thumbnail Name=%s\n", name ? name : "");
  puts(conClosing);
}

// Writes the bytes as they are, with no header, so the reader of the file has to know the
// picture's size. The data is only read and stays the caller's.
int SOC_CUI_Caputer_Screen_Done(const void* data, size_t length) {
  char name[64];
  // fetch_add returns the value before the increment, so the first file is number 0 and
  // simultaneous captures get different names. The longest possible name is about 30 characters,
  // well inside the buffer.
  snprintf(name, sizeof name, "./scap_rgb565_#%d.raw", g_capture_count.fetch_add(1));
  printf("\n#############  PSOC_CUI_Caputer_Screen_Done ####################  ");
  // Numbering restarts with each run, so O_TRUNC replaces a file of the same name left by an
  // earlier one.
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  size_t done = 0;
  // write may accept only part of the data. With 1000 bytes and a first result of 600, the next
  // round starts at offset 600 and asks for 400.
  while (fd >= 0 && done < length) {
    const ssize_t n = write(fd, static_cast<const char*>(data) + done, length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (fd >= 0) close(fd);
  // A capture cut short is reported as -1, but the partial file stays on disk and its number is
  // used up.
  if (done != length) return -1;
  printf("\n#############  Saved in %s ####################  \n", name);
  puts(conClosing);
  return 0;
}
