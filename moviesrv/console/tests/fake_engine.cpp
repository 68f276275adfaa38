/*
 * Stands in for the video engine with a table of small functions that append a text line to a
 * shared log and answer from a shared script. Installing it resets both and then hands the table
 * to the process layer; a test sets script fields, lets commands run and reads a copy of the log.
 * One mutex guards the log and the functions' reads of the script, since handlers may run on
 * another thread than the test.
 */
#include "fake_engine.h"

#include "soc_video_dec_engine.h"

namespace {

std::mutex g_lock;
fake_engine_script g_script;
std::vector<std::string> g_calls;

void log(const std::string& call) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.push_back(call);
}

// Takes a pointer to member, so one locked reader serves all the int fields of the script.
int script(int fake_engine_script::*field) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_script.*field;
}

uint32_t time_of(uint32_t fake_engine_script::*field) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_script.*field;
}

// Filled by position, so the order must match the members of soc_video_engine. The time, seekable
// and no_audio queries aren't logged, which keeps the last log entry the last action even when a
// handler asks for the time afterwards. The final entry, the sleep, returns at once so that tests
// don't wait for seeks to settle.
constexpr soc_video_engine conFake = {
    [](const char* path) { log(std::string("path ") + path); return (int)std::string(path).size(); },
    [](const char*, uint32_t) { log("open"); return script(&fake_engine_script::open); },
    [] { log("close"); return 0; },
    [](uint32_t ms) { log("play " + std::to_string(ms)); return script(&fake_engine_script::play); },
    [](uint32_t) { log("pause"); return script(&fake_engine_script::pause); },
    [](int ms) { log("seek " + std::to_string(ms)); return script(&fake_engine_script::seek); },
    [] { log("stop"); },
    [](float speed, int, int) { log("scan " + std::to_string(speed)); return 0; },
    [](int n) { log("step " + std::to_string(n)); return 4; },
    [] { return time_of(&fake_engine_script::current_ms); },
    [] { return time_of(&fake_engine_script::total_ms); },
    [] { return script(&fake_engine_script::seekable); },
    [] { return script(&fake_engine_script::no_audio); },
    [](const char*, int, int, int, uint16_t*) { log("thumbnail"); return 0; },
    [] { return time_of(&fake_engine_script::total_ms); },
    [](int, int, int, int, void*) { log("capture"); return 0u; },
    [] { log("measure"); },
    [] { log("screen size"); },
    [](int mode) { log("tvout " + std::to_string(mode)); },
    [](int, int, int, int) { log("destination"); },
    [](int) { return 0; },
    [](int) { return 0; },
    [](int mode) { log("spdif " + std::to_string(mode)); },
    [](int) { return 0; },
    [](const char*) { return 0; },
    [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0; },
    [](uint32_t, uint32_t, uint32_t, uint32_t) { return 1; },
    [](unsigned) {},
};

}  // namespace

void fake_engine_install() {
  {
    // The inner block ends the lock before the engine is switched, so the mutex is not held during
    // that call.
    std::lock_guard<std::mutex> hold(g_lock);
    g_script = fake_engine_script{};
    g_calls.clear();
  }
  SOC_Video_Dec_Set_Engine(&conFake);
}

void fake_engine_remove() { SOC_Video_Dec_Set_Engine(nullptr); }

fake_engine_script& fake_engine() { return g_script; }

std::vector<std::string> fake_engine_calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  // The copy is made under the lock, so the caller can walk it while another thread goes on
  // logging.
  return g_calls;
}

void fake_engine_clear_calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}
