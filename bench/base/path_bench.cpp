// Path comparisons run for every file a trip search finds against every loaded trip, each
// expanding and lower-casing two paths; these measure one comparison with and without a macro.
#include <benchmark/benchmark.h>

#include "base/Path.h"

static void BM_SamePathWithDocumentsMacro(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        liba::is_same_path(L"%my_documents%/My Montaro/Ride 2024-02-03.stat", L"/home/anna/Documents/My Montaro/x.stat"));
  }
}
BENCHMARK(BM_SamePathWithDocumentsMacro);

static void BM_SamePathWithProgramMacro(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(liba::is_same_path(L"%app_path%\\Ride.stat", L"/opt/montaro/ride.stat"));
  }
}
BENCHMARK(BM_SamePathWithProgramMacro);

static void BM_SamePathPlain(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        liba::is_same_path(L"/media/anna/Storage Card/My Montaro/Ride.stat", L"/media/anna/storage card/my montaro/ride.stat"));
  }
}
BENCHMARK(BM_SamePathPlain);
