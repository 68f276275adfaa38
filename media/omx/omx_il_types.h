// OpenMAX IL 1.1 basic types, written from the standard's names and values.
#pragma once

#include <cstdint>

typedef uint8_t OMX_U8;
typedef int8_t OMX_S8;
typedef uint16_t OMX_U16;
typedef int16_t OMX_S16;
typedef uint32_t OMX_U32;
typedef int32_t OMX_S32;
typedef uint64_t OMX_U64;
typedef int64_t OMX_S64;

typedef void* OMX_PTR;
typedef char* OMX_STRING;
typedef unsigned char* OMX_BYTE;
typedef void* OMX_HANDLETYPE;
typedef void* OMX_NATIVE_DEVICETYPE;
typedef void* OMX_NATIVE_WINDOWTYPE;

// Media time in microseconds.
typedef OMX_S64 OMX_TICKS;

#define OMX_TICKS_PER_SECOND 1000000
#define OMX_MAX_STRINGNAME_SIZE 128
#define OMX_ALL 0xFFFFFFFF

#define OMX_API extern "C"
#define OMX_APIENTRY
#define OMX_IN
#define OMX_OUT
#define OMX_INOUT

#define OMX_VERSION_MAJOR 1
#define OMX_VERSION_MINOR 1
#define OMX_VERSION_REVISION 0
#define OMX_VERSION_STEP 0
#define OMX_VERSION \
  ((OMX_VERSION_STEP << 24) | (OMX_VERSION_REVISION << 16) | (OMX_VERSION_MINOR << 8) | OMX_VERSION_MAJOR)

typedef unsigned char OMX_UUIDTYPE[128];

// The fixed 32-bit base keeps a flag four bytes wide inside records, where a one-byte bool could
// change the layout.
enum OMX_BOOL : OMX_U32 {
  OMX_FALSE = 0,
  // !OMX_FALSE is 1, so a nonzero word other than 1 does not compare equal to OMX_TRUE.
  OMX_TRUE = !OMX_FALSE,
  OMX_BOOL_MAX = 0x7FFFFFFF
};

enum OMX_DIRTYPE : OMX_U32 {
  OMX_DirInput,
  OMX_DirOutput,
  OMX_DirMax = 0x7FFFFFFF
};

enum OMX_ENDIANTYPE : OMX_U32 {
  OMX_EndianBig,
  OMX_EndianLittle,
  OMX_EndianMax = 0x7FFFFFFF
};

enum OMX_NUMERICALDATATYPE : OMX_U32 {
  OMX_NumericalDataSigned,
  OMX_NumericalDataUnsigned,
  OMX_NumercialDataMax = 0x7FFFFFFF
};

struct OMX_BU32 {
  OMX_U32 nValue;
  OMX_U32 nMin;
  OMX_U32 nMax;
};

struct OMX_BS32 {
  OMX_S32 nValue;
  OMX_S32 nMin;
  OMX_S32 nMax;
};

struct OMX_MARKTYPE {
  OMX_HANDLETYPE hMarkTargetComponent;
  OMX_PTR pMarkData;
};

// Both views share the same four bytes. On a little-endian CPU, storing OMX_VERSION in nVersion
// reads back as major 1 and minor 1; on a big-endian one the major number would land in nStep.
union OMX_VERSIONTYPE {
  struct {
    OMX_U8 nVersionMajor;
    OMX_U8 nVersionMinor;
    OMX_U8 nRevision;
    OMX_U8 nStep;
  } s;
  OMX_U32 nVersion;
};

static_assert(sizeof(OMX_BOOL) == 4);
static_assert(sizeof(OMX_DIRTYPE) == 4);
static_assert(sizeof(OMX_TICKS) == 8);
static_assert(sizeof(OMX_VERSIONTYPE) == 4);
