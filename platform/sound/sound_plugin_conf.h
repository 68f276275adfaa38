// The configuration fields the plugins take: "comment", "type" and "hint" are ALSA's own.
#pragma once

#include <alsa/asoundlib.h>

#include <cstring>

// Reads the plugin's fields: `key` (may be null) into *value as a string; any other field
// is an error (-EINVAL, reported through SNDERR).
inline int sound_plugin_conf(snd_config_t* conf, const char* key, const char** value) {
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) continue;
    if (key && strcmp(id, key) == 0 && snd_config_get_string(n, value) == 0) continue;
    SNDERR("Unknown field %s", id);
    return -EINVAL;
  }
  return 0;
}
