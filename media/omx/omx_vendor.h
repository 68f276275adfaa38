// The system's vocabulary beyond the standard: vendor records exchanged with the vendor indexes
// (the indexes, events and error codes themselves are in the standard enumerations of
// omx_il_index.h and omx_il_core.h), and the extension-name lookup of GetExtensionIndex.
#pragma once

#include <cstddef>

#include "omx/omx_il_core.h"
#include "omx/omx_il_index.h"
#include "omx/omx_il_other.h"
#include "omx/omx_il_types.h"

// Audio settings record of the audio-side vendor indexes: the standard header, then 32-bit
// words; the numbers in the comments are word offsets.
struct OMX_VENDOR_AUDIOINFOTYPE {
  OMX_U32 nSize;             // 0
  OMX_VERSIONTYPE nVersion;  // 1
  OMX_U32 nPortIndex;        // 2
  OMX_U32 nReserved0;        // 3
  OMX_U32 nChannels;         // 4  media information, written by the demuxer
  OMX_U32 nBitPerSample;     // 5
  OMX_U32 nSamplingRate;     // 6  also the equaliser's sample rate
  OMX_U32 nDuration;         // 7  ms
  OMX_U32 nReserved1[14];    // 8-21
  OMX_U32 nEqMode;           // 22 music player's equaliser: mode
  OMX_U32 nEqEnable;         // 23 equaliser on
  OMX_S32 nEqBand[5];        // 24-28 user equaliser values
  OMX_U32 nOutputSet;        // 29 audio decoder output setting
  OMX_U32 nDynamicRange;     // 30 AC-3 dynamic-range mode
  OMX_U32 nAlsaOutputMode;   // 31 0 analog, 1 or 2 S/PDIF
  OMX_U32 nSpdifMode;        // 32 0 off, 1 PCM, 2 compressed frames
  OMX_U32 nContainerType;    // 33 container number of the open file
  OMX_U32 nAlsaStatus;       // 34 1 when the ALSA device is configured
  OMX_U32 nExtraMode;        // 35 bit 0 energy measure, bit 1 spectrum
  OMX_U32 nMultiLanguage;    // 36 dual-mono channel choice
  OMX_U32 nSkipAudio;        // 37 1 when the file's audio is not played
  OMX_U32 nErrorDetect;      // 38 decoder error detection
};

static_assert(sizeof(OMX_VENDOR_AUDIOINFOTYPE) == 156);
static_assert(offsetof(OMX_VENDOR_AUDIOINFOTYPE, nChannels) == 4 * 4);
static_assert(offsetof(OMX_VENDOR_AUDIOINFOTYPE, nEqMode) == 22 * 4);
static_assert(offsetof(OMX_VENDOR_AUDIOINFOTYPE, nOutputSet) == 29 * 4);
static_assert(offsetof(OMX_VENDOR_AUDIOINFOTYPE, nAlsaOutputMode) == 31 * 4);
static_assert(offsetof(OMX_VENDOR_AUDIOINFOTYPE, nAlsaStatus) == 34 * 4);
static_assert(offsetof(OMX_VENDOR_AUDIOINFOTYPE, nErrorDetect) == 38 * 4);

// Answer of OMX_IndexVendorCompPropTunnelFlags: a record without header.
struct OMX_VENDOR_TUNNELFLAGSTYPE {
  OMX_U32 nPortIndex;
  OMX_U32 nTunnelFlags;
  OMX_BUFFERSUPPLIERTYPE eBufferSupplier;
};

static_assert(sizeof(OMX_VENDOR_TUNNELFLAGSTYPE) == 12);

// OMX_IndexVendorConfigClockSyncWithSpeed: the frame-time request followed by the frame's play
// speed (and one word that is not set).
struct OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE {
  // The fields of OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE, in its order.
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_PTR pClientPrivate;
  OMX_TICKS nMediaTimestamp;
  OMX_TICKS nOffset;
  float fPlaySpeed;
  OMX_U32 nReserved;
};

// 40 bytes on the 32-bit device; the pointer widens on the host.
static_assert(sizeof(void*) != 4 || sizeof(OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE) == 40);
static_assert(offsetof(OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE, nOffset) ==
                  offsetof(OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE, nOffset) &&
              offsetof(OMX_VENDOR_CLOCKSYNCWITHSPEEDTYPE, fPlaySpeed) ==
                  sizeof(OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE));

// One extension name a component answers in GetExtensionIndex.
struct OMX_VENDOR_EXTENSION {
  const char* name;
  OMX_INDEXTYPE index;
};

// Looks the name up in a component's table: OMX_ErrorNone and *index set, or
// OMX_ErrorBadParameter for a name that is not in it (or a NULL argument).
OMX_ERRORTYPE omx_vendor_extension_index(const OMX_VENDOR_EXTENSION* table, size_t count, const char* name,
                                         OMX_INDEXTYPE* index);

template <size_t N>
OMX_ERRORTYPE omx_vendor_extension_index(const OMX_VENDOR_EXTENSION (&table)[N], const char* name,
                                         OMX_INDEXTYPE* index) {
  return omx_vendor_extension_index(table, N, name, index);
}
