// Any bytes as a compiled skin: the loader's check, and on what passes it every lookup, the form
// variant choice and the translation passes. Nothing may crash, hang or read outside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/SkinExercise.h"
#include "tests/support/SkinFakes.h"
#include "ui/Properties.h"
#include "ui/SkinScale.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)skinner::header_matches(data, size, L"MontaroTest", {480, 640});
  for (const platform::gfx::Size screen : {platform::gfx::Size{240, 320}, platform::gfx::Size{480, 640}}) {
    montaro::testing::FakeSkinHost host;
    host.screen = screen;
    host.work_area = {screen.width, screen.height - 54};
    host.default_language = {{L"Speed", L"Tempo"}, {L"form.Main.btnStart.Text", L"Los"}, {L"kind.Frame.Text", L"-"},
                             {L"FORM.Main.Text", L"Haupt"}, {L"Start", L"Anfang"}};
    host.language_files[L"more.lng"] = {{L"Untitled", L"Ohne Titel"}, {L"kind.Button.Text", L"Knopf"}};
    const auto skin = skinner::Properties::create_from_image(host, bytes, L"fuzz.skin", screen);
    montaro::testing::exercise_skin(*skin);
    if (skin->has_skin() && skin->load_language(L"more.lng")) montaro::testing::exercise_skin(*skin);
  }
  return 0;
}
