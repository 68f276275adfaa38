// The kit's audio decoders on generated media: every stream is demuxed here, fed through the
// dispatch as the decoder component feeds it (a holding buffer, one frame per call) and compared
// with the ffmpeg tool's own decode of the same file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "board/board.h"
#include "cdk/cdk_audio.h"
#include "cdk_audio_media.h"
#include "cdk/cdk_core.h"
#include "cdk/cdk_detect.h"
#include "cdk_test_service.h"

namespace {

// The three PCM formats share tag 1, and their sample width travels in bits_per_sample. An id
// without an entry, such as G.722, gives 0.
uint32_t tag_of(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_AAC: return 0xAAC0;
    case AV_CODEC_ID_MP3: return 0x55;
    case AV_CODEC_ID_MP2: return 0x50;
    case AV_CODEC_ID_AC3: return 0x2000;
    case AV_CODEC_ID_DTS: return 0x2001;
    case AV_CODEC_ID_FLAC: return 0xF1AC;
    case AV_CODEC_ID_VORBIS: return 0x674F;
    case AV_CODEC_ID_WMAV1: return 0x160;
    case AV_CODEC_ID_WMAV2: return 0x161;
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S24LE: return 1;
    case AV_CODEC_ID_ADPCM_MS: return 2;
    case AV_CODEC_ID_PCM_ALAW: return 6;
    case AV_CODEC_ID_PCM_MULAW: return 7;
    case AV_CODEC_ID_ADPCM_IMA_WAV: return 0x11;
    default: return 0;
  }
}

// A file that does not open also leaves ok at 0, but with no channels, bits or samples, so the
// checks in the tests still fail.
struct decoded_t {
  int ok = 0;  // 0 or the init result
  int rate = 0, channels = 0, bits = 0;
  std::vector<uint8_t> pcm;
};

// Demuxes the file and decodes its audio through the dispatch.
decoded_t decode_file(const std::string& path, int container) {
  decoded_t out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodecParameters* par = fmt->streams[si]->codecpar;
  cdmx_info_t info{};
  info.sample_rate = par->sample_rate;
  info.channels = par->ch_layout.nb_channels;
  info.bits_per_sample = par->bits_per_coded_sample;
  info.audio_tag = static_cast<int32_t>(tag_of(par->codec_id));
  // Borrowed from the demuxer, so the file must stay open until the decoder is closed.
  info.audio_extra = par->extradata;
  info.audio_extra_len = par->extradata_size;
  info.block_align = par->block_align;
  // The container's rate is in bits: 128000 becomes 16000 bytes per second.
  info.avg_bytes_per_sec = static_cast<int32_t>(par->bit_rate / 8);
  // G.722 has no tag in tag_of, so its codec number is named directly.
  const int codec = par->codec_id == AV_CODEC_ID_ADPCM_G722 ? AUDIO_G722 : cdk_audio_codec_number(info.audio_tag);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  out.ok = cdk_adec_init(core, &info, codec, container);
  if (out.ok != 0) {
    avformat_close_input(&fmt);
    return out;
  }
  std::vector<uint8_t> held;
  std::vector<int16_t> pcm(CDK_ADEC_MAX_PCM_BYTES / 2);
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == si) {
      // Packets are appended to what the last round left, as a decoder may need bytes from more
      // than one of them.
      held.insert(held.end(), pkt->data, pkt->data + pkt->size);
      for (;;) {
        // Built anew for each frame, because the insert and erase on the holding buffer can move
        // or shift its bytes.
        cdk_adec_request_t r{};
        r.data = held.data();
        r.length = static_cast<uint32_t>(held.size());
        uint32_t bytes = 0;
        int ret = cdk_adec_decode2(core, &info, &r, codec, 0, pcm.data(), &bytes, 0, 0);
        // The decoder lowers r.length to what it did not use, so the difference is what it took:
        // 1000 bytes held and 582 left means 418 are dropped. This comes before the result check
        // so that bytes skipped by a call without a frame are not offered again.
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(held.size() - r.length));
        if (ret != 0) break;
        out.rate = SOC_CDK_GetADecSampleRate();
        out.channels = SOC_CDK_GetADecChannel();
        out.bits = SOC_CDK_GetADecBitsPerSample();
        // Bytes in the frame: 1152 samples per channel, stereo, 16 bits give 1152 * 2 * 2 = 4608.
        const size_t n = static_cast<size_t>(SOC_CDK_GetADecSamplePerChannel()) * out.channels * (out.bits / 8);
        EXPECT_LE(n, CDK_ADEC_MAX_PCM_BYTES);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(pcm.data());
        out.pcm.insert(out.pcm.end(), p, p + n);
        // A short remainder waits for the next packet; after the last packet it stays undecoded,
        // which the length tolerance in the test allows for.
        if (held.size() < 100) break;
      }
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  // Closed before the container, since info still points at the container's extra data.
  cdk_adec_close(core);
  avformat_close_input(&fmt);
  return out;
}

// One generated file and what its decode must look like; min_snr is in decibels.
struct Row {
  const char* file;
  const char* encode;  // ffmpeg arguments after the input
  int container;
  int out_channels;
  double min_snr;  // 0: sample-exact
};

// Two seconds of a 440 Hz tone; each test adds its own encoder arguments and output path behind
// it.
constexpr const char* kTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";

// Makes each row's file with the ffmpeg tool, decodes it once through the dispatch and once with
// the tool, then compares format, length and samples. Lossy rows need only a minimum
// signal-to-noise ratio, as two decoders may round differently and start at different offsets.
TEST(AudioKitDecode, GeneratedMediaMatchTheReferenceDecode) {
  const Row rows[] = {
      {"tone.aac", "-ac 2 -c:a aac -b:a 128k -f adts", 8, 2, 40},
      {"tone.m4a", "-ac 2 -c:a aac -b:a 128k -f mp4", 2, 2, 40},
      {"tone.mp3", "-ac 2 -c:a libmp3lame -b:a 128k -f mp3", 8, 2, 40},
      {"mono.mp3", "-ac 1 -c:a libmp3lame -b:a 64k -f mp3", 8, 1, 40},
      {"tone.mp2", "-ac 2 -c:a mp2 -b:a 192k -f mp2", 8, 2, 40},
      {"tone.ac3", "-ac 2 -c:a ac3 -b:a 192k -f ac3", 8, 2, 25},
      {"tone.dts", "-ac 2 -ar 48000 -c:a dca -strict -2 -f dts", 8, 2, 20},
      {"tone.flac", "-ac 2 -c:a flac -f flac", 8, 2, 0},
      {"tone.ogg", "-ac 2 -c:a libvorbis -q:a 5 -f ogg", 9, 2, 25},
      {"wmav1.asf", "-ac 2 -c:a wmav1 -b:a 128k -f asf", 6, 2, 40},
      {"wmav2.asf", "-ac 2 -c:a wmav2 -b:a 128k -f asf", 6, 2, 40},
      {"s16.wav", "-ac 2 -c:a pcm_s16le -f wav", 8, 2, 0},
      {"u8.wav", "-ac 2 -c:a pcm_u8 -f wav", 8, 2, 0},
      {"alaw.wav", "-ac 2 -c:a pcm_alaw -f wav", 8, 2, 0},
      {"mulaw.wav", "-ac 2 -c:a pcm_mulaw -f wav", 8, 2, 0},
      {"msadpcm.wav", "-ac 2 -c:a adpcm_ms -f wav", 8, 2, 0},
      {"imaadpcm.wav", "-ac 2 -c:a adpcm_ima_wav -f wav", 8, 2, 0},
      {"g722.g722", "-ar 16000 -ac 1 -c:a g722 -f g722", 8, 1, 20},
      {"surround.aac", "-af pan=5.1|c0=c0|c1=c1|c2=c0|c3=c0|c4=c1|c5=c1 -c:a aac -f adts", 8, 2, 30},
      {"surround.wav", "-af pan=5.1|c0=c0|c1=c1|c2=c0|c3=c0|c4=c1|c5=c1 -c:a pcm_s16le -f wav", 8, 6, 0},
  };
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  const std::string dir = board_root();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = dir + "/" + row.file;
    ASSERT_TRUE(audio_test_ffmpeg(std::string(kTone) + " " + row.encode + " " + path));
    // The tool converts to the row's channel count, so the 5.1 AAC file is compared as a stereo
    // downmix while the 5.1 WAV keeps its six channels.
    const std::vector<int16_t> ref = audio_test_reference(path, row.out_channels);
    ASSERT_FALSE(ref.empty());
    decoded_t got = decode_file(path, row.container);
    ASSERT_EQ(got.ok, 0);
    EXPECT_EQ(got.channels, row.out_channels);
    EXPECT_EQ(got.bits, 16);
    // Only the G.722 row's name starts with g, and it is made at 16 kHz; the DTS row is made at 48
    // kHz and the others keep the tone's 44.1 kHz.
    EXPECT_EQ(got.rate, row.file[0] == 'g' ? 16000 : (std::strcmp(row.file, "tone.dts") == 0 ? 48000 : 44100));
    // Views the collected bytes as 16-bit samples, which the bits check above has to confirm
    // first.
    const std::vector<int16_t> pcm(reinterpret_cast<const int16_t*>(got.pcm.data()),
                                   reinterpret_cast<const int16_t*>(got.pcm.data() + got.pcm.size()));
    const long frames = static_cast<long>(pcm.size()) / row.out_channels;
    const long ref_frames = static_cast<long>(ref.size()) / row.out_channels;
    // Allows 6144 sample frames either way, about 7 percent of the 88200 in two seconds at 44.1
    // kHz, for decoder delay and an undecoded tail.
    EXPECT_NEAR(frames, ref_frames, 4096 + 2048);
    // Zero marks the FLAC, PCM and ADPCM rows, whose decode is fully determined, so a single
    // differing sample or a missing tail fails.
    if (row.min_snr == 0) {
      EXPECT_TRUE(pcm == ref) << frames << " vs " << ref_frames;
    } else {
      // The search tries offsets of up to 3000 sample frames both ways, so a constant decoder
      // delay does not count as noise.
      EXPECT_GT(audio_test_snr(pcm, ref, row.out_channels, 3000), row.min_snr);
    }
  }
}

TEST(AudioKitDecode, TwentyFourBitPcmIsHandedOutUnchanged) {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  const std::string path = std::string(board_root()) + "/s24.wav";
  ASSERT_TRUE(audio_test_ffmpeg(std::string(kTone) + " -ac 2 -c:a pcm_s24le -f wav " + path));
  // Copying the stream without decoding strips the WAV container and leaves the stored three-byte
  // samples as the expected bytes.
  ASSERT_TRUE(audio_test_ffmpeg("-i " + path + " -c:a copy -f s24le " + path + ".raw"));
  decoded_t got = decode_file(path, 8);
  ASSERT_EQ(got.ok, 0);
  EXPECT_EQ(got.bits, 24);
  EXPECT_EQ(got.channels, 2);
  const std::string raw = audio_test_read(path + ".raw");
  EXPECT_TRUE(got.pcm == std::vector<uint8_t>(raw.begin(), raw.end()));
}

// Checks that unusable parameters fail at init with a negative code, and that a truncated frame is
// a request for more data and not an error.
TEST(AudioKitDecode, EntriesWithoutALibraryOrWithBadStreamValuesRefuseTheInit) {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  cdmx_info_t info{};
  info.sample_rate = 44100;
  info.channels = 2;
  info.bits_per_sample = 16;
  EXPECT_LT(cdk_adec_init(core, &info, AUDIO_BSAC, 0), 0);
  info.sample_rate = 32000;  // AMR-WB+ rates
  EXPECT_LT(cdk_adec_init(core, &info, AUDIO_AMRWB, 0), 0);
  struct Bad {
    int codec;
    int32_t rate, channels, block_align;
  };
  // Each entry has one value out of range: a zero or negative rate, no channels or 99 of them, and
  // for WMA and COOK a block size of zero or, for WMA, 1048576.
  for (const Bad& b : {Bad{AUDIO_MP3, 0, 2, 0}, Bad{AUDIO_MP3, 44100, 0, 0}, Bad{AUDIO_MP3, 44100, 99, 0},
                       Bad{AUDIO_MP3, -5, 2, 0}, Bad{AUDIO_WMA, 44100, 2, 0}, Bad{AUDIO_WMA, 44100, 2, 1 << 20},
                       Bad{AUDIO_COOK, 44100, 2, 0}}) {
    info = {};
    info.sample_rate = b.rate;
    info.channels = b.channels;
    info.bits_per_sample = 16;
    info.block_align = b.block_align;
    // WMA gets a valid tag, so that the block size is the only reason left to refuse it.
    info.audio_tag = b.codec == AUDIO_WMA ? 0x161 : 0;
    EXPECT_LT(cdk_adec_init(core, &info, b.codec, 0), 0) << b.codec << " " << b.rate << " " << b.channels;
  }
  // A frame header that claims more than the request holds asks for more data.
  info = {};
  info.sample_rate = 44100;
  info.channels = 2;
  info.bits_per_sample = 16;
  ASSERT_EQ(cdk_adec_init(core, &info, AUDIO_AC3, 0), 0);
  const uint8_t header[] = {0x0B, 0x77, 0x00, 0x00, 0x04, 0x40, 0x43, 0, 0, 0, 0, 0};
  std::vector<int16_t> pcm(CDK_ADEC_MAX_PCM_BYTES / 2);
  cdk_adec_request_t r{};
  r.data = const_cast<uint8_t*>(header);
  r.length = sizeof header;
  uint32_t bytes = 0;
  // The result 1 asks for more data. The length must stay at 12, so that a caller can append bytes
  // and offer the same frame start again.
  EXPECT_EQ(cdk_adec_decode2(core, &info, &r, AUDIO_AC3, 0, pcm.data(), &bytes, 0, 0), 1);
  EXPECT_EQ(r.length, sizeof header);
  cdk_adec_close(core);
}

// Codecs no tool here encodes: hand-made packets of the speech codecs decode to one frame.
TEST(AudioKitDecode, SpeechCodecPacketsAtByteLevel) {
  struct Case {
    int codec;
    std::vector<uint8_t> packet;
    int samples;
  };
  // One rate byte followed by 34 zero bytes of frame data; the EVRC packet below has the same
  // layout with 22.
  std::vector<uint8_t> qcelp(35, 0);
  qcelp[0] = 4;  // full rate
  std::vector<uint8_t> evrc(23, 0);
  evrc[0] = 4;  // full rate
  // At 8 kHz the 80 samples of G.729 last 10 ms and the 160 of the other two last 20 ms.
  const Case cases[] = {
      {AUDIO_G729, std::vector<uint8_t>(10, 0), 80},
      {AUDIO_QCELP, qcelp, 160},
      {AUDIO_EVRC, evrc, 160},
  };
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  std::vector<int16_t> pcm(CDK_ADEC_MAX_PCM_BYTES / 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    cdmx_info_t info{};
    info.sample_rate = 8000;
    info.channels = 1;
    info.bits_per_sample = 16;
    ASSERT_EQ(cdk_adec_init(core, &info, c.codec, 0), 0);
    // The request takes a writable pointer and the case is const, so each run decodes its own
    // copy, which must live until the decode returns.
    std::vector<uint8_t> data = c.packet;
    cdk_adec_request_t r{};
    r.data = data.data();
    r.length = static_cast<uint32_t>(data.size());
    uint32_t bytes = 0;
    EXPECT_EQ(cdk_adec_decode2(core, &info, &r, c.codec, 0, pcm.data(), &bytes, 0, 0), 0);
    EXPECT_EQ(SOC_CDK_GetADecSamplePerChannel(), c.samples);
    EXPECT_EQ(SOC_CDK_GetADecSampleRate(), 8000);
    // Mono 16-bit output takes two bytes per sample, so 160 samples make 320 bytes.
    EXPECT_EQ(bytes, static_cast<uint32_t>(c.samples) * 2);
    cdk_adec_close(core);
  }
}

// Encodes about a second of a tone in blocks of the size the encoder asks for, then checks the
// result by codec: AAC by decoding it again, WMA by the header written at close.
TEST(AudioKitEncode, AacAndWmaBlocks) {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  for (int codec : {AUDIO_AAC, AUDIO_WMA}) {
    SCOPED_TRACE(codec);
    ASSERT_EQ(cdk_aenc_init_app(core, nullptr, codec, 0, 11), 0);
    // The bytes each encode call reads. Stereo 16-bit takes four per sample frame, so dividing by
    // 4 gives the frames in a block.
    const uint32_t block = cdk_aenc_get_readcnt();
    std::vector<int16_t> pcm(block / 2);
    std::vector<uint8_t> out(12000), stream;
    // Whole blocks that fit in a second: a 4096-byte block holds 1024 frames, which makes 43
    // rounds.
    for (int b = 0; b < 44100 / static_cast<int>(block / 4); ++b) {
      // i / 2 gives both channels the same sample, and the block term carries the phase on, so the
      // tone of about 421 Hz has no jump between blocks.
      for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(0.06 * (i / 2 + b * pcm.size() / 2)));
      int n = cdk_aenc_encode_app(core, reinterpret_cast<const uint8_t*>(pcm.data()), out.data());
      // Zero is allowed, as an encoder may take a block without giving out data yet.
      ASSERT_GE(n, 0);
      stream.insert(stream.end(), out.begin(), out.begin() + n);
    }
    // The bound is half of the 16000 bytes that 128 kbit/s gives in a second.
    EXPECT_GT(stream.size(), 8000u);  // about a second at 128 kbit/s
    // Filled with a pattern so that fields the close did not write cannot pass as zeros.
    std::vector<uint8_t> header(CDK_AENC_WMA_HEADER_SIZE, 0xEE);
    // The stream's length goes in here and must come back in the last four bytes of the WMA
    // header.
    EXPECT_EQ(cdk_aenc_close_app(core, header.data(), static_cast<int>(stream.size())), 0);
    if (codec == AUDIO_AAC) {
      // ADTS frames a separate decoder reads as 44.1 kHz stereo of about a second.
      const std::string path = std::string(board_root()) + "/rec.aac";
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(stream.data(), 1, stream.size(), f);
      std::fclose(f);
      EXPECT_NEAR(static_cast<double>(audio_test_reference(path, 2).size()) / 2, 44100, 4096);
    } else {
      // Assembled low byte first: 0x61 and then 0x01 give 0x161.
      EXPECT_EQ(header[0] | header[1] << 8, 0x161);  // the stream's format tag
      uint32_t end;
      std::memcpy(&end, header.data() + CDK_AENC_WMA_HEADER_SIZE - 4, 4);
      EXPECT_EQ(end, stream.size());
    }
  }
}

// Encodes two seconds at 440 Hz, then checks the reported recording time and, with a separate
// decoder, the rate, length and pitch of the file.
TEST(AudioKitEncode, Mp3BlocksMakeAFileOfTheRightRateAndLength) {
  cdk_service_table_t table = cdk_test_service_table();
  cdk_test_register(&table);
  cdk_core_t* core = SOC_CDK_GetCoreAddr();
  ASSERT_EQ(cdk_aenc_init_app(core, nullptr, AUDIO_MP3, 0, 11), 0);
  const uint32_t block = cdk_aenc_get_readcnt();
  // 1152 stereo frames of 16 bits are 1152 * 4 = 4608 bytes; the loops below depend on that block
  // size.
  ASSERT_EQ(block, 4608u);
  const std::string path = std::string(board_root()) + "/rec.mp3";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::vector<int16_t> pcm(block / 2);
  std::vector<uint8_t> out(2048);
  const long total = 2 * 44100;
  // The last block runs past the total: 77 blocks make 88704 frames or about 2011 ms, which the 30
  // ms tolerance on the reported time covers.
  for (long at = 0; at < total; at += 1152) {
    for (int i = 0; i < 1152; ++i) {
      // The phase comes from the absolute position, so the tone continues across blocks.
      const int16_t s = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440.0 * (at + i) / 44100)));
      pcm[2 * i] = pcm[2 * i + 1] = s;
    }
    int n = cdk_aenc_encode_app(core, reinterpret_cast<const uint8_t*>(pcm.data()), out.data());
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 2048);
    std::fwrite(out.data(), 1, static_cast<size_t>(n), f);
  }
  std::fclose(f);
  uint32_t ms = 0;
  // The return value is in whole seconds, the argument in milliseconds.
  EXPECT_EQ(cdk_aenc_get_rectime(&ms), 2u);
  EXPECT_NEAR(ms, 2000, 30);
  EXPECT_EQ(cdk_aenc_close_app(core, nullptr, 0), 0);

  // A separate decoder reads 44.1 kHz stereo of about 2 s with its peak at 440 Hz.
  AVFormatContext* fmt = nullptr;
  ASSERT_EQ(avformat_open_input(&fmt, path.c_str(), nullptr, nullptr), 0);
  avformat_find_stream_info(fmt, nullptr);
  EXPECT_EQ(fmt->streams[0]->codecpar->sample_rate, 44100);
  EXPECT_EQ(fmt->streams[0]->codecpar->ch_layout.nb_channels, 2);
  avformat_close_input(&fmt);
  const std::vector<int16_t> dec = audio_test_reference(path, 1);
  EXPECT_NEAR(static_cast<double>(dec.size()), 2 * 44100, 1152 + 2 * 1152);  // one frame + delay
  // Strongest of 400, 440 and 480 Hz over a middle second.
  auto power_at = [&](double hz) {
    double re = 0, im = 0;
    for (int i = 22050; i < 66150; ++i) {
      re += dec[i] * std::cos(2 * M_PI * hz * i / 44100);
      im += dec[i] * std::sin(2 * M_PI * hz * i / 44100);
    }
    return re * re + im * im;
  };
  // A factor of 100 in power is 20 dB.
  EXPECT_GT(power_at(440), 100 * power_at(400));
  EXPECT_GT(power_at(440), 100 * power_at(480));
}

}  // namespace
