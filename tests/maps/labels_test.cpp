#include "maps/Labels.h"

#include <functional>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Text.h"
#include "tests/maps/LogRecorder.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

using montaro::testing::LogRecorder;
using montaro::testing::read_file;
using montaro::testing::TempDir;
using montaro::testing::write_file;

namespace {

std::wstring wide(const std::filesystem::path& p) { return platform::text::from_utf8(p.string()); }

// A labels file as the device wrote it, with what a hand edit adds: a declaration, a comment, an
// element that is no label, a label without "icon", the first label repeated (same position and
// texts, another speed) and a label that differs from it only in its comment.
const char* const device_file = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- exported labels -->
<Labels>
  <Label name="Home" icon="default" comment="front door">
    <GPSPoint longitude="82.920430" altitude="55.030199" height="150.000000" speed="1.500000" n_satellites="7" course="0.250000" PDOP="1.200000" date="2006 02 03 10 20 30"/>
  </Label>
  <Note name="not a label"/>
  <Label name="Lift" comment="">
    <GPSPoint longitude="83.000000" altitude="-55.000000" height="0.000000" speed="0.000000" n_satellites="0" course="0.000000" PDOP="0.000000" date="1601 01 01 00 00 00"/>
  </Label>
  <Label name="Home" icon="default" comment="front door">
    <GPSPoint longitude="82.920430" altitude="55.030199" height="150.000000" speed="3.000000" n_satellites="9" course="0.250000" PDOP="1.200000" date="2006 02 03 10 25 00"/>
  </Label>
  <Label name="Home" icon="default" comment="back door">
    <GPSPoint longitude="82.920430" altitude="55.030199" height="150.000000" speed="0.000000" n_satellites="7" course="0.000000" PDOP="1.200000" date="2006 02 03 10 20 30"/>
  </Label>
</Labels>
)";

Label make_label(const std::wstring& name, double lat, double lon, const std::wstring& comment = L"",
                 const std::wstring& icon = L"default") {
  Label l;
  l.name = name;
  l.icon = icon;
  l.comment = comment;
  l.point.latitude = lat;
  l.point.longitude = lon;
  return l;
}

std::vector<std::wstring> names(const Labels& labels) {
  std::vector<std::wstring> out;
  for (const Label& l : labels.labels()) out.push_back(l.name + L"/" + l.comment);
  return out;
}

void expect_same_label(const Label& a, const Label& b) {
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.point.speed, b.point.speed);
  EXPECT_EQ(a.point.satellites, b.point.satellites);
  EXPECT_EQ(a.point.course, b.point.course);
  EXPECT_EQ(a.point.pdop, b.point.pdop);
  EXPECT_EQ(a.point.date, b.point.date);
}

}  // namespace

TEST(Labels, DeviceFileLoadsWithItsQuirksAndRoundTrips) {
  TempDir dir;
  write_file(dir / "labels.lbl", device_file);
  Labels labels(wide(dir / "labels.lbl"));

  // The repeated label keeps one copy, the later one, at the place of its adding.
  ASSERT_EQ(names(labels), (std::vector<std::wstring>{L"Lift/", L"Home/front door", L"Home/back door"}));
  const Label& lift = labels[0];
  EXPECT_EQ(lift.icon, L"");
  EXPECT_DOUBLE_EQ(lift.point.latitude, -55.0);  // "altitude" holds the latitude
  EXPECT_DOUBLE_EQ(lift.point.longitude, 83.0);
  const Label& home = labels[1];
  EXPECT_DOUBLE_EQ(home.point.latitude, 55.030199);
  EXPECT_DOUBLE_EQ(home.point.height, 150.0);
  EXPECT_DOUBLE_EQ(home.point.speed, 3.0);
  EXPECT_EQ(home.point.satellites, 9);
  EXPECT_EQ(home.point.date.get_minute(), 25);

  ASSERT_TRUE(labels.save_file(wide(dir / "copy.lbl"), {}));
  const std::string saved = read_file(dir / "copy.lbl");
  EXPECT_NE(saved.find(R"(<Label name="Lift" icon="" comment="">)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"(<GPSPoint longitude="83.000000" altitude="-55.000000" height="0.000000")"),
            std::string::npos)
      << saved;

  Labels again(wide(dir / "copy.lbl"));
  ASSERT_EQ(again.size(), labels.size());
  for (int i = 0; i < labels.size(); ++i) expect_same_label(again[i], labels[i]);
}

TEST(Labels, NonAsciiTextsRoundTripInUtf8AndLoadFromUtf16) {
  TempDir dir;
  Labels labels(wide(dir / "labels.lbl"));
  labels.append(make_label(L"Обь \u00e9 \"<&>\"", 55.0, 83.0, L"line one\nline two"));
  ASSERT_TRUE(labels.save());
  Labels again(wide(dir / "labels.lbl"));
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0], labels[0]);

  // The same file as UTF-16LE with a byte-order mark, as other programs export it.
  std::string utf8 = read_file(dir / "labels.lbl");
  const std::string::size_type decl = utf8.find("?>");
  ASSERT_NE(decl, std::string::npos);
  utf8 = R"(<?xml version="1.0" encoding="UTF-16"?>)" + utf8.substr(decl + 2);
  write_file(dir / "utf16.lbl", "\xFF\xFE" + platform::text::to_utf16le(platform::text::from_utf8(utf8)));
  Labels utf16(wide(dir / "utf16.lbl"));
  ASSERT_EQ(utf16.size(), 1);
  EXPECT_EQ(utf16[0], labels[0]);
}

TEST(Labels, EditingOperations) {
  TempDir dir;
  Labels labels(wide(dir / "none.lbl"));
  EXPECT_EQ(labels.size(), 0);

  labels.append(make_label(L"A", 1, 1));
  labels.append(make_label(L"B", 2, 2));
  labels.append(make_label(L"A", 3, 3));
  labels.append(make_label(L"B", 2, 2));  // append keeps duplicates
  EXPECT_EQ(labels.size(), 4);
  EXPECT_EQ(labels.find(L"A"), 0);  // the lower index of a shared name
  EXPECT_EQ(labels.find(L"B"), 1);
  EXPECT_EQ(labels.find(L"a"), -1);  // exact

  // add removes every equal label, then appends: both copies of B go, one comes back at the end.
  labels.add(make_label(L"B", 2, 2));
  EXPECT_EQ(names(labels), (std::vector<std::wstring>{L"A/", L"A/", L"B/"}));
  // A label that differs only in its comment, or only in height, is another label.
  labels.add(make_label(L"B", 2, 2, L"note"));
  Label higher = make_label(L"B", 2, 2);
  higher.point.height = 1;
  labels.add(higher);
  EXPECT_EQ(labels.size(), 5);
  // Fields that are not the position do not count.
  Label faster = make_label(L"A", 1, 1);
  faster.point.speed = 20;
  labels.add(faster);
  EXPECT_EQ(names(labels), (std::vector<std::wstring>{L"A/", L"B/", L"B/note", L"B/", L"A/"}));
  EXPECT_DOUBLE_EQ(labels[4].point.speed, 20);

  labels.replace(1, make_label(L"C", 5, 5));
  EXPECT_EQ(labels[1].name, L"C");
  labels.remove(0);
  EXPECT_EQ(labels[0].name, L"C");
  const std::vector<std::wstring> before = names(labels);
  for (int bad : {-1, labels.size(), 1000}) {
    labels.replace(bad, make_label(L"X", 0, 0));
    labels.remove(bad);
  }
  EXPECT_EQ(names(labels), before);
}

// Loading must give what adding the file's labels one by one gives, also into a store that already
// holds labels (an import), duplicates included.
TEST(Labels, LoadingMatchesAddingOneByOne) {
  TempDir dir;
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Labels store(wide(dir / "store.lbl"));
    Labels file(wide(dir / "file.lbl"));
    std::uniform_int_distribution<int> pick(0, 5);
    for (int i = 0; i < 8; ++i) {
      const int k = pick(random);
      store.append(make_label(L"n" + std::to_wstring(k % 3), k, 0, k > 3 ? L"c" : L""));
    }
    for (int i = 0; i < 12; ++i) {
      const int k = pick(random);
      file.append(make_label(L"n" + std::to_wstring(k % 3), k, 0, k > 3 ? L"c" : L""));
    }
    ASSERT_TRUE(file.save());

    std::vector<Label> expected = store.labels();
    for (const Label& l : file.labels()) {
      std::erase(expected, l);
      expected.push_back(l);
    }
    ASSERT_TRUE(store.load(wide(dir / "file.lbl")));
    ASSERT_EQ(store.labels(), expected) << "round " << round;
  }
}

TEST(Labels, SaveFileWritesTheListedLabelsInListOrder) {
  TempDir dir;
  Labels labels(wide(dir / "labels.lbl"));
  for (const wchar_t* n : {L"first", L"second", L"third"}) labels.append(make_label(n, 10, 20));
  // Indexes outside the store are passed over.
  ASSERT_TRUE(labels.save_file(wide(dir / "part.lbl"), {2, -1, 0, 3}));
  Labels part(wide(dir / "part.lbl"));
  EXPECT_EQ(names(part), (std::vector<std::wstring>{L"third/", L"first/"}));
}

TEST(Labels, SaveFailuresAreReported) {
  TempDir dir;
  LogRecorder log;
  Labels labels(wide(dir / "labels.lbl"));
  labels.append(make_label(L"A", 1, 1));
  EXPECT_FALSE(labels.save_file(L"", {}));

  // A folder that cannot exist: its parent is a file.
  write_file(dir / "plain", "x");
  EXPECT_FALSE(labels.save_file(wide(dir / "plain" / "labels.lbl"), {}));
  EXPECT_TRUE(log.contains(L"could not be written"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Labels, ConstructionWritesItsProgressLines) {
  TempDir dir;
  LogRecorder log;
  Labels labels(wide(dir / "labels.lbl"));
  const std::wstring& text = log.text();
  const auto first = text.find(L" WinMain: Labels::Labels() 1\n");
  const auto second = text.find(L" WinMain: Labels::Labels() 2\n");
  ASSERT_NE(first, std::wstring::npos) << platform::text::to_utf8(text);
  ASSERT_NE(second, std::wstring::npos);
  EXPECT_LT(first, second);
  // Each starts with the seconds since start-up in "%f" form.
  EXPECT_NE(text.substr(0, first).find(L'.'), std::wstring::npos);
}

// Entries of a file from elsewhere that must not reach the store: positions off the earth or not
// numbers at all, and texts far longer than any name. Each is skipped and logged, and the sound
// labels around it load.
TEST(Labels, UnsoundEntriesAreSkippedAndLogged) {
  struct Case {
    const char* what;
    std::string attributes;  // of the "Label" element
    std::string point;       // of its "GPSPoint"
  };
  const std::string huge(Labels::max_text_length + 1, 'x');
  const std::vector<Case> cases = {
      {"latitude nan", R"(name="x")", R"(longitude="1.0" altitude="nan")"},
      {"latitude beyond the pole", R"(name="x")", R"(longitude="1.0" altitude="90.000001")"},
      {"latitude overflowing", R"(name="x")", R"(longitude="1.0" altitude="1e999")"},
      {"latitude not a number", R"(name="x")", R"(longitude="1.0" altitude="north")"},
      {"longitude inf", R"(name="x")", R"(longitude="-inf" altitude="1.0")"},
      {"longitude beyond the date line", R"(name="x")", R"(longitude="-180.5" altitude="1.0")"},
      {"huge name", "name=\"" + huge + "\"", R"(longitude="1.0" altitude="1.0")"},
      {"huge icon", "name=\"x\" icon=\"" + huge + "\"", R"(longitude="1.0" altitude="1.0")"},
      {"huge comment", "name=\"x\" comment=\"" + huge + "\"", R"(longitude="1.0" altitude="1.0")"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "in.lbl", "<Labels><Label name=\"before\"><GPSPoint longitude=\"2\" altitude=\"3\"/></Label>"
                               "<Label " + c.attributes + "><GPSPoint " + c.point + "/></Label>"
                               "<Label name=\"after\"><GPSPoint longitude=\"180\" altitude=\"-90\"/></Label></Labels>");
    LogRecorder log;
    Labels labels(wide(dir / "in.lbl"));
    EXPECT_EQ(names(labels), (std::vector<std::wstring>{L"before/", L"after/"}));
    EXPECT_TRUE(log.contains(L"entry 1 skipped")) << platform::text::to_utf8(log.text());
    // An import is told how many it left out.
    Labels import(L"");
    int skipped = -1;
    EXPECT_TRUE(import.load(wide(dir / "in.lbl"), &skipped));
    EXPECT_EQ(skipped, 1);
  }
}

// Ids follow labels through every change, so that a holder of an id finds its label again after
// changes it did not make; every change moves the change count.
TEST(Labels, IdsFollowTheirLabelsThroughChanges) {
  Labels labels(L"");
  labels.append(make_label(L"A", 1, 1));
  labels.append(make_label(L"B", 2, 2));
  labels.append(make_label(L"C", 3, 3));
  const std::uint64_t a = labels.id_at(0), b = labels.id_at(1), c = labels.id_at(2);
  EXPECT_TRUE(a != 0 && b != 0 && c != 0 && a != b && b != c && a != c);
  EXPECT_EQ(labels.id_at(-1), 0u);
  EXPECT_EQ(labels.id_at(3), 0u);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::wstring> names;
  };
  const Step steps[] = {
      {"add moves an equal label to the end with its id", [&] { labels.add(make_label(L"A", 1, 1)); },
       {L"B/", L"C/", L"A/"}},
      {"replace keeps the id", [&] { labels.replace(0, make_label(L"B2", 2, 2)); }, {L"B2/", L"C/", L"A/"}},
      {"remove shifts the others", [&] { labels.remove(1); }, {L"B2/", L"A/"}},
      {"append gives a new id", [&] { labels.append(make_label(L"C", 3, 3)); }, {L"B2/", L"A/", L"C/"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::uint64_t before = labels.change_count();
    step.change();
    EXPECT_GT(labels.change_count(), before);
    EXPECT_EQ(names(labels), step.names);
  }
  EXPECT_EQ(labels.index_of(a), 1);
  EXPECT_EQ(labels.index_of(b), 0);
  EXPECT_EQ(labels.index_of(c), -1);  // removed; the new C has another id
  EXPECT_NE(labels.id_at(2), c);
  // Nothing changes on an index outside the store.
  const std::uint64_t count = labels.change_count();
  labels.remove(5);
  labels.replace(-1, make_label(L"X", 0, 0));
  EXPECT_EQ(labels.change_count(), count);
}

// Files that are not labels files at all: each leaves the store empty, and the program's own file,
// when it is such a file, is kept aside before the first save would write over it.
TEST(Labels, BrokenOrHostileFilesLeaveTheStoreEmptyAndAreKeptAside) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated", std::string(device_file).substr(0, 400)},
      {"empty", ""},
      {"no Labels element", "<Label name=\"x\"/>"},
      {"internal entity", "<!DOCTYPE Labels [<!ENTITY e \"boom\">]><Labels><Label name=\"&e;\"/></Labels>"},
      {"external entity",
       "<!DOCTYPE Labels [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Labels><Label name=\"&e;\"/></Labels>"},
      {"entity expansion",
       "<!DOCTYPE Labels [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><Labels><Label name=\"&c;&c;&c;\"/></Labels>"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    TempDir dir;
    write_file(dir / "labels.lbl", content);
    write_file(dir / "labels.lbl.bad", "an older broken file");
    LogRecorder log;
    Labels labels(wide(dir / "labels.lbl"));
    EXPECT_EQ(labels.size(), 0);
    EXPECT_FALSE(labels.load(wide(dir / "labels.lbl")));
    EXPECT_TRUE(log.contains(L"cannot be read"));

    labels.append(make_label(L"new", 1, 1));
    ASSERT_TRUE(labels.save());
    // The broken file is kept under the next free name; the older one stays as it was.
    EXPECT_EQ(read_file(dir / "labels.lbl.bad1"), content);
    EXPECT_EQ(read_file(dir / "labels.lbl.bad"), "an older broken file");
    Labels reread(wide(dir / "labels.lbl"));
    EXPECT_EQ(names(reread), (std::vector<std::wstring>{L"new/"}));
    // Only the first save moves anything.
    ASSERT_TRUE(labels.save());
    EXPECT_FALSE(std::filesystem::exists(dir / "labels.lbl.bad2"));
  }
}

TEST(Labels, AnUnreadableStoreFileRemovedMeanwhileDoesNotBlockSaving) {
  TempDir dir;
  write_file(dir / "labels.lbl", "<Labels><Label");
  Labels labels(wide(dir / "labels.lbl"));
  std::filesystem::remove(dir / "labels.lbl");
  labels.append(make_label(L"A", 1, 1));
  EXPECT_TRUE(labels.save());
  EXPECT_FALSE(std::filesystem::exists(dir / "labels.lbl.bad"));
  EXPECT_EQ(Labels(wide(dir / "labels.lbl")).size(), 1);
}

// A position that is not a number equals nothing, so adding never removes such a label, nor
// removes another label because of one.
TEST(Labels, LabelsWithoutANumberPositionEqualNothing) {
  TempDir dir;
  Labels labels(wide(dir / "labels.lbl"));
  const double nan = std::nan("");
  labels.append(make_label(L"A", 1, 2));
  labels.append(make_label(L"A", nan, 2));
  labels.add(make_label(L"A", nan, 2));
  labels.add(make_label(L"A", 3, 2));
  EXPECT_EQ(labels.size(), 4);
  labels.add(make_label(L"A", 1, 2));
  ASSERT_EQ(labels.size(), 4);
  EXPECT_TRUE(std::isnan(labels[0].point.latitude));
  EXPECT_TRUE(std::isnan(labels[1].point.latitude));
  EXPECT_EQ(labels[3].point.latitude, 1);
}

TEST(Labels, ImportingAFileThatCannotBeReadChangesNothing) {
  TempDir dir;
  write_file(dir / "broken.lbl", "<Labels><Label");
  Labels labels(wide(dir / "labels.lbl"));
  labels.append(make_label(L"A", 1, 1));
  EXPECT_FALSE(labels.load(wide(dir / "broken.lbl")));
  EXPECT_FALSE(labels.load(wide(dir / "missing.lbl")));
  EXPECT_EQ(names(labels), (std::vector<std::wstring>{L"A/"}));
  // Importing never marks the imported file for keeping aside.
  ASSERT_TRUE(labels.save_file(wide(dir / "broken.lbl"), {}));
  EXPECT_FALSE(std::filesystem::exists(dir / "broken.lbl.bad"));
}
