/*
 * Builds a Document on a temporary copy of the program folder with a fake skin host, then checks
 * what it loads at start-up, its value keys, its translator and the errors that end the process.
 * ProgramFolder sets the environment that the paths depend on, so it is declared before the
 * Document, and files a test wants loaded are written in between. One Document may exist at a
 * time: it is reachable through instance() until its destructor runs.
 */
#include "document/Document.h"

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "tests/document/ProgramFolder.h"
#include "tests/maps/LogRecorder.h"
#include "tests/maps/MapSetBytes.h"
#include "tests/support/FileContents.h"
#include "tests/support/SkinFakes.h"
#include "ui/LanguageTranslator.h"

using montaro::testing::FakeSkinHost;
using montaro::testing::LogRecorder;
using montaro::testing::ProgramFolder;
using montaro::testing::read_file;
using montaro::testing::write_file;

namespace {

// A map-set header whose six integers are all `n`.
std::string map_set(unsigned char n) { return montaro::testing::map_set_header(1, montaro::testing::six_integers(1, n)); }

// map_set(n) fills a header with one number, so the first integer tells which file each loaded map
// came from, and the order of the result is the order of loading.
std::vector<std::int32_t> map_numbers(Document& d) {
  std::vector<std::int32_t> out;
  for (const auto& m : d.map_sets().maps()) out.push_back(m->integers()[0]);
  return out;
}

// Accepts a normal exit with a non-zero status; a process ended by a signal, as by abort(), does
// not count.
bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

const char* const labels_file = R"(<Labels>
  <Label name="Home" icon="default" comment="">
    <GPSPoint longitude="83.000000" altitude="55.000000" height="150.000000"/>
  </Label>
</Labels>)";

}  // namespace

TEST(Document, ConstructsFromTheProgramFolder) {
  ProgramFolder program;
  write_file(program / "labels.lbl", labels_file);
  // The map lies one folder deeper than terrum, so finding it requires a search through
  // subfolders.
  std::filesystem::create_directories(program / "terrum" / "region");
  write_file(program / "terrum" / "region" / "a.mgm", map_set(1));
  std::filesystem::create_directories(program / "card" / "Kelvora Maps");
  std::filesystem::create_directories(program / "card" / "My Documents" / "Kelvora Maps");
  write_file(program / "card" / "Kelvora Maps" / "b.mgm", map_set(2));
  write_file(program / "card" / "My Documents" / "Kelvora Maps" / "c.mgm", map_set(3));
  // PNG data under a .bmp name: the image loads only if its format is told from the contents. The
  // width of 20 then identifies it as this picture.
  const std::vector<std::uint8_t> png = platform::image::encode_png(platform::gfx::Surface(20, 10));
  write_file(program / "sorry.bmp", std::string(png.begin(), png.end()));

  FakeSkinHost host;
  // Has to exist before the document, whose constructor writes the progress lines checked below.
  LogRecorder log;
  Document document(host);
  EXPECT_EQ(Document::instance(), &document);

  ASSERT_EQ(document.labels().size(), 1);
  EXPECT_EQ(document.labels()[0].name, L"Home");
  EXPECT_EQ(document.labels().path(), Document::labels_path);
  // The program folder first, then each card's maps folder and its documents' maps folder.
  EXPECT_EQ(map_numbers(document), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(document.map_sets().view().maps().size(), 3u);
  const skinner::SkinImage* sorry = document.map_sets().view().sorry().get_image();
  ASSERT_NE(sorry, nullptr);
  EXPECT_TRUE(sorry->is_loaded());
  EXPECT_EQ(sorry->width(), 20);
  EXPECT_EQ(document.settings()[L"Statistic"][L"Activity"].value(), L"Skiing");
  EXPECT_EQ(document.sms_store().count(), 0);

  // Start-up progress lines, in order.
  std::size_t at = 0;
  for (const wchar_t* line : {L" WinMain: TerrumFolder::TerrumFolder 1\n", L" WinMain: Labels::Labels() 2\n",
                              L" WinMain: Document::Document() 1\n", L" WinMain: Document::Document() 2\n",
                              L" WinMain: Document::Document() 3\n", L" WinMain: Document::Document() 4\n"}) {
    const std::size_t found = log.text().find(line, at);
    ASSERT_NE(found, std::wstring::npos) << platform::text::to_utf8(line);
    // The next search starts at this line, which enforces the order but allows other lines in
    // between.
    at = found;
  }

  // Before the first update: no trip, no point, the window [0, 1), no value-key list, and no
  // settings skin made yet.
  EXPECT_EQ(document.current_statistic_index(), -1);
  EXPECT_EQ(document.selected_point(), -1);
  EXPECT_EQ(document.window_first(), 0);
  EXPECT_EQ(document.window_last(), 1);
  EXPECT_EQ(document.current_value_keys(), nullptr);
  EXPECT_FALSE(document.has_translator());
}

TEST(Document, ActivitiesAndTheirValueKeys) {
  ProgramFolder program;
  FakeSkinHost host;
  Document document(host);
  EXPECT_EQ(document.activities(),
            (std::vector<std::wstring>{L"Biking", L"Cycling", L"MountainSkiing", L"RollerSkating", L"Running",
                                       L"Skiing", L"Snowboarding"}));
  // The lists run parallel to activities(). Index 1 is Cycling, the one without a calories key: it
  // starts with the top speed and has 23 keys where the others have 24.
  const auto& lists = document.value_key_lists();
  ASSERT_EQ(lists.size(), 7u);
  const std::vector<std::wstring> heads = {L"ValueCaloriesBicycling", L"ValueTopSpeed",
                                           L"ValueCaloriesMountainSkiing", L"ValueCaloriesRollerSkating",
                                           L"ValueCaloriesRunning", L"ValueCaloriesSkiing",
                                           L"ValueCaloriesSnowboarding"};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lists[i].front(), heads[i]);
    EXPECT_EQ(lists[i].size(), i == 1 ? 23u : 24u);
    // The same 23 keys follow, in the same order.
    EXPECT_TRUE(std::equal(lists[1].begin(), lists[1].end(), lists[i].end() - 23));
  }
  EXPECT_EQ(lists[1][1], L"ValueAverageSpeed");
  EXPECT_EQ(lists[1].back(), L"ValueAverageLiftAngle");
  // Index 5 is Skiing; the key must not be listed twice.
  EXPECT_EQ(std::count(lists[5].begin(), lists[5].end(), L"ValueNumberOfSlopes"), 1);
}

// Shut-down writes neither the settings nor the labels, and lets the next document be made.
TEST(Document, ShutDownWritesNothingAndFreesTheInstance) {
  ProgramFolder program;
  write_file(program / "labels.lbl", labels_file);
  const std::string settings_before = read_file(program / "settings.ini");
  FakeSkinHost host;
  {
    Document document(host);
    // Copied first, so that append() is not handed a reference into the list it is changing.
    const Label copy = document.labels()[0];
    document.labels().append(copy);
    document.settings()[L"Navigation"][L"Units"].set(1);
    EXPECT_FALSE(document.has_translator());
  }
  EXPECT_EQ(Document::instance(), nullptr);
  EXPECT_EQ(read_file(program / "settings.ini"), settings_before);
  EXPECT_EQ(read_file(program / "labels.lbl"), labels_file);

  Document again(host);
  EXPECT_EQ(Document::instance(), &again);
  // The label appended above was held in memory alone, so a fresh load finds just the one from the
  // file.
  EXPECT_EQ(again.labels().size(), 1);
}

TEST(Document, TranslatorIsTheSettingsSkinWithTheChosenLanguage) {
  ProgramFolder program;
  FakeSkinHost host;
  // Twice 240 by 320 in both directions, hence the scale of 2 expected below.
  host.screen = {480, 640};
  // The fake host looks languages up by the path as the setting spells it, with %app_path% left
  // in.
  host.language_files[L"%app_path%/English.lng"] = {{L"Speed_UNITS", L"km/h"}};
  host.language_files[L"%app_path%/Deutsch.lng"] = {{L"Speed_UNITS", L"km/Std"}};
  Document document(host);

  skinner::Properties& skin = document.translator();
  EXPECT_TRUE(document.has_translator());
  EXPECT_EQ(&document.translator(), &skin);  // made once
  ASSERT_TRUE(skin.has_skin());
  EXPECT_EQ(skin.impl().skin_name(), L"MontaroSettings");
  EXPECT_EQ(skin.skin_path(), Document::settings_skin_path);
  EXPECT_EQ(skin.scale(), 2.0);  // designed at 240 x 320
  EXPECT_EQ(skin.translate_text(L"Speed_UNITS"), L"km/h");

  document.settings()[L"Language"].set(L"%app_path%/Deutsch.lng");
  // The new setting takes effect through this call. The translator stays the same object, so
  // references to it, such as skin here, remain valid.
  document.reload_language();
  EXPECT_EQ(&document.translator(), &skin);
  EXPECT_EQ(skin.translate_text(L"Speed_UNITS"), L"km/Std");

  // A language that cannot be read leaves the skin's own texts and is logged.
  LogRecorder log;
  document.settings()[L"Language"].set(L"%app_path%/Missing.lng");
  document.reload_language();
  EXPECT_TRUE(skin.has_skin());
  // A text without a translation comes back as its key. The German text from before must be gone
  // as well, not kept as a fallback.
  EXPECT_EQ(skin.translate_text(L"Speed_UNITS"), L"Speed_UNITS");
  EXPECT_TRUE(log.contains(L"Missing.lng cannot be read"));
}

// The settings skin and the English file of the program folder, read through the program's own
// language files: the unit labels the pages show come out translated.
class LanguageFilesHost : public FakeSkinHost {
 public:
  // Puts the program's own translator in place of the fake's table, so that the language files
  // copied into the program folder are really read.
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<skinner::LanguageTranslator>(suffix);
  }
};

TEST(Document, TranslatorReadsTheProgramsLanguageFiles) {
  ProgramFolder program;
  LanguageFilesHost host;
  Document document(host);
  skinner::Properties& skin = document.translator();
  ASSERT_TRUE(skin.has_skin());
  EXPECT_EQ(document.speed_units(skin), L"km/h");
  EXPECT_EQ(document.short_distance_units(skin), L"m");
  EXPECT_EQ(document.angle_units(skin), L"\u00B0");
  EXPECT_EQ(skin.translate_text(L"MountainSkiing"), L"Mountain skiing");
  // The units follow the setting at the next call, with no reload: the same skin gives km/h and m
  // before, kn and ft after.
  document.settings()[L"Navigation"][L"Units"].set(1);
  EXPECT_EQ(document.speed_units(skin), L"kn");
  EXPECT_EQ(document.short_distance_units(skin), L"ft");
}

TEST(Document, ReloadingTheLanguageFirstMakesTheTranslator) {
  ProgramFolder program;
  FakeSkinHost host;
  host.language_files[L"%app_path%/English.lng"] = {{L"Time_UNITS", L"h:mm:ss"}};
  Document document(host);
  // No translator exists yet at this point, so the call has to make one and load the language into
  // it.
  document.reload_language();
  ASSERT_TRUE(document.has_translator());
  EXPECT_EQ(document.translator().translate_text(L"Time_UNITS"), L"h:mm:ss");
}

TEST(DocumentDeathTest, ASecondDocumentIsFatal) {
  // In this style gtest starts the test program again for the child process, which runs this test
  // from its beginning and so sets up a program folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ProgramFolder program;
  FakeSkinHost host;
  // The statement runs in the child, so the fatal exit does not end the test run and no Document
  // is left in the parent. The last argument is a regular expression matched against the error
  // output, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        Document first(host);
        Document second(host);
      },
      failed, "Gluck: Singleton is already instantiated @ Singleton::Singleton\\(\\)");
}

// The program cannot run without its settings schema: a branch that the code reads and the
// schema lacks ends the process through the fatal report.
TEST(DocumentDeathTest, AMissingSchemaBranchIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ProgramFolder program;
  std::string schema = read_file(program / "settings.tree");
  const std::size_t from = schema.find("<Node name=\"Navigation\">");
  const std::size_t to = schema.find("<Node name=\"Statistic\">");
  // Both marks must be found before erasing: with npos as the start, erase() would throw.
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // Removes everything from the Navigation node up to the Statistic node, and so relies on their
  // order in the schema. Reading the units then meets the missing branch.
  schema.erase(from, to - from);
  write_file(program / "settings.tree", schema);
  FakeSkinHost host;
  EXPECT_EXIT(
      {
        Document document(host);
        document.metric_units();
      },
      failed, "Gluck: reference to non-existent branch'Navigation' @ SettingNode::operator\\[\\]");

  // Now the whole schema is gone, and the report has to name the branch that choosing a language
  // needs.
  std::filesystem::remove(program / "settings.tree");
  EXPECT_EXIT(
      {
        Document document(host);
        document.reload_language();
      },
      failed, "Gluck: reference to non-existent branch'Language' @ SettingNode::operator\\[\\]");
}
