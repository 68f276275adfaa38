// The program state the main thread and the animation share.
#include "updater.h"

int g_iLanguage = 0;
std::atomic<bool> g_bThreadAnimateReady{false};
std::atomic<bool> g_bUpdated{false};
std::atomic<bool> g_bUpdateFailed{false};
