// The engine's tables: the two component tables, the graph sets by codec and the engine codec
// of each kit audio codec.
#include "components/omx_alsasink_component.h"
#include "components/omx_cdkadec_component.h"
#include "omx_cdkadmx_component.h"
#include "omx_cdkareaddec_component.h"
#include "omx_deq_component.h"
#include "soc_audio_omx_socdec.h"

namespace {

// Graph sets by engine codec bit.
constexpr uint32_t conDemuxerTable = 0xF7F6;
constexpr uint32_t conReaderTable = 0x10800;
constexpr uint32_t conHasParser = 0x97F6;

struct kit_codec_row {
  int kit;
  int32_t engine;
};
// BSAC is refused by the demuxer at Initialize, so no graph for it can run: it maps to 0.
constexpr kit_codec_row conKitCodecs[] = {
    {0, SOC_AUDIO_CODEC_AAC},   {1, SOC_AUDIO_CODEC_MP3},   {4, SOC_AUDIO_CODEC_READER}, {5, SOC_AUDIO_CODEC_MP2},
    {9, SOC_AUDIO_CODEC_WMA},   {11, SOC_AUDIO_CODEC_FLAC}, {12, SOC_AUDIO_CODEC_COOK},  {17, SOC_AUDIO_CODEC_COOK},
    {15, SOC_AUDIO_CODEC_APE},  {16, SOC_AUDIO_CODEC_WAV},  {18, SOC_AUDIO_CODEC_OGG},
};

bool in_set(uint32_t set, int32_t codec) { return codec >= 0 && codec < 32 && ((set >> codec) & 1u); }

}  // namespace

// The reader-decoder of APE files registers under the demuxer's name and takes the place of
// demuxer and decoder.
const soc_audio_component_table AUDIO_DEC_Contents = {
    1,
    {{SOC_AUDIO_ROLE_DEMUXER, omx_cdkadmx_component_Init},
     {SOC_AUDIO_ROLE_DECODER, omx_cdkadec_component_Init},
     {SOC_AUDIO_ROLE_EQ, omx_deq_component_Init},
     {SOC_AUDIO_ROLE_SINK, omx_alsasink_component_Init},
     {0, nullptr}}};
const soc_audio_component_table AUDIO_READER_DEC_Contents = {
    1,
    {{SOC_AUDIO_ROLE_READER, omx_cdkareaddec_component_Init},
     {SOC_AUDIO_ROLE_EQ, omx_deq_component_Init},
     {SOC_AUDIO_ROLE_SINK, omx_alsasink_component_Init},
     {0, nullptr}}};

const soc_audio_component_table* g_soc_audio_dec_contents = &AUDIO_DEC_Contents;
const soc_audio_component_table* g_soc_audio_reader_dec_contents = &AUDIO_READER_DEC_Contents;

int32_t soc_audio_omx_codec_of_kit(int kit_codec) {
  for (const kit_codec_row& r : conKitCodecs)
    if (r.kit == kit_codec) return r.engine;
  return SOC_AUDIO_CODEC_NONE;
}

bool soc_audio_omx_has_parser(int32_t codec) { return codec <= 15 && in_set(conHasParser, codec); }

const soc_audio_component_table* soc_audio_omx_socdec_get_components_of_contents() {
  const OMX_Audio_Dec_AppPriv* e = g_pOMX_Audio_Dec_AppPriv;
  if (!e) return nullptr;
  if (in_set(conDemuxerTable, e->codec)) return g_soc_audio_dec_contents;
  if (in_set(conReaderTable, e->codec)) return g_soc_audio_reader_dec_contents;
  return nullptr;
}

omx_client_init_fn soc_audio_omx_socdec_get_components(const soc_audio_component_table* table, uint32_t role) {
  if (!table) return nullptr;
  for (int i = 0; i < SOC_AUDIO_TABLE_ENTRIES && table->entries[i].role != 0; ++i)
    if (table->entries[i].role == role) return table->entries[i].init;
  return nullptr;
}
