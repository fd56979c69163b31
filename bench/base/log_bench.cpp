// The log reads its switch from the registry file at every call, on every thread, also while it is
// off: a serial reader logs each sentence. These measure that call with the log off and on, and the
// registry read beneath it, on a registry file of their own.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Log.h"
#include "base/Registry.h"

namespace {

// A program folder and a configuration folder of the benchmark's own, made once.
const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "montaro-bench-XXXXXX").string();
    std::filesystem::path made = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(made / "config" / "montaro");
    ::setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
    ::setenv("MONTARO_MODULE_PATH", (made / "montaro").c_str(), 1);
    return made;
  }();
  [[maybe_unused]] static const bool cleaned_up_at_exit = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  return dir;
}

void set_log(bool on) {
  const auto file = folder() / "config" / "montaro" / "registry.reg";
  std::ofstream(file, std::ios::trunc) << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Kelvora]\n\"Log\"=dword:0000000"
                                       << (on ? 1 : 0) << "\n";
  // As the file stands a while after an edit: its time stamp old enough to be trusted.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::seconds(10));
  get_log();
}

void BM_LogLineWhileOff(benchmark::State& state) {
  set_log(false);
  for (auto _ : state) get_log() << L"$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E*62\n";
}
BENCHMARK(BM_LogLineWhileOff);

void BM_LogLineWhileOn(benchmark::State& state) {
  set_log(true);
  for (auto _ : state) get_log() << L"$GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E*62\n";
  set_log(false);
  std::filesystem::remove(folder() / "montaro.txt");
}
BENCHMARK(BM_LogLineWhileOn);

void BM_LogLineWhileOffFromFourThreads(benchmark::State& state) {
  if (state.thread_index() == 0) set_log(false);
  for (auto _ : state) get_log() << L"line\n";
}
BENCHMARK(BM_LogLineWhileOffFromFourThreads)->Threads(4)->UseRealTime();

void BM_RegistryReadDword(benchmark::State& state) {
  set_log(false);
  for (auto _ : state) {
    std::uint32_t v = 0;
    benchmark::DoNotOptimize(os::registry_read_dword(log_registry_key, log_registry_value, v));
  }
}
BENCHMARK(BM_RegistryReadDword);

}  // namespace
