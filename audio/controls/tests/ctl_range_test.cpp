#include "ctl_test_support.h"
