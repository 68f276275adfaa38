// Container detection by leading bytes and extension; codec numbers from FourCCs and tags.
#include "cdk/cdk_detect.h"

#include <cstdio>
#include <cstring>

#include "cdk/cdk_core.h"
#include "cdk/cdmx_types.h"
#include "soc_log.h"

namespace {

// Works out which container a file uses and turns codec tags into the kit's codec numbers. For a
// file, the leading bytes are tested first, and the extension decides only when no signature is
// recognised. Codec lookups scan constant tables and take the first matching row; each lookup
// comes in a silent form and in one that logs the result. File access goes through the service
// hooks, so a service table must be registered before a container can be detected.
bool same4(const uint8_t* p, const char* s) { return std::memcmp(p, s, 4) == 0; }

// All 16 bytes must match for ASF. The first one, 0x30, is what makes container_by_magic read four
// more bytes.
constexpr uint8_t conAsfGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

struct ext_rule_t {
  const char* prefix;
  int container;
};
// Prefixes are upper case because the extension is upper-cased before comparing. Only the start
// has to match, so "3gpp" counts as 3GP. No prefix here begins another one, so the order of the
// rows does not matter.
constexpr ext_rule_t conExtRules[] = {
    {"MP4", CONTAINER_TYPE_MP4}, {"MOV", CONTAINER_TYPE_MP4},  {"3GP", CONTAINER_TYPE_MP4},
    {"MPG", CONTAINER_TYPE_MPG}, {"VOB", CONTAINER_TYPE_MPG},  {"MPEG", CONTAINER_TYPE_MPG},
    {"DAT", CONTAINER_TYPE_MPG}, {"MKV", CONTAINER_TYPE_MKV},  {"AVI", CONTAINER_TYPE_AVI},
    {"TS", CONTAINER_TYPE_TS},   {"TP", CONTAINER_TYPE_TS},    {"TRP", CONTAINER_TYPE_TS},
    {"M2TS", CONTAINER_TYPE_TS}, {"FLV", CONTAINER_TYPE_FLV},
};

// The longest prefix has four characters, so cutting an extension to eight cannot change which
// rule matches.
constexpr size_t EXT_KEEP = 8;

int container_by_name(const char* path) {
  char ext[EXT_KEEP + 1];
  get_ext_name(path, ext, sizeof ext);
  // The cast keeps bytes above 0x7F from becoming negative arguments.
  for (char* c = ext; *c; ++c) *c = static_cast<char>(cdk_toupper(static_cast<unsigned char>(*c)));
  for (const ext_rule_t& r : conExtRules)
    if (!cdk_strncmp(ext, r.prefix, cdk_strlen(r.prefix))) return r.container;
  // A missing or unlisted extension is taken as plain audio, not as an error.
  return CONTAINER_TYPE_AUDIO;
}

// Expects the file at its start. Content beats the name: a RIFF file with the "AVI " form is AVI
// even if it is called x.mp4.
int container_by_magic(FILE* f, const char* path) {
  uint8_t head[16] = {};
  cdk_fread(head, 12, 1, f);  // a short file leaves the rest 0
  // An MP4 file starts with a four-byte box size, so its type is found at offset 4.
  if (same4(head + 4, "ftyp")) return CONTAINER_TYPE_MP4;
  if (same4(head, "RIFF")) {
    if (same4(head + 8, "AVI ") || same4(head + 8, "AVIX")) return CONTAINER_TYPE_AVI;
    if (same4(head + 8, "CDXA")) return CONTAINER_TYPE_MPG;
    if (same4(head + 8, "WAVE")) return CONTAINER_TYPE_AUDIO;
    // A RIFF file of another form is rejected here without trying the extension.
    return CONTAINER_TYPE_NONE;
  }
  if (same4(head, ".RMF")) return CONTAINER_TYPE_RMFF;
  if (same4(head, "OggS")) return CONTAINER_TYPE_OGG;
  if (head[0] == 0x30) {
    // Continues at offset 12 to complete the 16 bytes. A mismatch returns none, again without
    // looking at the name.
    cdk_fread(head + 12, 4, 1, f);
    return std::memcmp(head, conAsfGuid, 16) == 0 ? CONTAINER_TYPE_ASF : CONTAINER_TYPE_NONE;
  }
  if (head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3) return CONTAINER_TYPE_MKV;
  return container_by_name(path);
}

// Unused places in fourccs are null and end the scan. The MPEG-4 row fills all 22, so one more
// code there needs a larger array.
struct video_codec_row_t {
  const char* fourccs[22];
  const char* name;
  int number;
};
// Matching is exact, so each accepted spelling is listed, "XviD" beside "XVID" and "xvid". WMV1
// and WMV2 share one number and differ only in the logged name.
constexpr video_codec_row_t conVideoCodecs[] = {
    {{"AVC1", "avc1", "H264", "h264", "X264", "x264", "DAVC", "davc", "VSSH", "vssh"}, "H.264", STD_H264},
    {{"VC1 ", "vc1 ", "WVC1", "wvc1", "WMV3", "wmv3", "WMVA", "wmva"}, "VC-1", STD_VC1},
    {{"mpg1", "MPG2", "mpg2", "MPEG", "mpeg", "MP2V", "mp2v"}, "MPEG-1/2", STD_MPEG2},
    {{"DX50", "dx50", "3IV2", "3iv2", "FMD4", "fmd4", "FMP4", "fmp4", "RMP4", "rmp4", "XVID",
      "XviD", "xvid", "DIVX", "divx", "DIVF", "divf", "SEDG", "MP4V", "mp4v", "FVFW", "fvfw"},
     "MPEG-4",
     STD_MPEG4},
    {{"H263", "h263", "S263", "s263"}, "H.263", STD_H263},
    {{"MP43", "mp43", "DIV3", "div3", "DIV4", "div4"}, "DIV-3", STD_DIV3},
    {{"RV30", "rv30", "RV40", "rv40", "TROM"}, "RV", STD_RV},
    {{"WMV1", "wmv1"}, "WMV7", STD_WMV78},
    {{"WMV2", "wmv2"}, "WMV8", STD_WMV78},
    {{"FLV1", "flv1"}, "Sorenson's H.263", STD_SORENSON263},
};

const video_codec_row_t* find_video(uint32_t fourcc) {
  for (const video_codec_row_t& row : conVideoCodecs)
    for (const char* f : row.fourccs) {
      if (!f) break;
      if (cdk_fourcc(f) == fourcc) return &row;
    }
  return nullptr;
}

struct audio_codec_row_t {
  uint32_t first, last;  // tag range, inclusive
  const char* name;
  int number;
};
// Several tags may share a decoder: PCM, both ADPCM kinds, A-law and u-law all give 16. The number
// is the index into gspfADecList, so it must change along with that table. Ranges cover
// neighbouring tags: 0x6750 lies within 0x674F to 0x6751 and gives 18.
constexpr audio_codec_row_t conAudioCodecs[] = {
    {0x0001, 0x0001, "PCM", 16},
    {0x0002, 0x0002, "MSADPCM", 16},
    {0x0006, 0x0006, "A-LAW", 16},
    {0x0007, 0x0007, "U-LAW", 16},
    {0x0011, 0x0011, "IMAADPCM", 16},
    {0x000A, 0x000A, "WMA Voice", 9},
    {0x0160, 0x0160, "WMA Standard V1", 9},
    {0x0161, 0x0161, "WMA Standard V2", 9},
    {0x0162, 0x0162, "WMA Professional", 9},
    {0x0163, 0x0163, "WMA Lossless", 9},
    {0x0016, 0x0016, "BSAC", 20},
    {0xAAC1, 0xAAC1, "BSAC", 20},
    {0xCDBA, 0xCDBA, "BSAC", 20},
    {0x0050, 0x0050, "MP2", 5},
    {0x0055, 0x0055, "MP3", 1},
    {0x0057, 0x0057, "AMR", 2},
    {0x0056, 0x0056, "AMR WB or WB+", 8},
    {0x0058, 0x0058, "AMR WB or WB+", 8},
    {0x00FF, 0x00FF, "AAC", 0},
    {0x706D, 0x706D, "AAC", 0},
    {0xAAC0, 0xAAC0, "AAC", 0},
    {0x72616163, 0x72616163, "AAC", 0},  // raac
    {0x72616370, 0x72616370, "AAC", 0},  // racp
    {0x0A9E, 0x0A9E, "APE", 15},
    {0x2000, 0x2000, "AC3", 3},
    {0x2001, 0x2001, "DTS", 6},
    {0x674F, 0x6751, "VORBIS", 18},
    {0x676F, 0x6771, "VORBIS", 18},
    {0x1674F, 0x1674F, "VORBIS", 18},
    {0x2674F, 0x2674F, "VORBIS", 18},
    {0x3674F, 0x3674F, "VORBIS", 18},
    {0xCC00, 0xCC00, "QCELP", 7},
    {0xCD00, 0xCD01, "EVRC", 10},
    {0xF1AC, 0xF1AC, "FLAC", 11},
    {0x636F6F6B, 0x636F6F6B, "COOK", 12},  // cook
};

const audio_codec_row_t* find_audio(uint32_t tag) {
  for (const audio_codec_row_t& row : conAudioCodecs)
    if (tag >= row.first && tag <= row.last) return &row;
  return nullptr;
}

}  // namespace

// Copies what follows the last dot, so "a.tar.gz" gives "gz" and a path without a dot gives an
// empty string. The result is cut to fit and terminated, unless dst_size is 0, when nothing is
// written.
void get_ext_name(const char* path, char* dst, size_t dst_size) {
  if (!dst_size) return;
  const char* dot = std::strrchr(path, '.');
  const char* ext = dot ? dot + 1 : "";
  size_t n = cdk_strlen(ext);
  if (n >= dst_size) n = dst_size - 1;
  std::memcpy(dst, ext, n);
  dst[n] = 0;
}

int get_input_container_type(const char* path) {
  // An unset open hook counts as a failed open and returns -1.
  FILE* f = cdk_fopen ? cdk_fopen(path, "rb") : nullptr;
  if (!f) {
    soc_log_error("[CDK_CORE:Err%d] get_input_container_type file open failed \n", -1);
    return -1;
  }
  int type = container_by_magic(f, path);
  cdk_fclose(f);
  return type;
}

int cdk_video_codec_number(uint32_t fourcc) {
  const video_codec_row_t* row = find_video(fourcc);
  // Unknown codes give -3, without a log line.
  return row ? row->number : -3;
}

int cdk_audio_codec_number(uint32_t tag) {
  const audio_codec_row_t* row = find_audio(tag);
  // Unknown tags give -4. Callers must test for a negative result, since 0 is the valid number for
  // AAC.
  return row ? row->number : -4;
}

int get_video_codec_type(uint32_t fourcc) {
  const video_codec_row_t* row = find_video(fourcc);
  if (!row) {
    soc_log_error("[CDK_CORE:Err%d] get_video_codec_type failed FourCC(%0x)\n", -3, fourcc);
    return -3;
  }
  soc_log_debug("[CDK_CORE] Video Codec is %s\n", row->name);
  return row->number;
}

int get_audio_codec_type(uint32_t tag) {
  const audio_codec_row_t* row = find_audio(tag);
  if (!row) {
    // Logged as information rather than as an error, with the tag in decimal: 0x2002 appears as
    // 8194.
    soc_log_info("[CDK_CORE] Not supported Audio Codec Type iFourId(%d) FIXME\n", static_cast<int>(tag));
    return -4;
  }
  soc_log_debug("[CDK_CORE] Audio Codec is %s\n", row->name);
  return row->number;
}
