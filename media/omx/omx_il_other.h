// OpenMAX IL 1.1 other domain: its port format and the time (clock) configurations.
#pragma once

#include "omx/omx_il_types.h"

// Describes ports that carry neither audio, video nor pictures, and the records through which a
// clock is started, scaled and asked for times. A client sets the clock state and scale, and
// requests and updates then carry media times between the clock and the components that follow it.
// Times are 8-byte OMX_TICKS values, which adds padding to several records; the asserts at the end
// pin the resulting sizes.
enum OMX_OTHER_FORMATTYPE : OMX_U32 {
  OMX_OTHER_FormatTime = 0,
  OMX_OTHER_FormatPower,
  OMX_OTHER_FormatStats,
  OMX_OTHER_FormatBinary,
  OMX_OTHER_FormatVendorReserved = 1000,
  OMX_OTHER_FormatKhronosExtensions = 0x6F000000,
  OMX_OTHER_FormatVendorStartUnused = 0x7F000000,
  OMX_OTHER_FormatMax = 0x7FFFFFFF
};

struct OMX_OTHER_PORTDEFINITIONTYPE {
  OMX_OTHER_FORMATTYPE eFormat;
};

struct OMX_OTHER_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_OTHER_FORMATTYPE eFormat;
};

// Fast may land near the requested position, while Accurate asks for the position itself at the
// cost of more work.
enum OMX_TIME_SEEKMODETYPE : OMX_U32 {
  OMX_TIME_SeekModeFast = 0,
  OMX_TIME_SeekModeAccurate,
  OMX_TIME_SeekModeKhronosExtensions = 0x6F000000,
  OMX_TIME_SeekModeVendorStartUnused = 0x7F000000,
  OMX_TIME_SeekModeMax = 0x7FFFFFFF
};

struct OMX_TIME_CONFIG_SEEKMODETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_TIME_SEEKMODETYPE eType;
};

// nPortIndex ends at byte 12 and nTimestamp starts at byte 16, so 4 bytes of padding lie between
// them.
struct OMX_TIME_CONFIG_TIMESTAMPTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_TICKS nTimestamp;
};

enum OMX_TIME_UPDATETYPE : OMX_U32 {
  OMX_TIME_UpdateRequestFulfillment,
  OMX_TIME_UpdateScaleChanged,
  OMX_TIME_UpdateClockStateChanged,
  OMX_TIME_UpdateKhronosExtensions = 0x6F000000,
  OMX_TIME_UpdateVendorStartUnused = 0x7F000000,
  OMX_TIME_UpdateMax = 0x7FFFFFFF
};

enum OMX_TIME_REFCLOCKTYPE : OMX_U32 {
  OMX_TIME_RefClockNone,
  OMX_TIME_RefClockAudio,
  OMX_TIME_RefClockVideo,
  OMX_TIME_RefClockKhronosExtensions = 0x6F000000,
  OMX_TIME_RefClockVendorStartUnused = 0x7F000000,
  OMX_TIME_RefClockMax = 0x7FFFFFFF
};

// Running is 0, so a zero-filled state record asks for a running clock; a stopped one must be set
// explicitly.
enum OMX_TIME_CLOCKSTATE : OMX_U32 {
  OMX_TIME_ClockStateRunning,
  OMX_TIME_ClockStateWaitingForStartTime,
  OMX_TIME_ClockStateStopped,
  OMX_TIME_ClockStateKhronosExtensions = 0x6F000000,
  OMX_TIME_ClockStateVendorStartUnused = 0x7F000000,
  OMX_TIME_ClockStateMax = 0x7FFFFFFF
};

// Asks the clock to report when nMediaTimestamp is reached; nOffset asks for the report that much
// earlier. pClientPrivate lets the client recognise its request.
struct OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_PTR pClientPrivate;
  OMX_TICKS nMediaTimestamp;
  OMX_TICKS nOffset;
};

// The clock's message to a client. eUpdateType says why it was sent and should be read first,
// since it tells which of the other fields matter.
struct OMX_TIME_MEDIATIMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nClientPrivate;
  OMX_TIME_UPDATETYPE eUpdateType;
  OMX_TICKS nMediaTimestamp;
  OMX_TICKS nOffset;
  OMX_TICKS nWallTimeAtMediaTime;
  OMX_S32 xScale;  // Q16
  OMX_TIME_CLOCKSTATE eState;
};

// In Q16 the value 65536 is normal speed, 131072 is double speed, 0 is a pause and negative values
// run backwards.
struct OMX_TIME_CONFIG_SCALETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_S32 xScale;  // Q16
};

// One bit for each clock port, for nWaitMask: port n has the value 1 << n.
#define OMX_CLOCKPORT0 0x00000001
#define OMX_CLOCKPORT1 0x00000002
#define OMX_CLOCKPORT2 0x00000004
#define OMX_CLOCKPORT3 0x00000008
#define OMX_CLOCKPORT4 0x00000010
#define OMX_CLOCKPORT5 0x00000020
#define OMX_CLOCKPORT6 0x00000040
#define OMX_CLOCKPORT7 0x00000080

// nWaitMask matters in WaitingForStartTime, where it names the ports whose start times the clock
// waits for: ports 0 and 2 give 0x1 | 0x4 = 0x5.
struct OMX_TIME_CONFIG_CLOCKSTATETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_TIME_CLOCKSTATE eState;
  OMX_TICKS nStartTime;
  OMX_TICKS nOffset;
  OMX_U32 nWaitMask;
};

struct OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_TIME_REFCLOCKTYPE eClock;
};

static_assert(sizeof(OMX_OTHER_PARAM_PORTFORMATTYPE) == 20);
static_assert(sizeof(OMX_TIME_CONFIG_TIMESTAMPTYPE) == 24);
// 12 bytes of fields, 4 of padding, two 8-byte times, the mask and 4 bytes of padding at the end
// make 40.
static_assert(sizeof(OMX_TIME_CONFIG_CLOCKSTATETYPE) == 40);
static_assert(sizeof(OMX_TIME_MEDIATIMETYPE) == 48);
static_assert(sizeof(OMX_TIME_CONFIG_SCALETYPE) == 12);
static_assert(sizeof(OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE) == 12);
// 32 bytes on the 32-bit device; the pointer widens on the host.
static_assert(sizeof(void*) != 4 || sizeof(OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE) == 32);
// The 8-byte pointer needs padding before it: 12 + 4 + 8 + 16 = 40.
static_assert(sizeof(void*) != 8 || sizeof(OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE) == 40);
