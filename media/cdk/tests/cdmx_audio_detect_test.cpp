// Which kit entry the plain-audio front picks, from byte fixtures (ID3v2, APE, ADIF, ADTS).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdk_test_service.h"
#include "cdk/cdmx_front.h"
#include "cdk/cdmx_front_util.h"

namespace {

// Holds a copy of the last open request, so the test can read the chosen kind and start offset
// after the front has returned.
audio_dmx_open_t g_opened;
int g_opens;
kit_file_info_t g_file;
kit_audio_info_t g_audio;
audio_dmx_info_t g_info = {&g_file, &g_audio, 0, 0, 0};
int g_handle;

// Replaces the kit entries during the test. Open (0) copies the request, counts the call and hands
// out a fixed handle and record, so cdmx_audio gets far enough to answer CDMX_GET_INFO without
// real decoding. Operation 4 clears the handle, and anything else just succeeds.
int fake_audio(int op, void** handle, void* in, void* out) {
  if (op == 0) {
    g_opened = *static_cast<audio_dmx_open_t*>(in);
    ++g_opens;
    *handle = &g_handle;
    *static_cast<audio_dmx_info_t**>(out) = &g_info;
  }
  if (op == 4) *handle = nullptr;
  return 0;
}

std::vector<uint8_t> adts_frames(size_t n) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < n; ++i) b.insert(b.end(), {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC});
  return b;
}

// The size leaves out the tag's own 10 bytes and carries 7 bits per byte: 1000 becomes 0, 0, 7,
// 0x68, and the vector is 1010 bytes long. That is why tagged.aac expects offset 1010.
std::vector<uint8_t> id3_tag(uint32_t size) {  // a sync-safe size
  std::vector<uint8_t> b = {'I', 'D', '3', 4, 0, 0, static_cast<uint8_t>((size >> 21) & 0x7F),
                            static_cast<uint8_t>((size >> 14) & 0x7F), static_cast<uint8_t>((size >> 7) & 0x7F),
                            static_cast<uint8_t>(size & 0x7F)};
  b.resize(10 + size, 0);
  return b;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The padding is spaces, which cannot be taken for a sync byte. With pad 4 after RIFF, the next
// text lands at byte 8, where a RIFF file names its form.
std::vector<uint8_t> text(const char* s, size_t pad) {
  std::vector<uint8_t> b(s, s + strlen(s));
  b.resize(b.size() + pad, 0x20);
  return b;
}

}  // namespace

TEST(CdmxAudioDetect, PicksTheKindPastAnId3Tag) {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  kit_dmx_entry_t saved[7];
  std::copy(g_cdmx_audio_kits, g_cdmx_audio_kits + 7, saved);
  // Empty slots stay empty, so a kind without a kit entry is still seen as such by the front.
  for (kit_dmx_entry_t& e : g_cdmx_audio_kits)
    if (e) e = fake_audio;

  struct row_t {
    const char* name;
    std::vector<uint8_t> bytes;
    int result, kind, offset;
    int32_t tag;
  };
  // The three headers differ only in the layer bits of the second byte: 0xFB is Layer III, 0xFD
  // Layer II and 0xFF Layer I.
  const std::vector<uint8_t> mp3 = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> mp2 = {0xFF, 0xFD, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> layer1 = {0xFF, 0xFF, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Only a leading ID3 tag moves the start offset. In late.aac the first ADTS sync is 56 bytes in,
  // yet the kit is still to start at 0. Rows with result -1 leave kind, offset and tag unchecked.
  const row_t rows[] = {
      {"tagged.aac", id3_tag(1000) + adts_frames(4), 0, KIT_AUDIO_AAC, 1010, 0xAAC0},
      {"late.aac", text("junkjunkjunkjunk", 40) + adts_frames(2), 0, KIT_AUDIO_AAC, 0, 0xAAC0},
      {"song.ape", text("MAC ", 60), 0, KIT_AUDIO_APE, 0, 0x0A9E},
      {"song.aac", text("ADIF", 60), 0, KIT_AUDIO_AAC, 0, 0xAAC0},
      {"song.flac", id3_tag(20) + text("fLaC", 40), 0, KIT_AUDIO_FLAC, 30, 0xF1AC},
      {"song.mp3", mp3, 0, KIT_AUDIO_MP3, 0, 0x0055},
      {"song.mp2", mp2, 0, KIT_AUDIO_MP2, 0, 0x0050},
      {"riffmidi.aac", text("RIFF", 4) + text("RMID", 8) + adts_frames(2), 0, KIT_AUDIO_AAC, 0, 0xAAC0},
      {"riffmidi.bin", text("RIFF", 4) + text("RMID", 40), -1, -1, 0, 0},
      {"layer1.mp1", layer1, -1, -1, 0, 0},
      {"short.mp3", {0xFF, 0xFB}, -1, -1, 0, 0},
      {"huge_tag.mp3", id3_tag(0) + std::vector<uint8_t>{}, -1, -1, 0, 0},
  };
  for (const row_t& r : rows) {
    std::vector<uint8_t> bytes = r.bytes;
    // The tag then claims 0x7F << 21, or 266338304 bytes, in a file of 10.
    if (std::string(r.name) == "huge_tag.mp3") bytes[6] = 0x7F;  // a tag size far past the file
    std::string path = cdk_test_write_file(r.name, bytes.data(), bytes.size());
    g_opens = 0;
    EXPECT_EQ(cdmx_audio(CDMX_INIT, 0, const_cast<char*>(path.c_str()), &table), r.result) << r.name;
    if (r.result == 0) {
      EXPECT_EQ(g_opened.file_kind, r.kind) << r.name;
      EXPECT_EQ(g_opened.start_offset, r.offset) << r.name;
      cdmx_info_t info = {};
      ASSERT_EQ(cdmx_audio(CDMX_GET_INFO, 0, nullptr, &info), 0);
      EXPECT_EQ(info.audio_tag, r.tag) << r.name;
      EXPECT_EQ(info.video_fourcc, 0u);
    } else {
      // A refused file must be turned down before any kit entry is opened.
      EXPECT_EQ(g_opens, 0) << r.name;
    }
    cdmx_audio(CDMX_CLOSE, 0, nullptr, nullptr);
  }
  std::copy(saved, saved + 7, g_cdmx_audio_kits);
}
