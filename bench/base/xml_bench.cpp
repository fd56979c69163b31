// How fast the XML layer turns away an entity-expansion bomb (a text from outside that declares
// entities nested ten deep), next to loading an ordinary labels text of the same size.
#include <benchmark/benchmark.h>

#include <string>

#include "base/Xml.h"

namespace {

std::wstring bomb() {
  std::wstring text = L"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 10; ++i) {
    text += L"<!ENTITY lol" + std::to_wstring(i) + L" \"";
    for (int k = 0; k < 10; ++k) text += L"&lol" + std::to_wstring(i - 1) + L";";
    text += L"\">";
  }
  return text + L"]><lolz>&lol10;</lolz>";
}

std::wstring labels(std::size_t size) {
  std::wstring text = L"<Labels>";
  while (text.size() < size) text += L"<Label name=\"Hut\"><GPSPoint altitude=\"46.5\" longitude=\"7.9\"/></Label>";
  return text + L"</Labels>";
}

void BM_RejectEntityBomb(benchmark::State& state) {
  const std::wstring text = bomb();
  for (auto _ : state) {
    const liba::ComHolder doc = liba::xml_load_string(text);
    if (!doc.empty()) state.SkipWithError("the bomb was loaded");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RejectEntityBomb);

void BM_LoadLabelsText(benchmark::State& state) {
  const std::wstring text = labels(bomb().size());
  for (auto _ : state) benchmark::DoNotOptimize(liba::xml_load_string(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadLabelsText);

}  // namespace
