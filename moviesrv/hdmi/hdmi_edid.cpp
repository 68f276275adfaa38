// The EDID reader: reads and caches the sink's EDID over E-DDC, parses block 0 and the CEA-861
// extensions, and answers whether a video or an audio record suits the sink.
//
// Every offset and length inside an extension comes from the sink, so each walk is bounded by
// the block: a descriptor offset d outside 4..127 means no data blocks, and a data block that
// would end beyond d ends the walk.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hdmi_ddc.h"
#include "soc_log.h"

namespace {

// Reads the sink's EDID once, keeps the raw blocks in memory and answers support questions from
// them. Each question calls EDIDRead, which returns at once when the cache is filled; block 0
// answers come from parsed copies, extension answers from walking the cached bytes again. The
// walkers take a callback that returns true to stop, which is how the first match ends a search.
// EDIDReset drops the cache and the parsed copies together, and both open and close call it, so
// answers never carry over from one session to the next.
constexpr int conBlock = 128;
constexpr uint8_t conSegmentPointer = 0x60;
constexpr uint8_t conEdidAddress = 0xA0;
constexpr uint8_t conHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int conEstablished = 35;
constexpr uint8_t conEstablished640x480 = 0x20;
// Four 18-byte descriptors, the last one ending at byte 125, just before the extension count.
constexpr int conDescriptors[4] = {54, 72, 90, 108};
constexpr int conExtensionCount = 126;
// A slot starting at 109 ends at byte 126, so none reaches the checksum in byte 127.
constexpr int conDescriptorEnd = 110;  // extension descriptor slots start before this byte
constexpr uint8_t conTagCea = 0x02;
constexpr uint8_t conTagBlockMap = 0xF0;

enum : int { TAG_AUDIO = 1, TAG_VIDEO = 2, TAG_VENDOR = 3, TAG_SPEAKER = 4, TAG_EXTENDED = 7 };
constexpr uint8_t conExtColorimetry = 5;

// A detailed timing descriptor's fields in its own order.
struct edid_timing {
  int32_t pixel_clock, h_active, h_blank, v_active, v_blank;
  int32_t h_sync_offset, h_sync_width, v_sync_offset, v_sync_width;
  int32_t h_image, v_image, h_border, v_border, flags;
};

struct edid_extension_data {
  uint8_t header[4];
  // A data block has a 5-bit length, so 31 bytes plus its header always fit.
  uint8_t video_block[32];
  int timing_count;
  // Slots are 18 bytes apart and start at 4 or later: 4, 22, 40, 58, 76 and 94 are the most that
  // begin before 110.
  edid_timing timings[6];
};

std::unique_ptr<uint8_t[]> g_edid;  // blocks 0..n, absent while nothing is cached
int g_edid_blocks = 0;
uint8_t g_block0[conBlock];
edid_timing g_block0_timings[4];
edid_extension_data g_extension;

edid_timing parse_timing(const uint8_t* d) {
  edid_timing t{};
  // Stored low byte first in 10 kHz units: 0x02, 0x3A gives 14850, or 148.50 MHz. A clock of 0
  // marks a slot without a timing, and the record returned is then all zero.
  t.pixel_clock = d[0] | d[1] << 8;
  if (t.pixel_clock == 0) return t;
  // The low eight bits have their own byte and the upper four share one with the blanking. With
  // d[2] = 0x80 and d[4] = 0x70 the width is 0x780 = 1920.
  t.h_active = d[2] | (d[4] & 0xF0) << 4;
  t.h_blank = d[3] | (d[4] & 0x0F) << 8;
  t.v_active = d[5] | (d[7] & 0xF0) << 4;
  t.v_blank = d[6] | (d[7] & 0x0F) << 8;
  // Byte 11 holds the top two bits of all four sync values; horizontal ones extend 8 bits,
  // vertical ones extend 4.
  t.h_sync_offset = d[8] | (d[11] & 0xC0) << 2;
  t.h_sync_width = d[9] | (d[11] & 0x30) << 4;
  t.v_sync_offset = d[10] >> 4 | (d[11] & 0x0C) << 2;
  t.v_sync_width = (d[10] & 0x0F) | (d[11] & 0x03) << 4;
  t.h_image = d[12] | (d[14] & 0xF0) << 4;
  t.v_image = d[13] | (d[14] & 0x0F) << 8;
  t.h_border = d[15];
  t.v_border = d[16];
  t.flags = d[17];
  return t;
}

const uint8_t* block(int i) { return g_edid.get() + i * conBlock; }

// Other extensions, and CEA ones before revision 3, are passed over by every support question.
bool is_timing_extension(const uint8_t* b) { return b[0] == conTagCea && b[1] >= 3; }

// The end of the data block collection of an extension, 4 when it holds none.
int data_end(const uint8_t* b) {
  // Data blocks begin at byte 4, so an end of 4 makes the walk empty.
  int d = b[2];
  return d >= 4 && d < conBlock ? d : 4;
}

// Where its descriptor slots start, conBlock when it has none.
int descriptor_start(const uint8_t* b) {
  // An offset of 4 means descriptors with no data blocks before them; conBlock keeps the slot
  // loops from starting.
  int d = b[2];
  return d >= 4 && d < conBlock ? d : conBlock;
}

// Calls fn(block bytes, length with the header) for every data block that lies within d.
template <typename Fn>
void walk_data_blocks(const uint8_t* b, Fn fn) {
  int end = data_end(b);
  for (int pos = 4; pos < end;) {
    // The low five bits count the bytes after the header, so 0x23 is a block of 4 bytes with tag
    // 1. The length is at least 1, which guarantees that the walk advances.
    int len = (b[pos] & 0x1F) + 1;
    if (pos + len > end) return;
    if (fn(b + pos, len)) return;
    pos += len;
  }
}

int tag_of(const uint8_t* data_block) { return data_block[0] >> 5; }

bool is_hdmi_vendor_block(const uint8_t* v, int len) {
  // The identifier 0x000C03 is stored low byte first. More than 5 bytes are required so that
  // callers can read the physical address in bytes 4 and 5.
  return tag_of(v) == TAG_VENDOR && len > 5 && v[1] == 0x03 && v[2] == 0x0C && v[3] == 0x00;
}

// The extension's HDMI vendor-specific block (and its length), or null.
const uint8_t* hdmi_vendor_block(const uint8_t* b, int* length) {
  const uint8_t* found = nullptr;
  walk_data_blocks(b, [&](const uint8_t* v, int len) {
    if (!is_hdmi_vendor_block(v, len)) return false;
    found = v;
    *length = len;
    return true;
  });
  return found;
}

template <typename Fn>
void for_each_timing_extension(Fn fn) {
  // Starts after block 0; with nothing cached the count is 0 and no callback runs.
  for (int i = 1; i < g_edid_blocks; ++i)
    if (is_timing_extension(block(i)) && fn(block(i))) return;
}

void print_block(const uint8_t* b) {
  for (int i = 0; i < conBlock; ++i) soc_log_info("0x%02X%c", b[i], i % 16 == 15 ? '\n' : ' ');
}

// A segment holds two blocks: block 3 is read from segment 1 at offset 128. Returns 1 only when
// the read works and the checksum is right, but the buffer may be overwritten in either case.
int ReadEDIDBlock(int k, uint8_t* buffer) {
  if (!EDDCRead(conSegmentPointer, (uint8_t)(k / 2), conEdidAddress, (uint8_t)(k % 2 * conBlock), conBlock, buffer))
    return 0;
  print_block(buffer);
  // The 128 bytes must add up to 0 modulo 256.
  uint8_t sum = 0;
  for (int i = 0; i < conBlock; ++i) sum = (uint8_t)(sum + buffer[i]);
  if (sum == 0) return 1;
  bool all_ff = true;
  // Only chooses the log message. A block full of 0xFF sums to 0x80 in the low byte, so it has
  // already failed the checksum.
  for (int i = 0; i < 64; ++i) all_ff = all_ff && buffer[i] == 0xFF;
  if (all_ff) soc_log_info("This Block is not EDID. It's Invalid..\n");
  return 0;
}

void print_timing(const char* what, const edid_timing& t) {
  if (!t.pixel_clock) return;
  soc_log_info("%s: %d.%02d MHz %dx%d (blank %d, %d) sync %d+%d, %d+%d, %dx%d mm, flags 0x%02x\n", what,
         t.pixel_clock / 100, t.pixel_clock % 100, t.h_active, t.v_active, t.h_blank, t.v_blank, t.h_sync_offset,
         t.h_sync_width, t.v_sync_offset, t.v_sync_width, t.h_image, t.v_image, t.flags);
}

void print_block0(const uint8_t* b) {
  if (memcmp(b, conHeader, sizeof conHeader) != 0) soc_log_info("EDID header mismatch\n");
  // Three 5-bit letters, high byte first, where 1 stands for A: 0x0421 prints as AAA.
  uint16_t maker = (uint16_t)(b[8] << 8 | b[9]);
  soc_log_info("Manufacturer: %c%c%c  Product: 0x%04X  Serial: %u\n", '@' + (maker >> 10 & 0x1F), '@' + (maker >> 5 & 0x1F),
         '@' + (maker & 0x1F), b[10] | b[11] << 8, (unsigned)(b[12] | b[13] << 8 | b[14] << 16 | (uint32_t)b[15] << 24));
  soc_log_info("Week %d Year %d  EDID version %d.%d\n", b[16], 1990 + b[17], b[18], b[19]);
  // Gamma is stored as a hundredfold less 100, so a byte of 120 prints as 2.20.
  soc_log_info("Input: 0x%02X (%s)  Size: %dx%d cm  Gamma: %d.%02d\n", b[20], b[20] & 0x80 ? "digital" : "analog", b[21],
         b[22], (b[23] + 100) / 100, (b[23] + 100) % 100);
  soc_log_info("Chromaticity: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", b[25], b[26], b[27], b[28], b[29], b[30],
         b[31], b[32], b[33], b[34]);
  soc_log_info("Established timings: %02X %02X %02X\n", b[35], b[36], b[37]);
  // A pair of 0x01 bytes marks an unused entry. The first byte encodes width / 8 - 31, so 0xD1 is
  // 1920 pixels.
  for (int i = 0; i < 8; ++i)
    if (b[38 + 2 * i] != 0x01 || b[39 + 2 * i] != 0x01)
      soc_log_info("Standard timing %d: %d pixels, aspect %d, %d Hz\n", i, (b[38 + 2 * i] + 31) * 8, b[39 + 2 * i] >> 6,
             (b[39 + 2 * i] & 0x3F) + 60);
}

void print_data_block(const uint8_t* v, int len) {
  switch (tag_of(v)) {
    case TAG_AUDIO:
      // Audio descriptors take three bytes each; an incomplete one at the end is ignored.
      for (int i = 1; i + 3 <= len; i += 3)
        soc_log_info("Audio: format %d, %d channels, rates 0x%02X, 0x%02X\n", v[i] >> 3 & 0x0F, (v[i] & 7) + 1, v[i + 1],
               v[i + 2]);
      break;
    case TAG_VIDEO:
      for (int i = 1; i < len; ++i) soc_log_info("Video code %d%s\n", v[i] & 0x7F, v[i] & 0x80 ? " (native)" : "");
      break;
    case TAG_VENDOR:
      if (len >= 6) soc_log_info("Vendor %02X%02X%02X, physical address %X.%X.%X.%X\n", v[3], v[2], v[1], v[4] >> 4,
                           v[4] & 15, v[5] >> 4, v[5] & 15);
      break;
    case TAG_SPEAKER:
      if (len >= 4 && v[2] == 0 && v[3] == 0) soc_log_info("Speaker allocation 0x%02X\n", v[1]);
      break;
    default: break;
  }
}

// Parses the cached EDID into the block-0 copy, its timings and the last extension's data.
void parse(bool print) {
  // Needs a filled cache, since block 0 is copied without a check.
  memcpy(g_block0, block(0), conBlock);
  if (print) print_block0(g_block0);
  for (int i = 0; i < 4; ++i) {
    g_block0_timings[i] = parse_timing(g_block0 + conDescriptors[i]);
    if (print) print_timing("Detailed timing", g_block0_timings[i]);
  }
  for (int i = 1; i < g_edid_blocks; ++i) {
    const uint8_t* b = block(i);
    edid_extension_data& x = g_extension;
    // Each extension overwrites the same record, so after the loop the header is that of the last
    // one, even if the next test skips the rest of it.
    memcpy(x.header, b, sizeof x.header);
    if (print) soc_log_info("Extension %d: tag 0x%02X revision %d offset %d flags 0x%02X\n", i, b[0], b[1], b[2], b[3]);
    if (b[0] == conTagBlockMap || b[2] == 0) continue;
    walk_data_blocks(b, [&](const uint8_t* v, int len) {
      if (tag_of(v) == TAG_VIDEO) {
        // Clearing first keeps bytes of a longer, earlier video block from remaining behind a
        // shorter one.
        memset(x.video_block, 0, sizeof x.video_block);
        memcpy(x.video_block, v, (size_t)len);
      }
      if (print) print_data_block(v, len);
      // Returning false lets the walk go on through all blocks.
      return false;
    });
    x.timing_count = 0;
    for (int slot = descriptor_start(b); slot < conDescriptorEnd; slot += 18) {
      x.timings[x.timing_count] = parse_timing(b + slot);
      if (print) print_timing("Extension timing", x.timings[x.timing_count]);
      ++x.timing_count;
    }
  }
}

bool timing_matches(const edid_timing& t, int format) {
  // The table stores totals and blanking while the EDID stores active and blanking, so active is
  // the difference: a total of 2200 with 280 blank needs h_active 1920. Every value must match
  // exactly, with no tolerance on the clock.
  const hdmi_video_timing& v = aVideoParams[format];
  return t.pixel_clock != 0 && (uint32_t)t.pixel_clock == v.pixel_clock &&
         (uint32_t)t.h_active == v.h_total - v.h_blank && (uint32_t)t.h_blank == v.h_blank &&
         (uint32_t)t.v_active == v.v_total - v.v_blank && (uint32_t)t.v_blank == v.v_blank;
}

// Tries the established 640x480 bit, then block 0 timings, then each extension's video codes and
// timings. One hit is enough, and aspect matters only for the video codes.
bool resolution_supported(int format, int aspect) {
  if (format < 0 || format >= HDMI_VIDEO_FORMAT_COUNT) return false;
  if (format == v640x480p_60Hz && (g_block0[conEstablished] & conEstablished640x480)) return true;
  for (const edid_timing& t : g_block0_timings)
    if (timing_matches(t, format)) return true;
  int code = aspect == HDMI_ASPECT_16_9 ? aVideoParams[format].code_16_9 : aVideoParams[format].code_4_3;
  bool found = false;
  for_each_timing_extension([&](const uint8_t* b) {
    walk_data_blocks(b, [&](const uint8_t* v, int len) {
      if (tag_of(v) != TAG_VIDEO) return false;
      // The top bit marks a native format and is masked off, so 0x90 matches code 16.
      for (int i = 1; i < len && !found; ++i) found = (v[i] & 0x7F) == code;
      return found;
    });
    for (int slot = descriptor_start(b); slot < conDescriptorEnd && !found; slot += 18)
      found = timing_matches(parse_timing(b + slot), format);
    return found;
  });
  return found;
}

bool color_space_supported(int color_space) {
  if (color_space == HDMI_CS_RGB) return true;
  // An unknown colour space gets bit 0, which no extension can satisfy. RGB needs no declaration
  // from the sink.
  uint8_t bit = color_space == HDMI_CS_YCBCR444 ? 0x20 : color_space == HDMI_CS_YCBCR422 ? 0x10 : 0;
  bool found = false;
  for_each_timing_extension([&](const uint8_t* b) { return found = bit && (b[3] & bit); });
  return found;
}

bool color_depth_supported(int depth, int color_space) {
  if (depth == HDMI_CD_24) return true;
  // -1 means no extension has decided yet, and it counts as unsupported at the end.
  int answer = -1;
  for_each_timing_extension([&](const uint8_t* b) {
    int len = 0;
    const uint8_t* v = hdmi_vendor_block(b, &len);
    // The flags are in byte 6, so the block must have at least 7 bytes; with a shorter one the
    // search moves to the next extension.
    if (!v || len - 1 <= 5) return false;
    uint8_t flags = v[6];
    // Deep colour in YCbCr 4:4:4 needs its own bit 0x08 besides the depth bit, 0x10 for 30 bits or
    // 0x20 for 36.
    if (color_space == HDMI_CS_YCBCR444 && !(flags & 0x08)) answer = 0;
    else answer = (depth == HDMI_CD_30 && (flags & 0x10)) || (depth == HDMI_CD_36 && (flags & 0x20));
    return true;
  });
  return answer == 1;
}

bool colorimetry_supported(int colorimetry) {
  // Values 0 to 2 are accepted without looking at the sink; 3 and 4 need a colorimetry data block.
  if (colorimetry >= 0 && colorimetry <= 2) return true;
  if (colorimetry != 3 && colorimetry != 4) return false;
  int answer = -1;
  for_each_timing_extension([&](const uint8_t* b) {
    walk_data_blocks(b, [&](const uint8_t* v, int len) {
      if (tag_of(v) != TAG_EXTENDED || len < 4 || v[1] != conExtColorimetry) return false;
      uint8_t bit = colorimetry == 3 ? 0x01 : 0x02;
      // The first colorimetry block decides, whatever it says. Besides the colorimetry bit, byte 3
      // must be nonzero.
      answer = (v[2] & bit) && v[3] != 0;
      return true;
    });
    return answer >= 0;
  });
  return answer == 1;
}

bool audio_descriptor_matches(const uint8_t* s, const HDMIAudioParameter& a) {
  // Keeps the shift below within the eight bits of the rate byte.
  if (a.sampleFreq < 0 || a.sampleFreq > 7) return false;
  // The low three bits hold the maximum channel count less one: 0x09 is LPCM with up to 2
  // channels, so a request for 6 fails.
  if (((s[0] >> 3) & 0x0F) != a.formatCode || (s[0] & 7) < a.channelNum - 1) return false;
  if (!(s[1] & (1 << a.sampleFreq))) return false;
  // The third byte is a set of sample sizes for LPCM only, so wordLength is not checked for other
  // formats.
  if (a.formatCode == 1) return a.wordLength >= 0 && a.wordLength <= 7 && (s[2] & (1 << a.wordLength));
  return true;
}

}  // namespace

int EDIDOpen() {
  EDIDReset();
  return DDCOpen();
}

int EDIDClose() {
  EDIDReset();
  return DDCClose();
}

// Pointer and block count are cleared together, since the extension loop relies on the count
// alone.
void EDIDReset() {
  g_edid.reset();
  g_edid_blocks = 0;
  memset(g_block0, 0, sizeof g_block0);
  memset(g_block0_timings, 0, sizeof g_block0_timings);
  memset(&g_extension, 0, sizeof g_extension);
}

// Reads the whole EDID or caches nothing. A later call after a failure starts again from block 0.
int EDIDRead() {
  if (g_edid) return 1;
  uint8_t first[conBlock];
  if (!ReadEDIDBlock(0, first)) return 0;
  int n = first[conExtensionCount];
  // The count byte allows up to 255 extensions, so the copy takes at most 256 * 128 = 32768 bytes;
  // a failed allocation returns 0.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[(size_t)(n + 1) * conBlock]);
  if (!copy) return 0;
  memcpy(copy.get(), first, conBlock);
  for (int k = 1; k <= n; ++k)
    if (!ReadEDIDBlock(k, copy.get() + k * conBlock)) return 0;
  // With two or more extensions, block 1 must be a block map.
  if (n > 1 && copy[conBlock] != conTagBlockMap) return 0;
  // The cache is set only once every block has passed, and before parsing, because parse reads
  // through it.
  g_edid = std::move(copy);
  g_edid_blocks = n + 1;
  parse(false);
  return 1;
}

int EDIDHDMIModeSupport(const HDMIVideoParameter* video) {
  if (!video || !EDIDRead()) return 0;
  // DVI needs nothing from the extensions, yet the EDID must still have been readable.
  if (video->mode != HDMI_MODE_HDMI) return 1;
  bool found = false;
  for_each_timing_extension([&](const uint8_t* b) {
    int len;
    return found = hdmi_vendor_block(b, &len) != nullptr;
  });
  return found ? 1 : 0;
}

int EDIDVideoModeSupport(const HDMIVideoParameter* video) {
  if (!video || !EDIDRead()) return 0;
  // All four checks must pass; colour depth is judged together with the colour space.
  return resolution_supported(video->resolution, video->pixelAspectRatio) && color_space_supported(video->colorSpace) &&
                 color_depth_supported(video->colorDepth, video->colorSpace) && colorimetry_supported(video->colorimetry)
             ? 1
             : 0;
}

int EDIDAudioModeSupport(const HDMIAudioParameter* audio) {
  if (!audio || !EDIDRead()) return 0;
  bool found = false;
  for_each_timing_extension([&](const uint8_t* b) {
    walk_data_blocks(b, [&](const uint8_t* v, int len) {
      if (tag_of(v) != TAG_AUDIO) return false;
      // A single descriptor must meet format, channels, rate and size together; matches spread
      // over several do not count.
      for (int i = 1; i + 3 <= len && !found; i += 3) found = audio_descriptor_matches(v + i, *audio);
      return found;
    });
    return found;
  });
  return found ? 1 : 0;
}

int EDIDGetCECPhysicalAddress(int* address) {
  // On this early failure the address is left as it was, whereas a sink without the HDMI block
  // sets it to 0. Bytes 0x10, 0x00 give 0x1000, that is 1.0.0.0.
  if (!address || !EDIDRead()) return 0;
  const uint8_t* found = nullptr;
  for_each_timing_extension([&](const uint8_t* b) {
    int len;
    return (found = hdmi_vendor_block(b, &len)) != nullptr;
  });
  *address = found ? (found[4] << 8 | found[5]) : 0;
  return found ? 1 : 0;
}

void EDIDInfo() {
  // Prints from the cache without reading the bus, and does nothing when no EDID is cached.
  if (g_edid) parse(true);
}

int EDIDReadBlock(int block_number, uint8_t* buffer) {
  if (g_edid) return 1;
  // Block numbers stay below 256 because the segment is sent as a byte and the EDID can count no
  // more blocks.
  return block_number >= 0 && block_number < 256 && buffer ? ReadEDIDBlock(block_number, buffer) : 0;
}

int Read_EEDIDBlock(int block_number, uint8_t* buffer) {
  // EDID_Sample has 256 bytes, two blocks, so only blocks 0 and 1 may be asked for.
  if (block_number < 0 || block_number > 1 || !buffer) return 0;
  int r = ReadEDIDBlock(block_number, buffer);
  memcpy(buffer, EDID_Sample + block_number * conBlock, conBlock);
  return r;
}
