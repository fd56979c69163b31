// Feeds arbitrary octets to the language-file reader, decoded as a language file is, and checks
// what the line rules promise: keys are never empty and hold no white space, values never hold a
// line end, and the translator answers each key with the last value the file gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "base/Stream.h"
#include "base/StringTranslator.h"
#include "base/Text.h"
#include "fuzz/support/Fuzzing.h"

using montaro::fuzzing::check;

// The translator's default files are looked for beside a program that does not exist, so each run
// costs no file-system walk.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("MONTARO_MODULE_PATH", "/nonexistent-montaro/montaro", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  montaro::fuzzing::MemoryReader file(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::wstring text = liba::Stream::read_text(file, liba::Stream::whole);

  std::map<std::wstring, std::wstring> last;
  liba::read_language_entries(text, [&](std::wstring key, std::wstring value) {
    check(!key.empty());
    for (wchar_t c : key) check(!liba::is_space(c));
    check(value.find_first_of(L"\r\n") == std::wstring::npos);
    last[key] = value;
  });
  liba::StringTranslator translator(L"");
  translator.add_entries(text);
  for (const auto& [key, value] : last) check(translator.translate(key, L"\x1F") == value);
  return 0;
}
