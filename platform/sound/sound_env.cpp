// Points ALSA at the device's configuration before the first ALSA call of any program or
// test that links the sound card, so that "plug:soc" and the device's mixer exist.
#include <cstdlib>

namespace {

__attribute__((constructor)) void sound_env_init() { setenv("ALSA_CONFIG_PATH", SOC_SOUND_CONFIG, 1); }

}  // namespace
