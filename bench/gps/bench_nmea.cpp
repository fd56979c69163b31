// Throughput of the receiver input on the recorded logs of real receivers: bytes per second through
// the framing alone (byte by byte, and in port-sized chunks as the driver frames), and bytes and
// fixes per second through the whole driver (framing, decoding, fix assembly), fed in port-sized
// chunks as a reader thread feeds it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gps/DriverNMEA.h"
#include "gps/NmeaLexer.h"

namespace {

// Every recorded log, one after the other; empty when the data folder is absent.
const std::string& recorded_logs() {
  static const std::string all = [] {
    std::string bytes;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(MONTARO_SHARED_DATA) / "nmea";
    std::vector<std::filesystem::path> logs;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      if (e.path().extension() == ".nmea") logs.push_back(e.path());
    std::sort(logs.begin(), logs.end());
    for (const auto& log : logs) {
      std::ifstream in(log, std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
  }();
  return all;
}

// Frames every recorded log once per iteration with `frame` (lexer, bytes -> sentences framed).
template <typename Frame>
void run_framing(benchmark::State& state, Frame frame) {
  const std::string& bytes = recorded_logs();
  if (bytes.empty()) {
    state.SkipWithError("recorded data folder absent");
    return;
  }
  std::int64_t sentences = 0;
  for (auto _ : state) {
    gps::NmeaLexer lexer;
    sentences += frame(lexer, bytes);
    benchmark::DoNotOptimize(sentences);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsRate);
}

void BM_Framing(benchmark::State& state) {
  run_framing(state, [](gps::NmeaLexer& lexer, const std::string& bytes) {
    std::int64_t n = 0;
    for (char c : bytes) n += lexer.push(c) ? 1 : 0;
    return n;
  });
}
BENCHMARK(BM_Framing);

// The framing as the driver runs it: a port's chunk at a time.
void BM_FramingChunks(benchmark::State& state) {
  run_framing(state, [](gps::NmeaLexer& lexer, const std::string& bytes) {
    std::int64_t n = 0;
    for (std::size_t at = 0; at < bytes.size(); at += gps::receive_chunk_size) {
      const std::size_t chunk = std::min(gps::receive_chunk_size, bytes.size() - at);
      for (std::size_t taken = 0; taken < chunk;) {
        taken += lexer.push(bytes.data() + at + taken, chunk - taken);
        if (lexer.complete()) ++n;
      }
    }
    return n;
  });
}
BENCHMARK(BM_FramingChunks);

void BM_Driver(benchmark::State& state) {
  const std::string& bytes = recorded_logs();
  if (bytes.empty()) {
    state.SkipWithError("recorded data folder absent");
    return;
  }
  std::int64_t fixes = 0;
  for (auto _ : state) {
    gps::DriverNMEA driver;
    for (std::size_t at = 0; at < bytes.size(); at += gps::receive_chunk_size) {
      driver.receive(bytes.data() + at, std::min(gps::receive_chunk_size, bytes.size() - at));
      while (driver.pop_fix()) ++fixes;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["fixes/s"] = benchmark::Counter(static_cast<double>(fixes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Driver);

}  // namespace
