/*
 * Command handlers pick options out of a typed line, convert the text behind them and store the
 * results in the shared tuning record. An option the line lacks leaves its words as they were, so
 * settings build up over several commands. Integers go through get and set, the gamut strengths
 * through the float and double helpers of the record. Gamut settings also need a rebuild before
 * they count, which happens at once while that filter is on and otherwise when it is turned on.
 * The state display reads the same words back.
 */
#include "soc_cui_viqe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "soc_viqe.h"
#include "soc_viqe_cui.h"
#include "soc_viqe_hw.h"

namespace {

// The position is the slot of the strength among the record's doubles, and the text is both the
// option name and the printed label. Reordering the list would therefore move typed strengths to
// other slots.
constexpr const char* conHues[VIQE_CUI_DOUBLES] = {
    "Default", "YishG", "YG", "GishY", "Y", "YishO", "O", "OPin", "Pin", "PishPin", "RishO", "R",
    "PishR",   "RP",    "RishP", "P",   "BishP", "PishB", "B", "GishB", "BG", "BishG", "G",
};

constexpr const char* conMenu[] = {
    "\n############# Video Quality Enhancer Command #############",
    "#Show VIQE state --->: show_state [all | deintl | dnts | dnsp | hpf | hiseq | gamut | viqe | dma | deblock ]",
    "#Trun (on/off) filter --->: turn [on|off] [deintl | dnts | dnsp | hpf | hiseq | gamut | huff | mon | scale]",
    "#Config deinterlacer ---> : conf_deintl -spatial:[on|off] -dm_mode:[on|off] -film_mode:[on|off]",
    "#Config denoiser (temporal/spatial) ---> : conf_dnts -s:[spatial_luma_strength(0-4):spatial_chroma_strength(0-4)] "
    "-t:[temporal_luma_strength(0-4):temporal_chroma_strength(0-4)]",
    "Config denoiser (spatial) ---> : conf_dnsp -s:[strength(0-4)]",
    "Config high pass filter ---> : conf_hpf -s:[strength(0-4)]",
    "Config histogram equalizer ---> : conf_hiseq -s:[strength(0-255)] -m:[multiframe_number]",
    "Config gamut mapper ---> : conf_gamut -a:[algorithm_number] -s:[strength](1.0-inf.) -r:[strength] -g:[strength] "
    "-b:[strength]",
    "Randomly config VIQE ---> : conf_random [on|off]",
    "Half processing mode ---> : half_mode [on|off]",
    "step by step mode --> : step [on|off]",
    "config huffman --> : conf_huff -s:[strength]",
};

// The filters "turn" switches: word and record index; the scaler is stored inverted.
struct Filter {
  const char* name;
  int word;
};
constexpr Filter conFilters[] = {
    {"deintl", CUI_DEINTL}, {"dnts", CUI_DNTS},     {"dnsp", CUI_DNSP},       {"hpf", CUI_HPF},
    {"hiseq", CUI_HISEQ},   {"gamut", CUI_GAMUT},   {"huff", CUI_HUFF},       {"mon", CUI_MONITOR},
    {"scale", CUI_SCALE_OFF}, {"deblock", CUI_DEBLOCK},
};

uint32_t* record() { return Get_Soc_Cui_VIQE(); }
// The words are unsigned but carry signed settings: -1 is stored as 0xFFFFFFFF and comes back as
// -1. Relaxed order makes each word whole by itself and promises nothing about the order in which
// two words become visible.
int32_t get(int word) {
  return static_cast<int32_t>(std::atomic_ref<uint32_t>(record()[word]).load(std::memory_order_relaxed));
}
void set(int word, int32_t value) {
  std::atomic_ref<uint32_t>(record()[word]).store(static_cast<uint32_t>(value), std::memory_order_relaxed);
}
bool has(const char* line, const char* word) { return strstr(line, word) != nullptr; }

// The text right after an option, or null when the line lacks it.
const char* after(const char* line, const char* option) {
  // The result points into the line itself and is not a copy. The first occurrence wins when an
  // option is typed twice.
  const char* hit = strstr(line, option);
  return hit ? hit + strlen(option) : nullptr;
}

// Numbers separated by ':' from text; those missing are 0.
void numbers(const char* text, int32_t* out, int count) {
  // With count 2, "2:3 -t:1" gives 2 and 3, ":7" gives 0 and 7, and "5" gives 5 and 0. An empty
  // place still counts as a place because only the ':' decides whether the loop goes on.
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    out[i] = static_cast<int32_t>(strtol(text, &end, 10));
    if (end == text) out[i] = 0;
    if (*end != ':') {
      // The rest is cleared because the caller stores all count values, and they would otherwise
      // be uninitialized.
      for (int j = i + 1; j < count; ++j) out[j] = 0;
      return;
    }
    text = end + 1;
  }
}

// Once the option is found, all count words are written, so a short list resets the later ones to
// 0 instead of keeping them. count must not exceed the 16 places of values; the histogram
// strengths use exactly that many.
void set_numbers(const char* line, const char* option, int first_word, int count) {
  const char* text = after(line, option);
  if (!text) return;
  int32_t values[16];
  numbers(text, values, count);
  for (int i = 0; i < count; ++i) set(first_word + i, values[i]);
}

void on_off(const char* line, int word) {
  if (has(line, "on")) set(word, 1);
  else if (has(line, "off")) set(word, 0);
}

// The ready word goes up only after GamutInterfaceMain has returned. In the other order the flag
// could be seen before that work was done.
void rebuild_gamut() {
  GamutInterfaceMain(record());
  cui_store(record(), CUI_GAMUT_READY, 1);
}

// names and values are paired by index, so both need at least count entries.
void show(const char* heading, const char* const* names, const int32_t* values, int count) {
  puts(heading);
  for (int i = 0; i < count; ++i) printf("%s : %d\n", names[i], values[i]);
}

void show_onoff(const char* heading, int32_t value) {
  static constexpr const char* conOnOff[] = {"onoff"};
  show(heading, conOnOff, &value, 1);
}

}  // namespace

void SOC_CUI_VIQE_ConfRandomMode(const char* line) { on_off(line, CUI_RANDOM); }
void SOC_CUI_VIQE_ConfHalfProcessing(const char* line) { on_off(line, CUI_REGION); }

// "on" and "off" switch the mode and also clear the trigger, so a step requested earlier does not
// carry over. A line with neither word is the request for one step: it raises the trigger and
// leaves the mode alone.
void SOC_CUI_VIQE_StepOn(const char* line) {
  if (has(line, "on")) {
    set(CUI_STEP, 1);
    cui_store(record(), CUI_STEP_TRIGGER, 0);
  } else if (has(line, "off")) {
    set(CUI_STEP, 0);
    cui_store(record(), CUI_STEP_TRIGGER, 0);
  } else {
    cui_store(record(), CUI_STEP_TRIGGER, 1);
  }
}

void SOC_CUI_VIQE_Turn(const char* line) {
  const int32_t flag = has(line, "on") ? 1 : 0;
  // Every name is tested, so one line can switch several filters to the same flag. For the
  // inverted scaler word a flag of 1 is stored as 1 - 1 = 0.
  for (const Filter& f : conFilters) {
    if (!has(line, f.name)) continue;
    set(f.word, f.word == CUI_SCALE_OFF ? 1 - flag : flag);
    // Settings typed while the gamut filter was off were stored without a rebuild, so turning it
    // on has to make up for that. Turning it off needs none.
    if (f.word == CUI_GAMUT && flag) rebuild_gamut();
  }
}

void SOC_CUI_VIQE_ConfDeintl(const char* line) {
  // An option followed by neither "on" nor "off" repeats the value the option before it got
  // (0 when none came before).
  int32_t last = 0;
  if (const char* v = after(line, "-spatial:")) {
    // This option is handled first and has no earlier value to repeat, so anything but "on" counts
    // as off.
    last = strncmp(v, "on", 2) == 0 ? 1 : 0;
    set(CUI_DEINTL_SECOND, last);
  }
  // The value is carried over in the order of this table, not in the order typed. For
  // "-manual_mode:x -odd_first:on" the odd_first entry sets last to 1, and manual_mode then
  // repeats that 1.
  const struct {
    const char* option;
    int word;
  } later[] = {{"-odd_first:", CUI_ODD_FIRST}, {"-manual_mode:", CUI_MANUAL}};
  for (const auto& o : later) {
    const char* v = after(line, o.option);
    if (!v) continue;
    if (strncmp(v, "on", 2) == 0) last = 1;
    else if (strncmp(v, "off", 3) == 0) last = 0;
    set(o.word, last);
  }
}

// The four keys lie side by side: spatial luma, spatial chroma, temporal luma, temporal chroma.
// "-s:2:3 -t:1:4" fills them with 2, 3, 1, 4, and either option alone leaves the other pair
// untouched.
void SOC_CUI_VIQE_ConfDnts(const char* line) {
  set_numbers(line, "-s:", CUI_DNTS_KEYS, 2);
  set_numbers(line, "-t:", CUI_DNTS_KEYS + 2, 2);
}

void SOC_CUI_VIQE_ConfDnsp(const char* line) { set_numbers(line, "-s:", CUI_DNSP_KEY, 1); }
// Two words are written, luma then chroma, so "-s:3" sets luma to 3 and chroma to 0; "-s:3:3" sets
// both.
void SOC_CUI_VIQE_ConfHpf(const char* line) { set_numbers(line, "-s:", CUI_HPF_KEYS, 2); }
void SOC_CUI_VIQE_ConfHuff(const char* line) { set_numbers(line, "-s:", CUI_HUFF_STRENGTH, 1); }

void SOC_CUI_VIQE_ConfHiseq(const char* line) {
  if (const char* v = after(line, "-s:")) {
    // One number is spread over all sixteen strengths.
    const int32_t strength = static_cast<int32_t>(strtol(v, nullptr, 10));
    for (int i = 0; i < 16; ++i) set(CUI_HISEQ_STRENGTHS + i, strength);
  }
  // Testing *v keeps v + 1 inside the string when the line ends right after the option; the + 1
  // steps over the separator. This runs after "-s:", so what it writes replaces the common
  // strength.
  if (const char* v = after(line, "-d"); v && *v) set_numbers(v + 1, "", CUI_HISEQ_STRENGTHS, 16);
  if (const char* v = after(line, "-m"); v && *v) set(CUI_HISEQ_PARAM, static_cast<int32_t>(strtol(v + 1, nullptr, 10)));
}

void SOC_CUI_VIQE_ConfGamut(const char* line) {
  uint32_t* t = record();
  if (const char* v = after(line, "-a:")) set(CUI_GAMUT_ALG, static_cast<int32_t>(strtol(v, nullptr, 10)));
  if (const char* v = after(line, "-s:")) cui_set_float(t, CUI_GAMUT_STRENGTH, strtof(v, nullptr));
  // The dash and colon around the name keep short names apart from longer ones: "-G:" is not found
  // in "-YG:", nor "-Pin:" in "-OPin:". The longest names have 7 letters, so an option takes 10
  // bytes with its terminator.
  for (int i = 0; i < VIQE_CUI_DOUBLES; ++i) {
    char option[16];
    snprintf(option, sizeof option, "-%s:", conHues[i]);
    if (const char* v = after(line, option)) cui_set_double(t, i, strtod(v, nullptr));
  }
  if (has(line, "-luv")) set(CUI_GAMUT_PLANE, 1);
  // Tested last, so "-xy" wins when a line holds both.
  if (has(line, "-xy")) set(CUI_GAMUT_PLANE, 0);
  const struct {
    const char* option;
    int word;
  } ints[] = {{"-bright:", CUI_BRIGHTNESS}, {"-cont:", CUI_CONTRAST}, {"-hue:", CUI_HUE}, {"-sat:", CUI_SATURATION}};
  for (const auto& o : ints)
    if (const char* v = after(line, o.option)) set(o.word, static_cast<int32_t>(strtol(v, nullptr, 10)));
  // One rebuild after all the writes covers the whole line. While the filter is off the values
  // just wait in the record for SOC_CUI_VIQE_Turn.
  if (get(CUI_GAMUT) == 1) rebuild_gamut();
}

void SOC_CUI_VIQE_Menu_Display() {
  for (const char* l : conMenu) puts(l);
}

// The random, half and scale states are printed for any line; the filter sections need their name
// or "all". "viqe" adds the output of ShowVIQE, which "all" alone does not.
void SOC_CUI_VIQE_ShowState(const char* line) {
  if (has(line, "viqe")) ShowVIQE();
  show_onoff("\n********** RandomMode **********", get(CUI_RANDOM));
  show_onoff("\n********** HalfProcessing **********", get(CUI_REGION));
  // Undoes the inversion: a stored 0 shows as 1 and a stored 1 as 0. Larger values also show as 0,
  // where the subtraction would give a negative number.
  show_onoff("\n********** ScaleOnOff **********", get(CUI_SCALE_OFF) > 1 ? 0 : 1 - get(CUI_SCALE_OFF));
  const bool all = has(line, "all");
  if (all || has(line, "deintl")) {
    const char* names[] = {"onoff", "spatial", "odd first", "manual mode"};
    const int32_t v[] = {get(CUI_DEINTL), get(CUI_DEINTL_SECOND), get(CUI_ODD_FIRST), get(CUI_MANUAL)};
    show("\n********** Deintl **********", names, v, 4);
  }
  if (all || has(line, "dnts")) {
    const char* names[] = {"onoff", "spatial luma strength", "spatial chroma strength", "tmp luma strength",
                           "tmp chroma strength"};
    const int32_t v[] = {get(CUI_DNTS), get(CUI_DNTS_KEYS), get(CUI_DNTS_KEYS + 1), get(CUI_DNTS_KEYS + 2),
                         get(CUI_DNTS_KEYS + 3)};
    show("\n********** Dnts **********", names, v, 5);
  }
  if (all || has(line, "dnsp")) {
    const char* names[] = {"onoff", "strength"};
    const int32_t v[] = {get(CUI_DNSP), get(CUI_DNSP_KEY)};
    show("\n********** Dnsp **********", names, v, 2);
  }
  if (all || has(line, "hpf")) {
    const char* names[] = {"onoff", "luma_strength", "chroma_strength"};
    const int32_t v[] = {get(CUI_HPF), get(CUI_HPF_KEYS), get(CUI_HPF_KEYS + 1)};
    show("\n********** Hpf **********", names, v, 3);
  }
  if (all || has(line, "hiseq")) {
    const char* names[] = {"onoff", "strength", "multi frame"};
    // Only the first of the sixteen strengths is shown. It speaks for all of them after "-s:", but
    // not when they were set one by one.
    const int32_t v[] = {get(CUI_HISEQ), get(CUI_HISEQ_STRENGTHS), get(CUI_HISEQ_PARAM)};
    show("\n********** Hiseq **********", names, v, 3);
  }
  if (all || has(line, "gamut")) {
    const char* names[] = {"onoff", "algorithm number", "luv mode"};
    const int32_t v[] = {get(CUI_GAMUT), get(CUI_GAMUT_ALG), get(CUI_GAMUT_PLANE)};
    show("\n********** Gamut **********", names, v, 3);
    printf("default strength : %lf\n", static_cast<double>(cui_float(record(), CUI_GAMUT_STRENGTH)));
    // Starts at 1, so slot 0 is not listed; the default strength printed above is the separate
    // float set by "-s:".
    for (int i = 1; i < VIQE_CUI_DOUBLES; ++i) printf("Str%s : %lf\n", conHues[i], cui_double(record(), i));
  }
}
