// The sink's DDC channel, the EDID reader and the hot-plug detector. Every function returns 1
// for yes or success and 0 for no or failure unless it says otherwise.
#pragma once

#include <cstdint>

#include "hdmi_api.h"

// DDC channel over "/dev/i2c-ddc" (device addresses in the 8-bit form).
int DDCOpen();
int DDCClose();
int EDDCRead(uint8_t segment_address, uint8_t segment, uint8_t address, uint8_t offset, int size, uint8_t* buffer);
int DDCRead(uint8_t address, uint8_t offset, int size, uint8_t* buffer);
int DDCWrite(uint8_t address, uint8_t offset, int size, const uint8_t* bytes);

// EDID reader.
int EDIDOpen();
int EDIDClose();
void EDIDReset();
int EDIDRead();
int EDIDHDMIModeSupport(const HDMIVideoParameter* video);
int EDIDVideoModeSupport(const HDMIVideoParameter* video);
int EDIDAudioModeSupport(const HDMIAudioParameter* audio);
int EDIDGetCECPhysicalAddress(int* address);
void EDIDInfo();
int EDIDReadBlock(int block, uint8_t* buffer);
int Read_EEDIDBlock(int block, uint8_t* buffer);
extern const uint8_t EDID_Sample[256];

// Hot-plug detector over "/dev/hpd".
enum : int32_t { HPD_CABLE_OUT = 0, HPD_CABLE_IN = 1 };
int HPDOpen();
int HPDClose();
int HPDSetCallback(int (*callback)(int state));
int HPDStart();
int HPDStop();
int HPDGetCableStatus(int* state);
