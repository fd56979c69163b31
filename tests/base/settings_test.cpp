/*
 * Builds a tree of settings from a schema document and a values document, and checks the resulting
 * nodes, their typed reads and writes, and the saved form. The schema decides which nodes exist;
 * stored values are matched to them by name, and a normalizer then settles each writable node. The
 * first tests hand over parsed documents, while the file tests construct the store from a path
 * with settings.tree beside the values file. Saving needs a loaded schema, so a missing one cannot
 * wipe the user's values.
 */
#include "base/Settings.h"

#include <string>
#include <vector>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/Log.h"

#include "platform/text/Text.h"
#include "tests/base/LogCapture.h"
#include "tests/support/TempDir.h"

using liba::ComHolder;
using montaro::testing::ScopedEnv;
using montaro::testing::TempDir;

namespace {

// EXPECT is used because ASSERT cannot return from a function with a result. After a parse failure
// the caller goes on with an empty document.
ComHolder xml(const std::wstring& text) {
  ComHolder doc = liba::xml_load_string(text);
  EXPECT_FALSE(doc.empty()) << "test document does not parse";
  return doc;
}

// Shared by most tests. Units names its default by a Param's name, not its value; Version is
// read-only with one read-only and one writable child; Other must not become a node.
const wchar_t* const schema_text = LR"(<Tree name="Settings">
  <Node name="Navigation">
    <Node name="Units" type="ComboBox" default="Nautical">
      <Param name="Metric" value="0"/><Param name="Nautical" value="1"/>
    </Node>
    <Node name="MinSpeed" type="Edit" default="0.5"/>
  </Node>
  <Node name="Version" readonly="true" default="3">
    <Node name="Build" readonly="true" default="7"/>
    <Node name="Note" type="Edit" default="none"/>
  </Node>
  <Node name="Language" type="Edit" visible="false"/>
  <Other name="Ignored"/>
</Tree>)";

// Records the nodes in the order the store settles them.
class RecordingNormalizer : public liba::SettingNormalizer {
 public:
  // Keeps a reference, so the vector must outlive the store that owns this normalizer. The test
  // using it therefore declares the vector first.
  explicit RecordingNormalizer(std::vector<std::wstring>& seen) : m_seen(seen) {}
  void normalize(SettingNode& node) override {
    m_seen.push_back(node.name());
    // The mark shows that a value set during the visit stays in the tree. Nodes with a value are
    // left alone, so defaults can still be checked.
    if (node.value().empty()) node.set(L"n:" + node.name());
  }

 private:
  std::vector<std::wstring>& m_seen;
};

}  // namespace

TEST(Settings, SchemaAloneGivesTheTreeWithSettledValues) {
  Settings s;
  // The empty second document means that nothing is stored yet, as on a first start.
  ASSERT_TRUE(s.load_documents(xml(schema_text), ComHolder()));
  EXPECT_TRUE(s.has_schema());
  EXPECT_EQ(s.name(), L"Settings");
  ASSERT_EQ(s.children().size(), 3u);  // "Other" is not a node
  // The default "Nautical" is the name of a Param, and settling replaces it by that Param's value,
  // "1". The schema attribute read further down still gives the name.
  EXPECT_EQ(s[L"Navigation"][L"Units"].value(), L"1");
  EXPECT_EQ(s[L"Navigation"][L"Units"].type(), L"ComboBox");
  EXPECT_EQ(s[L"Navigation"][L"MinSpeed"].as_double(0), 0.5);
  EXPECT_EQ(s[L"Version"].value(), L"3");
  EXPECT_TRUE(s[L"Version"].is_readonly());
  EXPECT_FALSE(s[L"Language"].is_visible());
  EXPECT_TRUE(s[L"Navigation"].is_visible());
  EXPECT_EQ(s[L"Navigation"][L"Units"].root(), &s);
  EXPECT_EQ(s[L"Navigation"][L"Units"].schema_attribute(L"default"), L"Nautical");

  // Version is written although it is read-only, because it is at the top level. Its child Build
  // is left out, while the writable Note is kept, so Version also serves as Note's parent element.
  EXPECT_EQ(liba::xml_get_xml(s.values_document()),
            L"<Settings><Navigation value=\"\"><Units value=\"1\"/><MinSpeed value=\"0.5\"/></Navigation>"
            L"<Version value=\"3\"><Note value=\"none\"/></Version><Language value=\"\"/></Settings>");
}

TEST(Settings, StoredValuesAreReadBackAndUnknownElementsDropped) {
  Settings s;
  ASSERT_TRUE(s.load_documents(xml(schema_text), xml(LR"(<Settings>
      <Language value="/opt/montaro/de.lng"/>
      <Gone value="x"><Deeper value="y"/></Gone>
      <Version value="5"><Build value="9"/><Note value="kept across restarts"/></Version>
      <Navigation><MinSpeed value="2.25"/><Units value="0"/></Navigation>
    </Settings>)")));
  // The stored elements come in another order than the schema's, so this holds only if they are
  // matched by name.
  EXPECT_EQ(s[L"Language"].value(), L"/opt/montaro/de.lng");
  EXPECT_EQ(s[L"Navigation"][L"Units"].value(), L"0");
  EXPECT_EQ(s[L"Navigation"][L"MinSpeed"].value(), L"2.25");
  EXPECT_EQ(s[L"Version"].value(), L"3");             // read-only: always the schema's default
  EXPECT_EQ(s[L"Version"][L"Build"].value(), L"7");
  EXPECT_EQ(s[L"Version"][L"Note"].value(), L"kept across restarts");  // writable below read-only
  EXPECT_EQ(s.find(L"Gone"), nullptr);
  // The document is made from the tree, so whatever found no node while loading is gone from the
  // next save.
  const std::wstring saved = liba::xml_get_xml(s.values_document());
  EXPECT_EQ(saved.find(L"Gone"), std::wstring::npos);
  EXPECT_EQ(saved.find(L"Build"), std::wstring::npos);  // read-only below the top level
  EXPECT_NE(saved.find(L"<Note value=\"kept across restarts\"/>"), std::wstring::npos);
}

TEST(Settings, WithoutATreeNothingLoads) {
  // The first document has no Tree at all; the second has one, but below another element, where it
  // does not count.
  for (const wchar_t* schema : {L"<Settings/>", L"<Root><Tree/></Root>"}) {
    Settings s;
    EXPECT_FALSE(s.load_documents(xml(schema), xml(L"<Settings><A value=\"1\"/></Settings>")));
    EXPECT_TRUE(s.children().empty());
    EXPECT_FALSE(s.has_schema());
  }
  Settings s;
  EXPECT_FALSE(s.load_documents(ComHolder(), ComHolder()));
  // Loading again replaces the tree.
  ASSERT_TRUE(s.load_documents(xml(schema_text), ComHolder()));
  ASSERT_TRUE(s.load_documents(xml(schema_text), ComHolder()));
  // Three and not six: the nodes of the first load do not stay beside the new ones.
  EXPECT_EQ(s.children().size(), 3u);
}

TEST(Settings, AValuesDocumentOfAnotherKindIsIgnored) {
  Settings s;
  // The outer element must be Settings. This one has a fitting Language element inside, yet its
  // "x" must not arrive.
  ASSERT_TRUE(s.load_documents(xml(schema_text), xml(L"<Tree><Language value=\"x\"/></Tree>")));
  EXPECT_EQ(s[L"Language"].value(), L"");
  EXPECT_EQ(s[L"Navigation"][L"Units"].value(), L"1");
}

// Version and Build are read-only and not visited, but Note below Version is. The walk must
// therefore pass through a read-only node to its children instead of skipping the whole branch.
TEST(Settings, EveryWritableNodeIsSettledDepthFirstNodeBeforeChildren) {
  std::vector<std::wstring> seen;
  Settings s(std::make_unique<RecordingNormalizer>(seen));
  ASSERT_TRUE(s.load_documents(xml(schema_text), ComHolder()));
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"Settings", L"Navigation", L"Units", L"MinSpeed", L"Note", L"Language"}));
  EXPECT_EQ(s[L"Version"][L"Build"].value(), L"7");
  EXPECT_EQ(s[L"Language"].value(), L"n:Language");
}

TEST(Settings, SchemaAttributesTakeTheBoolNamesAndTheFirstOfSameNamedNodesWins) {
  Settings s;
  ASSERT_TRUE(s.load_documents(xml(LR"(<Tree>
      <Node name="A" visible="FALSE" readonly="1" default="a"/>
      <Node name="B" visible="no" readonly="yes"/>
      <Node name="Twin" type="Edit" default="first"/>
      <Node name="Twin" type="Edit" default="second"/>
    </Tree>)"),
                               xml(L"<Settings><Twin value=\"one\"/><Twin value=\"two\"/></Settings>")));
  // "FALSE" and "1" both count as bool names, so case does not matter and digits are accepted.
  EXPECT_FALSE(s[L"A"].is_visible());
  EXPECT_TRUE(s[L"A"].is_readonly());
  EXPECT_TRUE(s[L"B"].is_visible());  // not a bool name: the field keeps its default
  EXPECT_FALSE(s[L"B"].is_readonly());
  EXPECT_EQ(s[L"Twin"].value(), L"two");  // both elements land on the first node
  // The second twin can be reached by position only, since a lookup by name stops at the first. It
  // keeps its own default because both stored values, "one" and then "two", went to the first.
  EXPECT_EQ(s.children()[3].value(), L"second");
}

TEST(SettingNode, TypedReadsTakeTheCallersDefault) {
  Settings s;
  // The node has neither type nor default, so each result below comes from the text set in the row
  // or from the caller's default.
  ASSERT_TRUE(s.load_documents(xml(L"<Tree><Node name=\"N\"/></Tree>"), ComHolder()));
  SettingNode& n = s[L"N"];
  struct Case {
    std::wstring text;
    int as_int;
    double as_double;
    bool as_bool;
  } cases[] = {
      {L"abc", 7, -1.0, true},  {L" 12 ", 12, 12.0, true}, {L"", 7, -1.0, true},
      {L"2.5", 2, 2.5, true},   {L"false", 7, -1.0, false}, {L"1", 1, 1.0, true},
      {L"0", 0, 0.0, false},    {L"-3x", -3, -3.0, true},
  };
  for (const Case& c : cases) {
    n.set(c.text);
    EXPECT_EQ(n.as_int(7), c.as_int) << c.text;
    EXPECT_EQ(n.as_double(-1.0), c.as_double) << c.text;
    EXPECT_EQ(n.as_bool(true), c.as_bool) << c.text;
    EXPECT_EQ(n.value(), c.text);  // reading never changes the stored text
  }
  n.set(42);
  EXPECT_EQ(n.value(), L"42");
  n.set(1.5);
  // Doubles are stored with six decimals, so the text may be longer than what was typed, though
  // the number is the same.
  EXPECT_EQ(n.value(), L"1.500000");
  n.set(false);
  EXPECT_EQ(n.value(), L"false");
  n.set(L"text");  // a literal stays a text, not a bool
  EXPECT_EQ(n.value(), L"text");
  std::wstring out;
  EXPECT_TRUE(n.get(out));
  EXPECT_EQ(out, L"text");
  int i = 5;
  // The text is no number. Unlike as_int, get has no default to fall back on and reports the
  // failure by its result.
  EXPECT_FALSE(n.get(i));
}

TEST(SettingNode, ACopyCarriesTheWholeSubtree) {
  Settings s;
  ASSERT_TRUE(s.load_documents(xml(schema_text), ComHolder()));
  SettingNode copy = s[L"Navigation"];
  // Changed after the copy was made; the copy must still hold the old "1", children included.
  s[L"Navigation"][L"Units"].set(0);
  EXPECT_EQ(copy[L"Units"].value(), L"1");
  // The copy points to the original store as its root, so that pointer is good only while the
  // store lives.
  EXPECT_EQ(copy[L"Units"].root(), &s);
  EXPECT_EQ(copy[L"Units"].schema_attribute(L"default"), L"Nautical");
}

TEST(SettingNodeDeathTest, AMissingBranchIsFatal) {
  // In this style the child process runs the test again from its start, so it builds a store of
  // its own before it reaches the fatal lookup.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Settings s;
  ASSERT_TRUE(s.load_documents(xml(schema_text), ComHolder()));
  EXPECT_EXIT(s[L"Nowhere"], ::testing::ExitedWithCode(gluck_exit_status),
              "Gluck: reference to non-existent branch'Nowhere' @ SettingNode::operator\\[\\]");
  // The node is called Units. Names are compared with their case, so this lookup is as fatal as
  // one for a name that does not exist.
  EXPECT_EXIT(s[L"Navigation"][L"units"], ::testing::ExitedWithCode(gluck_exit_status), "non-existent branch'units'");
}

TEST(PlainSettingNormalizer, TheRulesOfEachType) {
  struct Case {
    const char* what;
    // The node's XML without a name; the loop adds one, which keeps the rows short.
    std::wstring node;
    std::wstring value;
    std::wstring settled;
  } cases[] = {
      {"check box keeps a bool", L"<Node type=\"CheckBox\" default=\"true\"/>", L"False", L"false"},
      {"check box takes its default", L"<Node type=\"CheckBox\" default=\"true\"/>", L"", L"true"},
      {"check box: no bool is false", L"<Node type=\"CheckBox\" default=\"true\"/>", L"maybe", L"false"},
      {"check box: bad default is false", L"<Node type=\"CheckBox\" default=\"yes\"/>", L"", L"false"},
      {"combo value is valid", L"<Node type=\"ComboBox\" default=\"B\"><Param name=\"A\" value=\"0\"/>"
                               L"<Param name=\"B\" value=\"1\"/></Node>", L"0", L"0"},
      {"combo falls back on the default's value", L"<Node type=\"ComboBox\" default=\"B\"><Param name=\"A\" value=\"0\"/>"
                                                  L"<Param name=\"B\" value=\"1\"/></Node>", L"7", L"1"},
      {"combo falls back on the first value", L"<Node type=\"ComboBox\" default=\"Z\"><Param name=\"A\" value=\"0\"/>"
                                              L"<Param name=\"B\" value=\"1\"/></Node>", L"7", L"0"},
      {"combo: the last Param the default names", L"<Node type=\"ComboBox\" default=\"B\"><Param name=\"B\" value=\"x\"/>"
                                                  L"<Param name=\"B\" value=\"y\"/></Node>", L"", L"y"},
      {"combo without Params empties", L"<Node type=\"ComboBox\" default=\"B\"/>", L"7", L""},
      {"combo passes over other children", L"<Node type=\"ComboBox\"><Other value=\"7\"/>"
                                           L"<Param name=\"A\" value=\"0\"/></Node>", L"7", L"0"},
      {"edit keeps a value", L"<Node type=\"Edit\" default=\"d\"/>", L"v", L"v"},
      {"edit takes its default", L"<Node type=\"Edit\" default=\"d\"/>", L"", L"d"},
      {"unknown type takes its default", L"<Node type=\"SpeedEdit\" default=\"3.0\"/>", L"", L"3.0"},
      {"no default", L"<Node type=\"Edit\"/>", L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring schema = c.node;
    // Goes in before the first "type", giving <Node name="N" type="Edit" and so on. A new row
    // therefore needs a type attribute ahead of any other use of that word.
    schema.insert(schema.find(L"type"), L"name=\"N\" ");
    Settings s;
    ASSERT_TRUE(s.load_documents(xml(L"<Tree>" + schema + L"</Tree>"), ComHolder())) << c.what;
    // Loading has already settled the node, so the row's value is set over the result and settled
    // again. For the row with "7" and default "B", no Param has the value 7, so the Param named B
    // gives "1".
    s[L"N"].set(c.value);
    liba::PlainSettingNormalizer().normalize(s[L"N"]);
    EXPECT_EQ(s[L"N"].value(), c.settled) << c.what;
  }
}

namespace {

// Replaces the whole file, and the stream closes at the end of the statement, so the octets are
// written before the next line reads them.
void spit(const std::filesystem::path& p, std::string_view octets) { std::ofstream(p, std::ios::binary) << octets; }

// A missing file reads as an empty text, just like an empty one.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder with the schema beside the program, as installed, and the log switched on.
class SettingsFiles : public montaro::testing::LogCapture {
 protected:
  // The schema must be there before a test constructs its store, since the constructor loads it at
  // once. The switch is set here too, so the load is logged.
  void SetUp() override {
    spit(folder / "settings.tree", platform::text::to_utf8(schema_text));
    set_switch(montaro::testing::log_on);
  }
  std::wstring ini() const { return (folder / "settings.ini").wstring(); }
  // The lines of the log without the start-up seconds that begin progress lines.
  std::vector<std::wstring> log_lines() const {
    std::wstring text = log_text();
    std::vector<std::wstring> lines;
    // Each pass takes the text up to a newline and then cuts it off, newline included. Text after
    // the last newline is not returned.
    for (std::size_t end; (end = text.find(L'\n')) != std::wstring::npos; text.erase(0, end + 1)) {
      std::wstring line = text.substr(0, end);
      // A progress line such as "0.012 WinMain: Settings::load 1" becomes " WinMain:
      // Settings::load 1", which no longer depends on timing. Lines without the mark stay whole.
      if (const std::size_t at = line.find(L" WinMain:"); at != std::wstring::npos) line.erase(0, at);
      lines.push_back(line);
    }
    return lines;
  }

  // The base class holds dir and is built first, so it can be used in this initializer.
  std::filesystem::path folder = dir / "app";
};

}  // namespace

TEST_F(SettingsFiles, ValuesSurviveASaveAndALoad) {
  {
    // The inner block ends this store before the second one is made, so the second can get its
    // values from the file alone.
    Settings s(L"%app_path%/settings.ini", nullptr);
    ASSERT_TRUE(s.has_schema());
    // The path is kept with its macro and not in expanded form.
    EXPECT_EQ(s.values_path(), L"%app_path%/settings.ini");
    EXPECT_EQ(s[L"Navigation"][L"Units"].value(), L"1");
    s[L"Navigation"][L"Units"].set(0);
    s[L"Navigation"][L"MinSpeed"].set(3.25);
    // Holds characters that XML must escape and one outside ASCII, to show that text comes back
    // unchanged.
    s[L"Version"][L"Note"].set(L"edited \u00e4 <&>\"");
    ASSERT_TRUE(s.save());
  }
  // Checked before the second store is made, which would add progress lines of its own.
  EXPECT_EQ(log_lines(), (std::vector<std::wstring>{L" WinMain: Settings::load 1", L" WinMain: Settings::load 2",
                                                    L" WinMain: Settings::load 3", L" WinMain: Settings::load 4"}));
  const ComHolder saved = liba::xml_load_file(ini());
  ASSERT_TRUE(liba::xml_find_child(saved, L"Settings").is_element());
  Settings again(L"%app_path%/settings.ini", nullptr);
  EXPECT_EQ(again[L"Navigation"][L"Units"].value(), L"0");
  EXPECT_EQ(again[L"Navigation"][L"MinSpeed"].value(), L"3.250000");
  EXPECT_EQ(again[L"Version"][L"Note"].value(), L"edited \u00e4 <&>\"");
  EXPECT_EQ(again[L"Version"].value(), L"3");
}

TEST_F(SettingsFiles, TheValuesPathTakesTheIniExtensionAndTheSchemaSitsBesideIt) {
  // Given as .cfg, but the store uses settings.ini. The schema is found under its own name in the
  // same folder.
  Settings s((folder / "settings.cfg").wstring(), nullptr);
  EXPECT_TRUE(s.has_schema());
  EXPECT_EQ(s.values_path(), ini());
  ASSERT_TRUE(s.save_as((folder / "copy.ini").wstring()));
  // Saving under another name also makes that name the current one, so a later save would go to
  // copy.ini.
  EXPECT_EQ(s.values_path(), (folder / "copy.ini").wstring());
  EXPECT_TRUE(std::filesystem::exists(folder / "copy.ini"));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini"));
}

TEST_F(SettingsFiles, WithoutItsSchemaTheStoreIsEmptyAndNeverSaved) {
  spit(folder / "settings.ini", "<Settings><Language value=\"kept\"/></Settings>");
  // Three ways to have no schema: no file, a file that does not parse, and one that parses but
  // holds no Tree.
  for (const char* schema : std::initializer_list<const char*>{nullptr, "<Tree", "<Other/>"}) {
    if (schema) {
      spit(folder / "settings.tree", schema);
    } else {
      std::filesystem::remove(folder / "settings.tree");
    }
    Settings s(ini(), nullptr);
    EXPECT_FALSE(s.has_schema());
    EXPECT_TRUE(s.children().empty());
    // The store is empty here, so a save would replace the user's file by one without values.
    // Refusing it keeps "kept" for a start with the schema back in place.
    EXPECT_FALSE(s.save());
    EXPECT_EQ(slurp(folder / "settings.ini"), "<Settings><Language value=\"kept\"/></Settings>");
  }
  const std::vector<std::wstring> lines = log_lines();
  ASSERT_EQ(lines.size(), 6u);  // per attempt: the first progress line and the refused save
  EXPECT_EQ(lines[0], L" WinMain: Settings::load 1");
  EXPECT_EQ(lines[1], L"Settings::save_as: no settings schema loaded; " + ini() + L" left as it is");
}

TEST_F(SettingsFiles, AnUnreadableValuesFileIsKeptAsideNotOverwritten) {
  // The first does not parse, the second parses but has the wrong outer element, and the third is
  // no XML text. All three count as unreadable.
  for (const char* broken : {"<Settings><Language value=\"x\"", "<Values/>", "\xFF\xFE\x00"}) {
    spit(folder / "settings.ini", broken);
    // Removed so that the copy found later in this round was made by this round's save.
    std::filesystem::remove(folder / "settings.ini.bad");
    Settings s(ini(), nullptr);
    ASSERT_TRUE(s.has_schema());
    EXPECT_EQ(s[L"Navigation"][L"Units"].value(), L"1");  // the defaults
    EXPECT_EQ(slurp(folder / "settings.ini"), broken);    // loading leaves it alone
    // This is the step that sets the broken file aside before the new values take its name.
    ASSERT_TRUE(s.save());
    EXPECT_EQ(slurp(folder / "settings.ini.bad"), broken);
    Settings again(ini(), nullptr);
    EXPECT_EQ(again[L"Navigation"][L"Units"].value(), L"1");
    ASSERT_TRUE(again.save());  // a readable file is simply replaced
    // The second store loaded a good file, so its save makes no copy. Otherwise the good file
    // would have replaced the user's broken one here.
    EXPECT_EQ(slurp(folder / "settings.ini.bad"), broken);
  }
  const std::vector<std::wstring> lines = log_lines();
  // One report for each of the three rounds: the store made after the save finds a readable file
  // and adds none.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       L"Settings::load: can't read the values file " + ini() + L"; defaults used"), 3);
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       L"Settings::save_as: the unreadable values file is kept as " + ini() + L".bad"), 3);
}

TEST_F(SettingsFiles, AFailedSaveIsReported) {
  Settings s(ini(), nullptr);
  EXPECT_FALSE(s.save_as((folder / "missing/settings.ini").wstring()));
  // A failed save must not create the missing folder on its way.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  EXPECT_EQ(log_lines().back(), L"Settings::save_as: can't write " + (folder / "missing/settings.ini").wstring());
}
