// libvorbis behind the Vorbis entry: the three header packets are cut from the extra data at
// their markers, then every input is one audio packet.
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
#include <vorbis/codec.h>
}

#include "cdk/acodec/kit_adec.h"

namespace {

// Decodes Vorbis through libvorbis and converts its float planes with kit_pcm_put. Opening hangs
// the state on d->lib, feeds libvorbis the three headers in order and then sets up synthesis;
// after that each packet passes through synthesis and block-in, and the finished PCM is drained in
// a loop. An open that fails midway leaves the state on d->lib, where vorbis_close_state finds and
// frees it. dsp_ready tells close and flush whether the synthesis half was set up.
struct vorbis_state_t {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  bool dsp_ready = false;
  // The headers take packet numbers 0 to 2, so the first audio packet is 3.
  int64_t packetno = 3;
};

vorbis_state_t* state_of(kit_adec_t* d) { return static_cast<vorbis_state_t*>(d->lib); }

// Position of marker byte kind followed by "vorbis" at or after from, or len.
size_t find_marker(const std::vector<uint8_t>& x, size_t from, uint8_t kind) {
  for (size_t i = from; i + 7 <= x.size(); ++i)
    if (x[i] == kind && std::memcmp(&x[i + 1], "vorbis", 6) == 0) return i;
  return x.size();
}

void vorbis_close_state(kit_adec_t* d) {
  vorbis_state_t* s = state_of(d);
  if (!s) return;
  // dsp and block stay uninitialised memory until vorbis_open sets dsp_ready, so after a bad
  // header they must not be cleared.
  if (s->dsp_ready) {
    vorbis_block_clear(&s->block);
    vorbis_dsp_clear(&s->dsp);
  }
  vorbis_comment_clear(&s->comment);
  vorbis_info_clear(&s->info);
  delete s;
  d->lib = nullptr;
}

int vorbis_open(kit_adec_t* d) {
  vorbis_state_t* s = new vorbis_state_t;
  d->lib = s;
  vorbis_info_init(&s->info);
  vorbis_comment_init(&s->comment);
  const std::vector<uint8_t>& x = d->extra;
  // The last entry ends the third packet: markers at 0, 30 and 90 in 4000 bytes give lengths 30,
  // 60 and 3910.
  size_t cut[4] = {find_marker(x, 0, 1), 0, 0, x.size()};
  cut[1] = find_marker(x, cut[0] + 1, 3);
  cut[2] = find_marker(x, cut[1] + 1, 5);
  if (cut[0] >= x.size() || cut[1] >= x.size() || cut[2] >= x.size()) return -1;
  for (int i = 0; i < 3; ++i) {
    ogg_packet p = {};
    p.packet = const_cast<unsigned char*>(x.data() + cut[i]);
    p.bytes = static_cast<long>(cut[i + 1] - cut[i]);
    // libvorbis rejects an identification header that is not flagged as the beginning of the
    // stream.
    p.b_o_s = i == 0;
    p.packetno = i;
    if (vorbis_synthesis_headerin(&s->info, &s->comment, &p) != 0) return -1;
  }
  if (s->info.channels <= 0 || s->info.channels > 8 || s->info.rate <= 0) return -1;
  if (vorbis_synthesis_init(&s->dsp, &s->info) != 0) return -1;
  vorbis_block_init(&s->dsp, &s->block);
  s->dsp_ready = true;
  d->out_rate = static_cast<int32_t>(s->info.rate);
  d->out_channels = s->info.channels < 2 ? 1 : 2;
  return 0;
}

// Vorbis channel order to the native order of the default layout for the count.
constexpr int conVorbisOrder[9][8] = {
    {}, {0}, {0, 1}, {0, 2, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4}, {0, 2, 1, 5, 3, 4}, {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4}};

int vorbis_decode_packet(kit_adec_t* d, const uint8_t* data, uint32_t len, uint32_t* consumed) {
  vorbis_state_t* s = state_of(d);
  *consumed = len;
  ogg_packet p = {};
  p.packet = const_cast<unsigned char*>(data);
  p.bytes = static_cast<long>(len);
  p.packetno = s->packetno++;
  if (vorbis_synthesis(&s->block, &p) != 0) return -1;
  vorbis_synthesis_blockin(&s->dsp, &s->block);
  float** pcm = nullptr;
  int n;
  const int channels = s->info.channels;
  while ((n = vorbis_synthesis_pcmout(&s->dsp, &pcm)) > 0) {
    const uint8_t* planes[8];
    // With six channels plane 2, the centre, comes from pcm[1] and plane 3, the LFE, from pcm[5].
    for (int c = 0; c < channels; ++c) planes[c] = reinterpret_cast<const uint8_t*>(pcm[conVorbisOrder[channels][c]]);
    int r = kit_pcm_put(d, planes, AV_SAMPLE_FMT_FLTP, channels, n, static_cast<int>(s->info.rate));
    // Consumed before the error test, so a failed put does not leave these samples to come out
    // again.
    vorbis_synthesis_read(&s->dsp, n);
    if (r < 0) return -1;
  }
  return 0;
}

void vorbis_flush(kit_adec_t* d) {
  vorbis_state_t* s = state_of(d);
  if (s->dsp_ready) vorbis_synthesis_restart(&s->dsp);
}

}  // namespace

const kit_adec_backend_t conVorbisDecBackend = {vorbis_open, vorbis_decode_packet, vorbis_flush, vorbis_close_state};
