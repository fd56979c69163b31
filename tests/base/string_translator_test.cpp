/*
 * Pins down how language text is split into keys and values and how StringTranslator finds, loads
 * and looks up such entries. The line rules are tested on plain wide text through
 * read_language_entries, without any file. The other tests mostly write files into a temporary
 * program folder and go through the constructor or load. Entries gather in one table where a later
 * one replaces an earlier one with the same key, and translate returns its second argument when a
 * key is absent.
 */
#include "base/StringTranslator.h"

#include <utility>
#include <vector>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/support/TempDir.h"

using liba::StringTranslator;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

Entries entries_of(std::wstring_view text) {
  Entries out;
  // A vector keeps the order and any duplicates, which a map would hide.
  liba::read_language_entries(text, [&](std::wstring k, std::wstring v) { out.emplace_back(k, v); });
  return out;
}

}  // namespace

// A first word ending in '=' gives up that sign and keeps what follows untouched, so "KEY= OK" has
// the value " OK". Without it the blanks after the key are dropped, but those at the line end
// stay. A key alone on its line must not take the next line as its value: "lonely" gets the empty
// text and "X Y" remains an entry.
TEST(LanguageFile, LineRules) {
  struct Case {
    const char* what;
    std::wstring text;
    Entries expected;
  } cases[] = {
      {"two entries", L"btnOk OK\r\nbtnCancel Cancel\n", {{L"btnOk", L"OK"}, {L"btnCancel", L"Cancel"}}},
      {"value runs to the line end", L"title  Trip  list  \nnext x", {{L"title", L"Trip  list  "}, {L"next", L"x"}}},
      {"key with '=' keeps leading blanks", L"KEY= OK\nK2=\tTab", {{L"KEY", L" OK"}, {L"K2", L"\tTab"}}},
      {"'=' inside the first word", L"a=b c", {{L"a=b", L"c"}}},
      {"'=' alone is no key", L"= x\n=\n", {}},
      {"comment", L"// btnOk ignored\nbtnOk OK", {{L"btnOk", L"OK"}}},
      {"comment marker as part of a word", L"//btnOk x\n///x y", {}},
      {"'//' later in a line", L"url http://example.org // not a comment",
       {{L"url", L"http://example.org // not a comment"}}},
      {"key alone takes the empty value", L"lonely\nX Y", {{L"lonely", L""}, {L"X", L"Y"}}},
      {"key alone with trailing blanks", L"lonely   \r\nX Y", {{L"lonely", L""}, {L"X", L"Y"}}},
      {"key alone at the end", L"a b\nlast", {{L"a", L"b"}, {L"last", L""}}},
      {"'KEY=' at the end", L"KEY=", {{L"KEY", L""}}},
      {"CR, LF and CRLF line ends", L"a 1\rb 2\nc 3\r\nd 4", {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"d", L"4"}}},
      {"indented and blank lines", L"\n\n   \t key value\r\n\r\n\t\n", {{L"key", L"value"}}},
      {"white space other than blanks inside a line", L"a\u00a0\u2003b", {{L"a", L"b"}}},
      {"empty text", L"", {}},
      {"only white space", L" \r\n\t ", {}},
      {"non-ASCII", L"Gr\u00fc\u00dfe Sch\u00f6ne Gr\u00fc\u00dfe \u20ac", {{L"Gr\u00fc\u00dfe", L"Sch\u00f6ne Gr\u00fc\u00dfe \u20ac"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(entries_of(c.text), c.expected) << c.what;
}

namespace {

// Binary mode keeps CR and LF as given, and the unnamed stream closes before a translator opens
// the file.
void spit(const std::filesystem::path& p, std::string_view octets) { std::ofstream(p, std::ios::binary) << octets; }

// The mark in front is what makes the loader take the octets as UTF-16. Each unit adds two octets,
// so the length stays even.
std::string utf16_file(std::wstring_view text) { return "\xFF\xFE" + platform::text::to_utf16le(text); }

// A program folder of its own, holding the program "montaro".
class LanguageFiles : public ::testing::Test {
 protected:
  TempDir folder;
  // Depends on folder being initialised first. The variable places the program in the temporary
  // folder, which is where the default language files are then looked for.
  ScopedEnv module{"MONTARO_MODULE_PATH", (folder / "montaro").string()};
};

}  // namespace

TEST_F(LanguageFiles, Utf16AndWindows1252FilesGiveTheSameEntries) {
  spit(folder / "utf16.lng", utf16_file(L"btnOk OK\r\nbtnCancel Abbr\u00e9ch\r\n"));
  // The literal is split after E9 because c is a hex digit and would be read as part of the
  // escape.
  spit(folder / "ansi.lng", "btnOk OK\r\nbtnCancel Abbr\xE9" "ch\r\n");
  for (const char* file : {"utf16.lng", "ansi.lng"}) {
    // A new translator for each file, so entries from the first cannot make the second pass.
    StringTranslator t(L"");
    ASSERT_TRUE(t.load((folder / file).wstring())) << file;
    EXPECT_EQ(t.translate(L"btnOk", L"?"), L"OK") << file;
    EXPECT_EQ(t.translate(L"btnCancel", L"?"), L"Abbr\u00e9ch") << file;
  }
  // A byte-order mark with an odd length is no UTF-16: the octets are 8-bit text.
  spit(folder / "odd.lng", "\xFF\xFEk v");
  // FF FE, k, a blank and v make five octets, so the mark turns into two ordinary characters at
  // the front of the key.
  StringTranslator t(L"");
  ASSERT_TRUE(t.load((folder / "odd.lng").wstring()));
  EXPECT_EQ(t.translate(L"\u00ff\u00fek", L"?"), L"v");
}

TEST_F(LanguageFiles, TheDefaultFileThenTheSuffixedOneAreLoadedAtConstruction) {
  spit(folder / "montaro.lng", utf16_file(L"btnOk OK\nbtnCancel Cancel\n"));
  spit(folder / "montaro_x.lng", utf16_file(L"btnOk Okay\n"));
  // montaro.lng is loaded first and montaro_x.lng over it: btnOk changes to Okay, while btnCancel,
  // missing from the second file, keeps its text. The reverse order would give OK.
  StringTranslator t(L"_x");
  EXPECT_EQ(t.translate(L"btnOk", L"?"), L"Okay");
  EXPECT_EQ(t.translate(L"btnCancel", L"?"), L"Cancel");
  StringTranslator plain(L"");
  EXPECT_EQ(plain.translate(L"btnOk", L"?"), L"OK");
}

TEST_F(LanguageFiles, NamesAreFoundWhateverTheirLetterCase) {
  spit(folder / "Montaro.LNG", "title Montaro\n");
  StringTranslator t(L"");
  EXPECT_EQ(t.translate(L"title", L"?"), L"Montaro");
  spit(folder / "Deutsch.lng", "title Montaro auf Deutsch\n");
  // %app_path% stands for the program folder, and the lower-case name still finds Deutsch.lng.
  EXPECT_TRUE(t.load(L"%app_path%/deutsch.lng"));
  EXPECT_EQ(t.translate(L"title", L"?"), L"Montaro auf Deutsch");
}

TEST_F(LanguageFiles, AFileThatCannotBeReadChangesNothing) {
  spit(folder / "montaro.lng", "kept yes\n");
  StringTranslator t(L"");
  EXPECT_FALSE(t.load((folder / "missing.lng").wstring()));
  // The pattern is not expanded, although montaro.lng in that folder would match it.
  EXPECT_FALSE(t.load(L"%app_path%/*.lng"));
  std::filesystem::create_directory(folder / "folder.lng");
  EXPECT_FALSE(t.load((folder / "folder.lng").wstring()));
  spit(folder / "huge.lng", "kept no\n");
  // One octet over the limit. The file starts with a valid entry, so loading even part of it would
  // turn "kept" into "no".
  std::filesystem::resize_file(folder / "huge.lng", liba::max_language_file_octets + 1);
  EXPECT_FALSE(t.load((folder / "huge.lng").wstring()));
  EXPECT_EQ(t.translate(L"kept", L"?"), L"yes");
}

TEST_F(LanguageFiles, LaterEntriesReplaceEarlierOnesAndKeysMatchExactly) {
  // The folder holds no language file here, so the translator starts without entries.
  StringTranslator t(L"");
  t.add_entries(L"btnOk OK\nbtnCancel Cancel\nempty=\n");
  t.add_entries(L"btnOk Okay\n");
  EXPECT_EQ(t.translate(L"btnOk", L"?"), L"Okay");
  EXPECT_EQ(t.translate(L"btnCancel", L"?"), L"Cancel");
  // Keys are compared with their letter case, unlike file names.
  EXPECT_EQ(t.translate(L"BTNOK", L"fallback"), L"fallback");
  EXPECT_EQ(t.translate(L"empty", L"fallback"), L"");  // present, with the empty text
  // The empty key has no entry, so the fallback comes back.
  EXPECT_EQ(t.translate(L"", L"fallback"), L"fallback");
}
