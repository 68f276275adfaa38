// OpenMAX IL 1.1 core: commands, states, errors, events, buffer headers and callbacks,
// written from the standard's names and values. The system's own error codes and events sit
// in the same enumerations (a switch over them stays inside its type).
#pragma once

#include "omx/omx_il_index.h"
#include "omx/omx_il_types.h"

enum OMX_COMMANDTYPE : OMX_U32 {
  OMX_CommandStateSet,
  OMX_CommandFlush,
  OMX_CommandPortDisable,
  OMX_CommandPortEnable,
  OMX_CommandMarkBuffer,
  OMX_CommandKhronosExtensions = 0x6F000000,
  OMX_CommandVendorStartUnused = 0x7F000000,
  OMX_CommandMax = 0x7FFFFFFF
};

enum OMX_STATETYPE : OMX_U32 {
  OMX_StateInvalid,
  OMX_StateLoaded,
  OMX_StateIdle,
  OMX_StateExecuting,
  OMX_StatePause,
  OMX_StateWaitForResources,
  OMX_StateKhronosExtensions = 0x6F000000,
  OMX_StateVendorStartUnused = 0x7F000000,
  OMX_StateMax = 0x7FFFFFFF
};

enum OMX_ERRORTYPE : OMX_U32 {
  OMX_ErrorNone = 0,
  OMX_ErrorInsufficientResources = 0x80001000,
  OMX_ErrorUndefined = 0x80001001,
  OMX_ErrorInvalidComponentName = 0x80001002,
  OMX_ErrorComponentNotFound = 0x80001003,
  OMX_ErrorInvalidComponent = 0x80001004,
  OMX_ErrorBadParameter = 0x80001005,
  OMX_ErrorNotImplemented = 0x80001006,
  OMX_ErrorUnderflow = 0x80001007,
  OMX_ErrorOverflow = 0x80001008,
  OMX_ErrorHardware = 0x80001009,
  OMX_ErrorInvalidState = 0x8000100A,
  OMX_ErrorStreamCorrupt = 0x8000100B,
  OMX_ErrorPortsNotCompatible = 0x8000100C,
  OMX_ErrorResourcesLost = 0x8000100D,
  OMX_ErrorNoMore = 0x8000100E,
  OMX_ErrorVersionMismatch = 0x8000100F,
  OMX_ErrorNotReady = 0x80001010,
  OMX_ErrorTimeout = 0x80001011,
  OMX_ErrorSameState = 0x80001012,
  OMX_ErrorResourcesPreempted = 0x80001013,
  OMX_ErrorPortUnresponsiveDuringAllocation = 0x80001014,
  OMX_ErrorPortUnresponsiveDuringDeallocation = 0x80001015,
  OMX_ErrorPortUnresponsiveDuringStop = 0x80001016,
  OMX_ErrorIncorrectStateTransition = 0x80001017,
  OMX_ErrorIncorrectStateOperation = 0x80001018,
  OMX_ErrorUnsupportedSetting = 0x80001019,
  OMX_ErrorUnsupportedIndex = 0x8000101A,
  OMX_ErrorBadPortIndex = 0x8000101B,
  OMX_ErrorPortUnpopulated = 0x8000101C,
  OMX_ErrorComponentSuspended = 0x8000101D,
  OMX_ErrorDynamicResourcesUnavailable = 0x8000101E,
  OMX_ErrorMbErrorsInFrame = 0x8000101F,
  OMX_ErrorFormatNotDetected = 0x80001020,
  OMX_ErrorContentPipeOpenFailed = 0x80001021,
  OMX_ErrorContentPipeCreationFailed = 0x80001022,
  OMX_ErrorSeperateTablesUsed = 0x80001023,
  OMX_ErrorTunnelingUnsupported = 0x80001024,
  OMX_ErrorKhronosExtensions = 0x8F000000,
  OMX_ErrorVendorStartUnused = 0x90000000,

  // The system's own codes carried in nEOSErrorCode of an end-of-stream buffer.
  OMX_ErrorVendorAudioCodecOpenFailed = 0x9000001D,
  OMX_ErrorVendorDecodingFailed = 0x9000001E,
  OMX_ErrorVendorFileOpenFailed = 0x9000001F,
  OMX_ErrorVendorFileCloseFailed = 0x90000020,

  OMX_ErrorMax = 0x7FFFFFFF
};

enum OMX_EVENTTYPE : OMX_U32 {
  OMX_EventCmdComplete,
  OMX_EventError,
  OMX_EventMark,
  OMX_EventPortSettingsChanged,
  OMX_EventBufferFlag,
  OMX_EventResourcesAcquired,
  OMX_EventComponentResumed,
  OMX_EventDynamicResourcesAvailable,
  OMX_EventPortFormatDetected,
  OMX_EventKhronosExtensions = 0x6F000000,
  OMX_EventVendorStartUnused = 0x7F000000,

  // The system's own events, from components to engines.
  OMX_EventVendorReleaseDisplayIndex = 0x7F000001,  // pEventData: display index of a shown frame
  OMX_EventVendorFirstFrameOutput = 0x7F000002,
  OMX_EventVendorScanFrameDone = 0x7F000003,

  OMX_EventMax = 0x7FFFFFFF
};

enum OMX_BUFFERSUPPLIERTYPE : OMX_U32 {
  OMX_BufferSupplyUnspecified = 0,
  OMX_BufferSupplyInput,
  OMX_BufferSupplyOutput,
  OMX_BufferSupplyKhronosExtensions = 0x6F000000,
  OMX_BufferSupplyVendorStartUnused = 0x7F000000,
  OMX_BufferSupplyMax = 0x7FFFFFFF
};

struct OMX_PARAM_BUFFERSUPPLIERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BUFFERSUPPLIERTYPE eBufferSupplier;
};

#define OMX_PORTTUNNELFLAG_READONLY 0x00000001

struct OMX_TUNNELSETUPTYPE {
  OMX_U32 nTunnelFlags;
  OMX_BUFFERSUPPLIERTYPE eSupplier;
};

#define OMX_BUFFERFLAG_EOS 0x00000001
#define OMX_BUFFERFLAG_STARTTIME 0x00000002
#define OMX_BUFFERFLAG_DECODEONLY 0x00000004
#define OMX_BUFFERFLAG_DATACORRUPT 0x00000008
#define OMX_BUFFERFLAG_ENDOFFRAME 0x00000010
#define OMX_BUFFERFLAG_SYNCFRAME 0x00000020
#define OMX_BUFFERFLAG_EXTRADATA 0x00000040
#define OMX_BUFFERFLAG_CODECCONFIG 0x00000080
// The system's own flag: the last key frame of the file was decoded.
#define OMX_BUFFERFLAG_LASTKEYFRAME 0x00000200

// The standard 1.1 buffer header extended by the system's three fields at its end.
struct OMX_BUFFERHEADERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8* pBuffer;
  OMX_U32 nAllocLen;
  OMX_U32 nFilledLen;
  OMX_U32 nOffset;
  OMX_PTR pAppPrivate;
  OMX_PTR pPlatformPrivate;
  OMX_PTR pInputPortPrivate;
  OMX_PTR pOutputPortPrivate;
  OMX_HANDLETYPE hMarkTargetComponent;
  OMX_PTR pMarkData;
  OMX_U32 nTickCount;
  OMX_TICKS nTimeStamp;
  OMX_U32 nFlags;
  OMX_U32 nOutputPortIndex;
  OMX_U32 nInputPortIndex;
  OMX_S64 nKeyFramePTS;   // ms of the last key frame the video decoder output
  float fPlaySpeed;       // play speed at which the demuxer read the data
  OMX_U32 nEOSErrorCode;  // reason sent with an end-of-stream buffer
};

struct OMX_CALLBACKTYPE {
  OMX_ERRORTYPE(*EventHandler)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_EVENTTYPE eEvent, OMX_U32 nData1, OMX_U32 nData2,
   OMX_PTR pEventData);
  OMX_ERRORTYPE(*EmptyBufferDone)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_BUFFERHEADERTYPE* pBuffer);
  OMX_ERRORTYPE (*FillBufferDone)(OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_BUFFERHEADERTYPE* pBuffer);
};

// Core functions. Only OMX_SetupTunnel is used by the system; the rest are declared as the
// standard names them.
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_Init(void);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_Deinit(void);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_ComponentNameEnum(OMX_STRING cComponentName, OMX_U32 nNameLength,
                                                         OMX_U32 nIndex);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_GetHandle(OMX_HANDLETYPE* pHandle, OMX_STRING cComponentName,
                                                 OMX_PTR pAppData, OMX_CALLBACKTYPE* pCallBacks);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_FreeHandle(OMX_HANDLETYPE hComponent);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_SetupTunnel(OMX_HANDLETYPE hOutput, OMX_U32 nPortOutput,
                                                   OMX_HANDLETYPE hInput, OMX_U32 nPortInput);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_GetComponentsOfRole(OMX_STRING role, OMX_U32* pNumComps,
                                                           OMX_U8** compNames);
OMX_API OMX_ERRORTYPE OMX_APIENTRY OMX_GetRolesOfComponent(OMX_STRING compName, OMX_U32* pNumRoles,
                                                           OMX_U8** roles);

static_assert(sizeof(OMX_COMMANDTYPE) == 4);
static_assert(sizeof(OMX_STATETYPE) == 4);
static_assert(sizeof(OMX_ERRORTYPE) == 4 && OMX_ErrorInsufficientResources > 0);
static_assert(sizeof(OMX_EVENTTYPE) == 4);
static_assert(sizeof(OMX_BUFFERSUPPLIERTYPE) == 4);
static_assert(OMX_ErrorUnsupportedIndex == 0x8000101A && OMX_ErrorTunnelingUnsupported == 0x80001024);
static_assert(sizeof(OMX_PARAM_BUFFERSUPPLIERTYPE) == 16);
static_assert(sizeof(OMX_TUNNELSETUPTYPE) == 8);
// 96 bytes on the 32-bit device; on the host the pointers widen and nSize holds sizeof.
static_assert(sizeof(void*) != 4 || sizeof(OMX_BUFFERHEADERTYPE) == 96);
static_assert(sizeof(void*) != 8 || sizeof(OMX_BUFFERHEADERTYPE) == 128);
