// OpenMAX IL 1.1 component: port definition, port-type summary, priority, role, the component
// record with its entry points, and the standard's call-through helpers.
#pragma once

#include "omx/omx_il_audio.h"
#include "omx/omx_il_core.h"
#include "omx/omx_il_image.h"
#include "omx/omx_il_other.h"
#include "omx/omx_il_types.h"
#include "omx/omx_il_video.h"

// Defines what a client and a component share: the records that describe ports, priority and role,
// and the table of function pointers through which a component is driven. A handle is a pointer to
// that table, and the inline helpers cast it, pick the entry point and pass the handle on as first
// argument. Records start with nSize and nVersion so that the receiver can check the layout before
// it reads further. The asserts at the end hold that layout fixed for 32-bit and 64-bit builds.
enum OMX_PORTDOMAINTYPE : OMX_U32 {
  OMX_PortDomainAudio,
  OMX_PortDomainVideo,
  OMX_PortDomainImage,
  OMX_PortDomainOther,
  OMX_PortDomainKhronosExtensions = 0x6F000000,
  OMX_PortDomainVendorStartUnused = 0x7F000000,
  OMX_PortDomainMax = 0x7FFFFFFF
};

// The full description of one port. The caller fills the header and nPortIndex before a get, since
// the index selects the port that answers. The direction and domain describe what the port is,
// while the buffer fields say what must be supplied: nBufferCountActual buffers, not fewer than
// nBufferCountMin, of at least nBufferSize bytes each.
struct OMX_PARAM_PORTDEFINITIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_DIRTYPE eDir;
  OMX_U32 nBufferCountActual;
  OMX_U32 nBufferCountMin;
  OMX_U32 nBufferSize;
  OMX_BOOL bEnabled;
  OMX_BOOL bPopulated;
  OMX_PORTDOMAINTYPE eDomain;
  // The members share the same storage and eDomain tells which one is valid, so check it before
  // reading. Writing one member overwrites the others.
  union {
    OMX_AUDIO_PORTDEFINITIONTYPE audio;
    OMX_VIDEO_PORTDEFINITIONTYPE video;
    OMX_IMAGE_PORTDEFINITIONTYPE image;
    OMX_OTHER_PORTDEFINITIONTYPE other;
  } format;
  OMX_BOOL bBuffersContiguous;
  OMX_U32 nBufferAlignment;
};

// Gives the port numbers of one domain as a range: nPorts = 2 with nStartPortNumber = 1 means
// ports 1 and 2. With nPorts = 0 the range is empty and the start number means nothing.
struct OMX_PORT_PARAM_TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPorts;
  OMX_U32 nStartPortNumber;
};

// Components with the same nGroupID form one group, and nGroupPriority applies to that group as a
// whole.
struct OMX_PRIORITYMGMTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nGroupPriority;
  OMX_U32 nGroupID;
};

// cRole is a fixed array inside the record, so a role name must fit in it with its terminating
// zero.
struct OMX_PARAM_COMPONENTROLETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8 cRole[OMX_MAX_STRINGNAME_SIZE];
};

// The component fills in the function pointers, and clients call through them. The order of the
// members is the binary interface between both sides, so a member that is moved or inserted makes
// code built with the old layout call the wrong function.
struct OMX_COMPONENTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  // Belongs to the component: its entry points get only the handle and reach their own state
  // through this pointer. Clients leave it alone.
  OMX_PTR pComponentPrivate;
  OMX_PTR pApplicationPrivate;

  OMX_ERRORTYPE(*GetComponentVersion)
  (OMX_HANDLETYPE hComponent, OMX_STRING pComponentName, OMX_VERSIONTYPE* pComponentVersion,
   OMX_VERSIONTYPE* pSpecVersion, OMX_UUIDTYPE* pComponentUUID);
  OMX_ERRORTYPE(*SendCommand)
  (OMX_HANDLETYPE hComponent, OMX_COMMANDTYPE Cmd, OMX_U32 nParam1, OMX_PTR pCmdData);
  OMX_ERRORTYPE(*GetParameter)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nParamIndex, OMX_PTR pComponentParameterStructure);
  OMX_ERRORTYPE(*SetParameter)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex, OMX_PTR pComponentParameterStructure);
  OMX_ERRORTYPE(*GetConfig)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex, OMX_PTR pComponentConfigStructure);
  OMX_ERRORTYPE(*SetConfig)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex, OMX_PTR pComponentConfigStructure);
  OMX_ERRORTYPE(*GetExtensionIndex)
  (OMX_HANDLETYPE hComponent, OMX_STRING cParameterName, OMX_INDEXTYPE* pIndexType);
  OMX_ERRORTYPE (*GetState)(OMX_HANDLETYPE hComponent, OMX_STATETYPE* pState);
  // Sent to each side of a tunnel with that side's own handle and port first. OMX_SetupTunnel also
  // calls it with a null peer, and when it undoes a tunnel pTunnelSetup is null too, so an
  // implementation must look at hTunneledComp before it touches the setup record.
  OMX_ERRORTYPE(*ComponentTunnelRequest)
  (OMX_HANDLETYPE hComp, OMX_U32 nPort, OMX_HANDLETYPE hTunneledComp, OMX_U32 nTunneledPort,
   OMX_TUNNELSETUPTYPE* pTunnelSetup);
  // The caller supplies the memory in pBuffer and the component makes only the header for it; with
  // AllocateBuffer the component provides both.
  OMX_ERRORTYPE(*UseBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBufferHdr, OMX_U32 nPortIndex, OMX_PTR pAppPrivate,
   OMX_U32 nSizeBytes, OMX_U8* pBuffer);
  OMX_ERRORTYPE(*AllocateBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBuffer, OMX_U32 nPortIndex, OMX_PTR pAppPrivate,
   OMX_U32 nSizeBytes);
  // The port comes before the header here, unlike in UseBuffer and AllocateBuffer.
  OMX_ERRORTYPE (*FreeBuffer)(OMX_HANDLETYPE hComponent, OMX_U32 nPortIndex, OMX_BUFFERHEADERTYPE* pBuffer);
  OMX_ERRORTYPE (*EmptyThisBuffer)(OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE* pBuffer);
  OMX_ERRORTYPE (*FillThisBuffer)(OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE* pBuffer);
  // No inline helper below covers this entry, ComponentDeInit, ComponentTunnelRequest or
  // ComponentRoleEnum; they are called through the record itself.
  OMX_ERRORTYPE (*SetCallbacks)(OMX_HANDLETYPE hComponent, OMX_CALLBACKTYPE* pCallbacks, OMX_PTR pAppData);
  OMX_ERRORTYPE (*ComponentDeInit)(OMX_HANDLETYPE hComponent);
  OMX_ERRORTYPE(*UseEGLImage)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBufferHdr, OMX_U32 nPortIndex, OMX_PTR pAppPrivate,
   void* eglImage);
  OMX_ERRORTYPE (*ComponentRoleEnum)(OMX_HANDLETYPE hComponent, OMX_U8* cRole, OMX_U32 nIndex);
};

// The standard's call-through macros, as inline functions: each calls the entry point of the
// component record behind the handle.
static inline OMX_COMPONENTTYPE* omx_component_of(OMX_HANDLETYPE h) {
  // A plain cast without a check: a null handle is dereferenced by the helper that called this, so
  // callers must test it first.
  return static_cast<OMX_COMPONENTTYPE*>(h);
}

// As in the helpers that follow, the component's result is returned unchanged. The entry point
// must have been set, because a null function pointer is not caught.
static inline OMX_ERRORTYPE OMX_GetComponentVersion(OMX_HANDLETYPE h, OMX_STRING name,
                                                    OMX_VERSIONTYPE* compVersion,
                                                    OMX_VERSIONTYPE* specVersion, OMX_UUIDTYPE* uuid) {
  return omx_component_of(h)->GetComponentVersion(h, name, compVersion, specVersion, uuid);
}
static inline OMX_ERRORTYPE OMX_SendCommand(OMX_HANDLETYPE h, OMX_COMMANDTYPE cmd, OMX_U32 param,
                                            OMX_PTR cmdData) {
  return omx_component_of(h)->SendCommand(h, cmd, param, cmdData);
}
// The index decides which record type param must point to. The compiler can't check this through
// OMX_PTR, so a wrong pair shows only at run time.
static inline OMX_ERRORTYPE OMX_GetParameter(OMX_HANDLETYPE h, OMX_INDEXTYPE index, OMX_PTR param) {
  return omx_component_of(h)->GetParameter(h, index, param);
}
static inline OMX_ERRORTYPE OMX_SetParameter(OMX_HANDLETYPE h, OMX_INDEXTYPE index, OMX_PTR param) {
  return omx_component_of(h)->SetParameter(h, index, param);
}
static inline OMX_ERRORTYPE OMX_GetConfig(OMX_HANDLETYPE h, OMX_INDEXTYPE index, OMX_PTR config) {
  return omx_component_of(h)->GetConfig(h, index, config);
}
static inline OMX_ERRORTYPE OMX_SetConfig(OMX_HANDLETYPE h, OMX_INDEXTYPE index, OMX_PTR config) {
  return omx_component_of(h)->SetConfig(h, index, config);
}
static inline OMX_ERRORTYPE OMX_GetExtensionIndex(OMX_HANDLETYPE h, OMX_STRING name, OMX_INDEXTYPE* index) {
  return omx_component_of(h)->GetExtensionIndex(h, name, index);
}
static inline OMX_ERRORTYPE OMX_GetState(OMX_HANDLETYPE h, OMX_STATETYPE* state) {
  return omx_component_of(h)->GetState(h, state);
}
// hdr is an output: the component stores there the address of the header that later calls use to
// name this buffer.
static inline OMX_ERRORTYPE OMX_UseBuffer(OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE** hdr, OMX_U32 port,
                                          OMX_PTR appPrivate, OMX_U32 size, OMX_U8* buffer) {
  return omx_component_of(h)->UseBuffer(h, hdr, port, appPrivate, size, buffer);
}
static inline OMX_ERRORTYPE OMX_AllocateBuffer(OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE** hdr, OMX_U32 port,
                                               OMX_PTR appPrivate, OMX_U32 size) {
  return omx_component_of(h)->AllocateBuffer(h, hdr, port, appPrivate, size);
}
static inline OMX_ERRORTYPE OMX_FreeBuffer(OMX_HANDLETYPE h, OMX_U32 port, OMX_BUFFERHEADERTYPE* hdr) {
  return omx_component_of(h)->FreeBuffer(h, port, hdr);
}
static inline OMX_ERRORTYPE OMX_EmptyThisBuffer(OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE* hdr) {
  return omx_component_of(h)->EmptyThisBuffer(h, hdr);
}
static inline OMX_ERRORTYPE OMX_FillThisBuffer(OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE* hdr) {
  return omx_component_of(h)->FillThisBuffer(h, hdr);
}
static inline OMX_ERRORTYPE OMX_UseEGLImage(OMX_HANDLETYPE h, OMX_BUFFERHEADERTYPE** hdr, OMX_U32 port,
                                            OMX_PTR appPrivate, void* eglImage) {
  return omx_component_of(h)->UseEGLImage(h, hdr, port, appPrivate, eglImage);
}

static_assert(sizeof(OMX_PORTDOMAINTYPE) == 4);
static_assert(sizeof(OMX_PORT_PARAM_TYPE) == 16);
static_assert(sizeof(OMX_PRIORITYMGMTTYPE) == 16);
// The 8-byte header leaves 128 bytes for the role name.
static_assert(sizeof(OMX_PARAM_COMPONENTROLETYPE) == 136);
// 96 and 88 bytes on the 32-bit device; pointers widen on the host and nSize holds sizeof.
static_assert(sizeof(void*) != 4 || sizeof(OMX_PARAM_PORTDEFINITIONTYPE) == 96);
// Two 4-byte fields, two data pointers and 18 function pointers: 8 + 20 * 4 = 88. An added entry
// point fails the build here.
static_assert(sizeof(void*) != 4 || sizeof(OMX_COMPONENTTYPE) == 88);
// The ten fields before the union take 40 bytes and the two after it 8, so the union takes 64;
// with 4-byte pointers it takes 48.
static_assert(sizeof(void*) != 8 || sizeof(OMX_PARAM_PORTDEFINITIONTYPE) == 112);
// The same 20 pointers at 8 bytes each: 8 + 160 = 168.
static_assert(sizeof(void*) != 8 || sizeof(OMX_COMPONENTTYPE) == 168);
