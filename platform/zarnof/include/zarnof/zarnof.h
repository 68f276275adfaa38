// The platform library: one include for a program that uses it.
#pragma once

#include "zarnof/zarnof_types.h"
#include "zarnof/zarnof_chip.h"
#include "zarnof/zarnof_ipc.h"
#include "zarnof/zarnof_time.h"
#include "zarnof/zarnof_session.h"
#include "zarnof/zarnof_window.h"
#include "zarnof/zarnof_process.h"
#include "zarnof/zarnof_system.h"
#include "zarnof/zarnof_path.h"
#include "zarnof/zarnof_file.h"
#include "zarnof/zarnof_string.h"
#include "zarnof/zarnof_codepage.h"
#include "zarnof/zarnof_thread.h"
#include "zarnof/zarnof_playlist.h"
#include "zarnof/zarnof_power.h"
