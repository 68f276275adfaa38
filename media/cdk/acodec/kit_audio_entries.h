// The kit's audio decoder and encoder entries, reached through gspfADecList and gspfAEncList.
#pragma once

// Declares one function per codec and direction, all with the same signature, so that a table of
// function pointers can hold any of them. The op argument selects the operation, handle points to
// the slot that keeps the codec's state between calls, and the two untyped pointers carry records
// whose type depends on op.
int SOC_AAC_DEC(int op, void** handle, void* input, void* output);
int SOC_MP3_DEC(int op, void** handle, void* input, void* output);
int SOC_AMRNB_DEC(int op, void** handle, void* input, void* output);
int SOC_A52_DEC(int op, void** handle, void* input, void* output);
int SOC_MP2_DEC(int op, void** handle, void* input, void* output);
int SOC_DTS_DEC(int op, void** handle, void* input, void* output);
int SOC_QCELP_DEC(int op, void** handle, void* input, void* output);
int SOC_AWP_DEC(int op, void** handle, void* input, void* output);
int SOC_WMA_DEC(int op, void** handle, void* input, void* output);
int SOC_EVRC_DEC(int op, void** handle, void* input, void* output);
int SOC_FLAC_DEC(int op, void** handle, void* input, void* output);
int SOC_RAG2_DEC(int op, void** handle, void* input, void* output);
int SOC_G722_DEC(int op, void** handle, void* input, void* output);
int SOC_G729AB_DEC(int op, void** handle, void* input, void* output);
int SOC_APE_DEC(int op, void** handle, void* input, void* output);
int SOC_WAV_DEC(int op, void** handle, void* input, void* output);
int SOC_VORBIS_DEC(int op, void** handle, void* input, void* output);
int SOC_BSAC_DEC(int op, void** handle, void* input, void* output);

// The arguments match those kit_aenc_entry takes after its descriptor; there, AUDIO_INIT reads a
// cdk_aenc_init_t from input and ignores output.
int SOC_AAC_ENC(int op, void** handle, void* input, void* output);
int SOC_MP3_ENC(int op, void** handle, void* input, void* output);
int SOC_WMA_ENC(int op, void** handle, void* input, void* output);
int SOC_EVRC_ENC(int op, void** handle, void* input, void* output);
