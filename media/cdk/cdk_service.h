// The device's service table for the codec kit: the program's memory (SOC_ allocation),
// physical-memory and file (SOC_ files, routed by the board) functions. Every engine that
// creates a kit instance registers this one table.
#pragma once

#include "cdk/cdk_types.h"

cdk_service_table_t cdk_device_service_table();

// An engine's kit teardown at the end of a file: the open codec closed, the instance destroyed
// (*handle cleared) and the kit's register and bitstream mappings given back; nothing without
// an instance.
void cdk_engine_kit_teardown(void** handle);
