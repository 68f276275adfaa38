// Diagnostics of the server and its front end: the log's info and error forms ("function(line) : ...").
#pragma once

#include "soc_log.h"

#define CS_LOG SOC_LOG
#define CS_ERR SOC_ERR
