// Loading and reading a compiled skin: the load (check of the whole image and the translation
// pass), a lookup of a control's own value, one that walks a chain of kinds, an absent key (the
// default; no allocation), and the variant walk when the asked-for form changes.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/SkinFakes.h"
#include "tools/skinc/Commands.h"
#include "ui/Properties.h"

namespace {

using montaro::testing::FakeSkinHost;

// 100 forms of 10 controls each, and a chain of 8 kinds.
std::vector<std::uint8_t> big_skin() {
  // The benchmarks below look up Form50, ctl5, K7 and Deep by name, so these have to stay in the
  // generated skin. Deep stands in K0 alone; K1 to K7 each name the kind before them as base and
  // add just a key of their own.
  std::string xml = "<skin name=\"Bench\"><resolution width=\"240\" height=\"320\"/>";
  xml += "<kind name=\"K0\"><int key=\"Deep\">7</int><string key=\"Text\">Hello</string></kind>";
  for (int k = 1; k < 8; ++k)
    xml += "<kind name=\"K" + std::to_string(k) + "\" base=\"K" + std::to_string(k - 1) + "\"><int key=\"Own" +
           std::to_string(k) + "\">1</int></kind>";
  for (int f = 0; f < 100; ++f) {
    // The height differs from form to form: Form0 is 100 high, Form50 150 and Form99 199.
    xml += "<form name=\"Form" + std::to_string(f) + "\"><pair key=\"Size\" x=\"240\" y=\"" + std::to_string(100 + f) +
           "\"/>";
    for (int c = 0; c < 10; ++c)
      xml += "<control name=\"ctl" + std::to_string(c) + "\" type=\"Button\" kind=\"K7\"><string key=\"Text\">Item " +
             std::to_string(c) + "</string><pair key=\"Size\" x=\"10\" y=\"10\"/></control>";
    xml += "</form>";
  }
  xml += "</skin>";
  skinc::Diagnostics d;
  return skinc::compile_source(xml, "bench.xml", false, d).value_or(std::vector<std::uint8_t>{});
}

// The skin is compiled at the first call and kept for the rest of the run; later calls return the
// same bytes.
const std::vector<std::uint8_t>& image() {
  static const std::vector<std::uint8_t> bytes = big_skin();
  return bytes;
}

void BM_LoadSkin(benchmark::State& state) {
  FakeSkinHost host;
  // The first entry's key is the text that ctl3 carries in each of the 100 forms; the second is a
  // path to the text of kind K0.
  host.default_language = {{L"Item 3", L"Eintrag 3"}, {L"kind.K0.Text", L"Hallo"}};
  for (auto _ : state) {
    auto skin = skinner::Properties::create_from_image(host, image(), L"bench.skin", {240, 320});
    benchmark::DoNotOptimize(skin->has_skin());
    // The host lives through all iterations, so its log is emptied each time to keep it from
    // growing with their number.
    host.log_lines.clear();
  }
  // The rate refers to the size of the compiled image, not to that of the XML.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image().size()));
}

void BM_LookupOwnValue(benchmark::State& state) {
  FakeSkinHost host;
  const auto skin = skinner::Properties::create_from_image(host, image(), L"bench.skin", {240, 320});
  // Size stands on the control itself as 10 by 10, and no kind in the chain defines it.
  for (auto _ : state) benchmark::DoNotOptimize(skin->get_point(L"K7", L"ctl5", L"Form50", L"Size", {}));
}

void BM_LookupThroughEightKinds(benchmark::State& state) {
  FakeSkinHost host;
  const auto skin = skinner::Properties::create_from_image(host, image(), L"bench.skin", {240, 320});
  // Neither ctl5 nor K7 down to K1 has Deep, so the answer 7 comes from K0, the eighth kind. It
  // differs from the default 0, which a failed lookup would give.
  for (auto _ : state) benchmark::DoNotOptimize(skin->get_int(L"K7", L"ctl5", L"Form50", L"Deep", 0));
}

void BM_LookupAbsentKey(benchmark::State& state) {
  FakeSkinHost host;
  const auto skin = skinner::Properties::create_from_image(host, image(), L"bench.skin", {240, 320});
  // No element of the skin has this key, so the lookup can end only in the default.
  for (auto _ : state) benchmark::DoNotOptimize(skin->get_int(L"K7", L"ctl5", L"Form50", L"Absent", 0));
}

void BM_VariantWalkOnFormChange(benchmark::State& state) {
  FakeSkinHost host;
  const auto skin = skinner::Properties::create_from_image(host, image(), L"bench.skin", {240, 320});
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // The form alternates, Form10 first and then Form20, so each call asks for another form than
    // the one before. Asking for the same form twice would leave out the change that is to be
    // measured.
    benchmark::DoNotOptimize(skin->child_count(flip ? L"Form10" : L"Form20"));
  }
}

BENCHMARK(BM_LoadSkin);
BENCHMARK(BM_LookupOwnValue);
BENCHMARK(BM_LookupThroughEightKinds);
BENCHMARK(BM_LookupAbsentKey);
BENCHMARK(BM_VariantWalkOnFormChange);

}  // namespace
