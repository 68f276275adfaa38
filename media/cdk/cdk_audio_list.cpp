// The audio entry tables: kit decoders and encoders by audio codec number.
#include "cdk/cdk_audio.h"
#include "cdk/acodec/kit_audio_entries.h"

cdk_audio_func_t gspfADecList[CDK_ADEC_SLOTS] = {
    SOC_AAC_DEC,     // 0
    SOC_MP3_DEC,     // 1
    SOC_AMRNB_DEC,   // 2
    SOC_A52_DEC,     // 3 AC-3
    nullptr,         // 4
    SOC_MP2_DEC,     // 5
    SOC_DTS_DEC,     // 6
    SOC_QCELP_DEC,   // 7
    SOC_AWP_DEC,     // 8 AMR-WB and WB+
    SOC_WMA_DEC,     // 9
    SOC_EVRC_DEC,    // 10
    SOC_FLAC_DEC,    // 11
    SOC_RAG2_DEC,    // 12 COOK
    SOC_G722_DEC,    // 13
    SOC_G729AB_DEC,  // 14
    SOC_APE_DEC,     // 15
    SOC_WAV_DEC,     // 16 PCM, ADPCM, A-law, u-law
    nullptr,         // 17
    SOC_VORBIS_DEC,  // 18
    nullptr,         // 19
    SOC_BSAC_DEC,    // 20
};

cdk_audio_func_t gspfAEncList[CDK_AENC_SLOTS] = {
    SOC_AAC_ENC, SOC_MP3_ENC, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SOC_WMA_ENC, SOC_EVRC_ENC,
};
