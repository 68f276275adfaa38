// The device's service table for the codec kit: the program's memory (SOC_ allocation),
// physical-memory and file (SOC_ files, routed by the board) functions. Every engine that
// creates a kit instance registers this one table.
#pragma once

#include "cdk/cdk_types.h"

cdk_service_table_t cdk_device_service_table();
