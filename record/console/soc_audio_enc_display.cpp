/*
 * Prints the console's text to stdout: the command menu and the blocks for codec, input, bit rate
 * and the recording. Callers pass either plain indexes or the UI record, which is only read here,
 * and no state is kept between calls. Codec, input and bitrate blocks stop at the closing line and
 * leave the menu to the caller; record, pause, resume, stop and information blocks print the menu
 * themselves. Typed indexes count from 1, so a table is read at index - 1 after a range check.
 */
#include "soc_audio_enc_display.h"

#include <cstdio>
#include <iterator>

#include "soc_audio_enc_records.h"
#include "soc_audio_enc_ui.h"

namespace {

// The leading newline matters: block headings end in spaces without a newline, so this ends the
// heading's line even when nothing was printed after it.
constexpr const char* conClosing = "\n#############################################";
// The position plus 1 is the index the user types, so reordering or inserting an entry changes
// what a typed number means. The encoder side keeps its own rate rows for the same 1 to 13.
constexpr int conMp3Kbps[] = {16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192};
constexpr int conWmaKbps[] = {32, 48, 64, 80, 96, 128};
// Sixteen entries, matching the indexes 1 to 16 that the encoder side's AAC rate rows cover.
constexpr int conAacKbps[] = {16, 24, 32, 40, 48, 56, 64, 72, 80, 96, 128, 160, 192, 224, 256, 288};
constexpr const char* conWavFreq[] = {"8Khz", "11Khz", "22Khz", "22Khz", "32Khz", "44Khz"};
constexpr const char* conWavMenu[] = {"8Khz", "11.025Khz", "22.05Khz", "32Khz", "44.1Khz"};

constexpr const char* conMenuHead[] = {
    "\n############# Audio Encoding Command #############",
    "#recode                  : rec -f[file_Path/file_name]  or  [null] ",
    "#stop this track       : stop",
    "#pause this track    : pause",
    "#resume this track  : resume",
    "#change codec       : codec -c[1 : mp3] , [2 : pcm], [3 : adpcm], or [4 : wma] or [5 : aac]",
    "#change input        : input -i[1 : line in] or [2 : mic]",
};
constexpr const char* conMenuTail[] = {
    "#track info\t          : info",
    "#exit \t\t          : exit",
    "#Display Menu        : help",
    conClosing,
};

// N comes from the array itself, so the check follows the table when it grows. For the 13 MP3
// rates, 1 and 13 pass, while 0, 14 and negative values fail.
template <size_t N>
bool in(const int (&)[N], int32_t index) {
  return index >= 1 && index <= static_cast<int32_t>(N);
}

// Only row 1 carries the command text "bit -b"; later rows leave that column blank so that the
// choices line up below it.
void menu_rate_line(int i, const char* rate) {
  printf(i == 1 ? "#change bitrate      : bit -b   [%d: %s]\n" : "#change bitrate      :          [%d: %s]\n", i, rate);
}

template <size_t N>
void menu_kbps(const int (&table)[N]) {
  // The longest text the tables give is seven characters, such as "288kbps", so 16 bytes hold it
  // with its terminator.
  char rate[16];
  for (size_t i = 0; i < N; ++i) {
    snprintf(rate, sizeof rate, "%dkbps", table[i]);
    menu_rate_line(static_cast<int>(i + 1), rate);
  }
}

// Codecs 2 and 3 (pcm and adpcm in the menu) share the WAV name, as they share the .wav extension.
// A codec outside 1 to 5 prints no line at all.
void codec_line(int32_t codec) {
  const char* name = nullptr;
  switch (codec) {
    case 1: name = "MP3"; break;
    case 2:
    case 3: name = "WAV"; break;
    case 4: name = "WMA"; break;
    case 5: name = "AAC"; break;
    default: return;
  }
  printf("# Codec =%d : AUDIO_ENC_CODEC_%s  \n", codec, name);
}

// A mode that is neither line in nor microphone prints nothing, so the block then holds just its
// heading and closing line.
void input_line(int32_t mode) {
  if (mode == SOC_AUDIO_ENC_LINE_IN) printf("#Input Mode =%d : REC_INPUT_LINEIN  \n", mode);
  if (mode == SOC_AUDIO_ENC_MIC) printf("#Input Mode =%d : REC_INPUT_VOICE  \n", mode);
}

void bitrate_line(const char* kind, int32_t index) {
  // This initial text is what the 'D' kind prints, since its branch changes nothing.
  char name[48] = "FILE_BITRATE_WMA_128KBPS";
  // Points at the buffer, so text formatted into name shows up without another assignment; a
  // branch that wants fixed text repoints it instead.
  const char* shown = name;
  if (kind[0] == 'M') {
    // MP3 index 11 reads conMp3Kbps[10], which is 128, and gives "FILE_BITRATE_MP3_128KBPS". An
    // index outside 1 to 13 leaves the text empty, but the line with the number is still printed.
    if (in(conMp3Kbps, index)) snprintf(name, sizeof name, "FILE_BITRATE_MP3_%dKBPS", conMp3Kbps[index - 1]);
    else name[0] = '\0';
  } else if (kind[0] == 'W') {
    if (in(conWmaKbps, index)) snprintf(name, sizeof name, "FILE_BITRATE_WMA_%dKBPS", conWmaKbps[index - 1]);
    else shown = "FILE_BITRATE_WMA_128KBPS";
  } else if (kind[0] == 'A') {
    // AAC index 8 reads conAacKbps[7] and gives 72KBPS. Outside 1 to 16 the 128 kbps default is
    // named, which agrees with the encoder side falling back to index 11.
    if (in(conAacKbps, index)) snprintf(name, sizeof name, "FILE_BITRATE_AAC_%dKBPS", conAacKbps[index - 1]);
    else shown = "FILE_BITRATE_AAC_128KBPS default ";
  } else if (kind[0] == 'D') {
    // the information block's text for codecs without their own names
  } else {
    if (index >= 1 && index <= static_cast<int32_t>(std::size(conWavFreq)))
      snprintf(name, sizeof name, "FILE_FREQ_WAV_%s", conWavFreq[index - 1]);
    else shown = "FILE_BITRATE_WMA_128KBPS";
  }
  printf("#File Bitrate Mode =  %d : %s  \n", index, shown);
}

const char* rate_kind(int32_t codec) {
  switch (codec) {
    case 1: return "MP3";
    case 4: return "WMA";
    case 5: return "AAC";
    default: return "WAV";
  }
}

// Shared body of the pause, resume and stop blocks. The time is whatever the UI record last
// stored, since the answers to those commands carry no time.
void moment(const char* heading, const char* time_line, const soc_audio_enc_ui_info& ui) {
  printf("%s", heading);
  printf("#Audio Encoding  Name=%s\n", ui.name);
  // time_line is used as the format itself, so it must be a literal with exactly one %d, as the
  // three callers pass.
  printf(time_line, ui.current_ms);
  puts(conClosing);
  SOC_CUI_Audio_Enc_Memu_Display(ui.codec);
}

// Leaves out the menu because the information block also uses it, and both callers print the menu
// once afterwards.
void record_block(const soc_audio_enc_ui_info& ui) {
  printf("\n#############  Recode  Information ####################  ");
  printf("#Audio Encoding  Name=%s\n", ui.name);
  printf("#Audio Encoding  Current Time  =%d(ms)\n", ui.current_ms);
  printf("#Audio Encoding Bitrate =%d\n", ui.bitrate_index);
  printf("#Audio Encoding Frequency =%d\n", ui.sample_rate);
  puts(conClosing);
}

}  // namespace

// The codec decides which rate choices are listed, which is why the menu is printed again after a
// codec change.
void SOC_CUI_Audio_Enc_Memu_Display(int32_t codec) {
  for (const char* line : conMenuHead) puts(line);
  switch (codec) {
    case 1: menu_kbps(conMp3Kbps); break;
    case 4: menu_kbps(conWmaKbps); break;
    case 5: menu_kbps(conAacKbps); break;
    // Codecs 2 and 3, and also unknown values, list sampling frequencies instead of bit rates.
    default:
      for (size_t i = 0; i < std::size(conWavMenu); ++i) menu_rate_line(static_cast<int>(i + 1), conWavMenu[i]);
      break;
  }
  for (const char* line : conMenuTail) puts(line);
}

void SOC_CUI_Audio_Enc_Display_Codec(int32_t codec) {
  printf("\n############# Audio Encoding  Codec Information ####################  ");
  codec_line(codec);
  puts(conClosing);
}

void SOC_CUI_Audio_Enc_Display_Input(int32_t mode) {
  printf("\n############# Audio Encoding  Input Mode Information ####################  ");
  input_line(mode);
  puts(conClosing);
}

void SOC_CUI_Audio_Enc_Display_Bitrate(int32_t codec, int32_t file_bitrate) {
  printf("\n############# Audio Encoding  File Bitrate Information ####################  ");
  bitrate_line(rate_kind(codec), file_bitrate);
  puts(conClosing);
}

void SOC_CUI_Audio_Enc_Display_Record(const soc_audio_enc_ui_info& ui) {
  record_block(ui);
  SOC_CUI_Audio_Enc_Memu_Display(ui.codec);
}

void SOC_CUI_Audio_Enc_Display_Pause(const soc_audio_enc_ui_info& ui) {
  moment("\n#############  Pause Information ####################  ", "#Audio Encoding  Pause Time  =%d(ms)\n", ui);
}

void SOC_CUI_Audio_Enc_Display_Resume(const soc_audio_enc_ui_info& ui) {
  moment("\n#############  Resume Information ####################  ", "#Audio Encoding  Resume Time  =%d(ms)\n", ui);
}

void SOC_CUI_Audio_Enc_Display_Stop(const soc_audio_enc_ui_info& ui) {
  moment("\n#############  Stop Information ####################  ", "#Audio Encoding  Stop  Time  =%d(ms)\n", ui);
}

void SOC_CUI_Audio_Enc_Display_Info(const soc_audio_enc_ui_info& ui) {
  printf("\n############# Audio Encoding  Information ####################  ");
  if (ui.codec == 2) printf("# Codec =%d : AUDIO_ENC_CODEC_WAV  \n", ui.codec);
  if (ui.codec == 3) printf("# Codec =%d : AUDIO_ENC_CODEC_WMA  \n", ui.codec);
  if (ui.codec == 1) printf("# Codec =%d : AUDIO_ENC_CODEC_MP3  \n", ui.codec);
  input_line(ui.input_mode);
  bitrate_line(ui.codec == 1 ? "MP3" : ui.codec == 2 ? "WMA" : "D", ui.file_bitrate);
  puts(conClosing);
  // Name, time and rates of a recording are added only while one is running or paused.
  if (ui.state == SOC_AUDIO_ENC_RECORDING || ui.state == SOC_AUDIO_ENC_PAUSED) record_block(ui);
  SOC_CUI_Audio_Enc_Memu_Display(ui.codec);
}
