// The platform library: one include for a program that uses it.
#pragma once

#include "zarnof/zarnof_types.h"
#include "zarnof/zarnof_chip.h"
#include "zarnof/zarnof_ipc.h"
#include "zarnof/zarnof_time.h"
