// The one-live-instance rule of the clock, the sink and the volume filter. Only a successful
// construction holds the count, so a new instance can follow once the first is destroyed.
#pragma once

#include <atomic>

// Takes the count for a new instance; false (nothing taken) while another one lives.
inline bool omx_component_instance_claim(std::atomic<int>& live) {
  if (live.fetch_add(1) == 0) return true;
  live.fetch_sub(1);
  return false;
}

// Gives the count back when this instance held it.
inline void omx_component_instance_release(std::atomic<int>& live, bool& held) {
  if (held) live.fetch_sub(1);
  held = false;
}
