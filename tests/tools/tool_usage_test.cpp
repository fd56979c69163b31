// Every command-line tool: -h and --help print its usage on standard output with status 0; wrong
// usage (an unknown option, a bad number or name, a missing argument) says what is wrong on
// standard error with status 2; an input that cannot be used says so with status 1. The tools run
// as child processes, as their users run them.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// One run of a child process and what it must give. Both tests below fill a table with these and
// walk it, but the second compares only status and err.
struct Case {
  // Path of the program to start. For the script rows it is /bin/bash, and the script's own path
  // is then the first of args.
  const char* tool;
  // Kept with "@" unexpanded; each loop passes them through expand before the run.
  std::vector<std::string> args;
  // Compared exactly. In the first test, zero also selects which of the two closing checks on the
  // streams is made.
  int status;
  const char* out;  // found in standard output ("" : anything)
  // The first test expands "@" here as it does in args; the second compares the text as written,
  // so a row there cannot name a scratch path in it.
  const char* err;  // found in standard error ("" : anything)
};

// "@" in an argument stands for the test's scratch folder.
std::vector<std::string> expand(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> out;
  // Taken by value, because the replacement changes the string while the caller's table is const.
  for (std::string a : args) {
    // Only the first "@" of an argument is replaced, and the result is not searched again, so a
    // folder whose own name holds "@" does no harm. With the folder /tmp/x, "@/none.nmea" becomes
    // "/tmp/x/none.nmea", and "@/a@b" becomes "/tmp/x/a@b".
    if (const auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.string());
    out.push_back(a);
  }
  // Has the size and order of the input, which lets callers expand a single text as a list of one
  // and take element 0.
  return out;
}

// The row checks are EXPECTs, so one failing row does not hide the results of the rows after it.
TEST(ToolUsage, HelpAndWrongUsageOfEveryTool) {
  // All rows share this folder, so a file that one row leaves is there for the later ones. The
  // rows that expect a missing none.nmea or "no track at @/t" rely on nothing having made those
  // names before them.
  montaro::testing::TempDir dir;
  // Opening the stream creates the file and nothing is written to it, so it stays at zero bytes
  // for the row that expects "is empty".
  std::ofstream(dir.path() / "empty.nmea").flush();
  // A readable file of the wrong kind for trip-stats, picture-split, and the dump and lint
  // commands of skinc: their failure must then come from the content and not from a missing file.
  // The temporary stream closes at the end of the statement, so the children find the whole text.
  std::ofstream(dir.path() / "source.xml") << "<skin name=\"S\"><form name=\"F\"/></skin>\n";
  // Exists so that the lint row given source.xml can fail only because of the skin argument.
  std::ofstream(dir.path() / "names.txt") << "form F\n";
  // Bad values sit just outside a limit or are well formed but impossible: 4294967296 is one above
  // the largest seed, LEVEL 20 one above 19, an angle of 2 exceeds pi/2 (about 1.571), and
  // February 30 is no day. No row makes s.skin, so the rows that name it with status 2 want the
  // complaint about the arguments, not one about the absent file. A new row for a tool needs its
  // message as a substring, with at most one "@".
  const Case cases[] = {
      // nmea-decode FILE|-
      {NMEA_DECODE_TOOL, {"--help"}, 0, "usage: nmea-decode FILE|-", ""},
      {NMEA_DECODE_TOOL, {"-h"}, 0, "state is 3", ""},
      {NMEA_DECODE_TOOL, {}, 2, "", "expected one FILE"},
      {NMEA_DECODE_TOOL, {"--fast"}, 2, "", "unknown option --fast"},
      {NMEA_DECODE_TOOL, {"a.nmea", "b.nmea"}, 2, "", "usage: nmea-decode"},
      {NMEA_DECODE_TOOL, {"@/none.nmea"}, 1, "", "cannot open @/none.nmea: No such file"},
      {NMEA_DECODE_TOOL, {"@"}, 1, "", "is a folder, not an NMEA log"},
      // nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE
      {NMEA_REPLAY_TOOL, {"--help"}, 0, "usage: nmea-replay [--port NAME] [--speed FACTOR] [--loop] FILE", ""},
      {NMEA_REPLAY_TOOL, {"-h"}, 0, "--speed", ""},
      {NMEA_REPLAY_TOOL, {"--speed", "abc", "x.nmea"}, 2, "", "--speed needs a number of 0 or more, not \"abc\""},
      {NMEA_REPLAY_TOOL, {"--colour", "x.nmea"}, 2, "", "unknown option --colour"},
      {NMEA_REPLAY_TOOL, {"@/none.nmea"}, 1, "", "cannot read @/none.nmea: No such file"},
      // nmea-daygen [--seed N] [--start YYYY-MM-DDThh:mm:ss] [--duration MINUTES]
      {NMEA_DAYGEN_TOOL, {"--help"}, 0, "usage: nmea-daygen [--seed N] [--start YYYY-MM-DDThh:mm:ss] [--duration MINUTES]", ""},
      {NMEA_DAYGEN_TOOL, {"-h"}, 0, "20 to 1440 minutes", ""},
      {NMEA_DAYGEN_TOOL, {"--seed", "-3"}, 2, "", "--seed needs a whole number from 0 to 4294967295, not -3"},
      {NMEA_DAYGEN_TOOL, {"--seed", "4294967296"}, 2, "", "--seed needs a whole number"},
      {NMEA_DAYGEN_TOOL, {"--duration", "5"}, 2, "", "--duration needs a whole number of minutes from 20 to 1440, not 5"},
      {NMEA_DAYGEN_TOOL, {"--start", "2025-02-30T08:00:00"}, 2, "", "--start needs a date and time"},
      {NMEA_DAYGEN_TOOL, {"--start", "1999-12-31T08:00:00"}, 2, "", "of 2000 to 2099"},
      {NMEA_DAYGEN_TOOL, {"--duration"}, 2, "", "--duration needs a value"},
      {NMEA_DAYGEN_TOOL, {"--colour", "red"}, 2, "", "unknown option --colour"},
      {NMEA_DAYGEN_TOOL, {"day.nmea"}, 2, "", "unexpected argument day.nmea"},
      // trip-stats FILE|- [options]
      {TRIP_STATS_TOOL, {"--help"}, 0, "Snowboarding", ""},
      {TRIP_STATS_TOOL, {"-h"}, 0, "default smart, the program's default filter", ""},
      {TRIP_STATS_TOOL, {}, 2, "", "expected FILE"},
      {TRIP_STATS_TOOL, {"-", "--filter", "bogus"}, 2, "", "unknown filter bogus (none, simple, smart)"},
      {TRIP_STATS_TOOL, {"--filter", "smart"}, 2, "", "expected FILE or \"-\" first, not --filter"},
      {TRIP_STATS_TOOL, {"-", "--activity", "Sledging"}, 2, "", "unknown activity Sledging"},
      {TRIP_STATS_TOOL, {"-", "--weight", "1e308"}, 2, "", "--weight needs a number of kilograms from 0 to 1000"},
      {TRIP_STATS_TOOL, {"-", "--weight", "abc"}, 2, "", "not abc"},
      {TRIP_STATS_TOOL, {"-", "--min-angle", "2"}, 2, "", "--min-angle needs an angle from 0 to pi/2"},
      {TRIP_STATS_TOOL, {"-", "--min-angle", "-0.1"}, 2, "", "--min-angle needs an angle"},
      {TRIP_STATS_TOOL, {"-", "--min-speed", "-1"}, 2, "", "--min-speed needs a number not below 0"},
      {TRIP_STATS_TOOL, {"-", "--stat"}, 2, "", "--stat needs a value"},
      {TRIP_STATS_TOOL, {"-", "--stat", ""}, 2, "", "--stat needs a file name"},
      {TRIP_STATS_TOOL, {"-", "--colour", "red"}, 2, "", "unknown option --colour"},
      {TRIP_STATS_TOOL, {"a.nmea", "b.nmea"}, 2, "", "one FILE only, not also b.nmea"},
      {TRIP_STATS_TOOL, {"@/none.nmea"}, 1, "", "cannot open @/none.nmea"},
      {TRIP_STATS_TOOL, {"@"}, 1, "", "is a folder"},
      {TRIP_STATS_TOOL, {"@/empty.nmea"}, 1, "", "@/empty.nmea is empty"},
      {TRIP_STATS_TOOL, {"-"}, 1, "", "standard input is empty"},
      {TRIP_STATS_TOOL, {"@/source.xml"}, 1, "", "holds no NMEA fix"},
      // track-tool COMMAND BASE [...]
      {TRACK_TOOL, {"--help"}, 0, "usage: track-tool append BASE [FILE|-]", ""},
      {TRACK_TOOL, {"check", "-h"}, 0, "repair", ""},
      {TRACK_TOOL, {}, 2, "", "expected a command"},
      {TRACK_TOOL, {"mend", "@/t"}, 2, "", "unknown command mend"},
      {TRACK_TOOL, {"check"}, 2, "", "check needs the track's BASE"},
      {TRACK_TOOL, {"check", "@/t", "extra"}, 2, "", "too many arguments for check"},
      {TRACK_TOOL, {"dump", "@/t", "20"}, 2, "", "LEVEL must be 0 to 19, not 20"},
      {TRACK_TOOL, {"dump", "@/t", "1.5"}, 2, "", "LEVEL must be 0 to 19, not 1.5"},
      {TRACK_TOOL, {"dump", "@/t", "3x"}, 2, "", "LEVEL must be 0 to 19, not 3x"},
      {TRACK_TOOL, {"append", "", "@/none.nmea"}, 2, "", "append needs the track's BASE, not an empty name"},
      {TRACK_TOOL, {"check", ""}, 2, "", "check needs the track's BASE, not an empty name"},
      {TRACK_TOOL, {"check", "@/t"}, 1, "", "no track at @/t"},
      {TRACK_TOOL, {"append", "@/t", "@/none.nmea"}, 1, "", "cannot open @/none.nmea"},
      // skinc COMMAND ...
      {SKINC_TOOL, {"--help"}, 0, "usage: skinc compile SOURCE -o OUT [--zip]", ""},
      {SKINC_TOOL, {"lint", "-h"}, 0, "\"ok\" on standard output", ""},
      {SKINC_TOOL, {}, 2, "", "expected a command"},
      {SKINC_TOOL, {"frobnicate"}, 2, "", "unknown command frobnicate"},
      {SKINC_TOOL, {"compile", "@/source.xml"}, 2, "", "compile needs -o OUT"},
      {SKINC_TOOL, {"compile", "@/source.xml", "-o", "@/s.skin", "--fast"}, 2, "", "unknown option --fast"},
      {SKINC_TOOL, {"dump"}, 2, "", "dump takes one SKIN"},
      {SKINC_TOOL, {"lint", "@/s.skin", "--names", "@/names.txt", "--device", "tablet"}, 2, "",
       "unknown device tablet (pocketpc, smartphone or both)"},
      {SKINC_TOOL, {"lint", "@/s.skin", "--names", "@/names.txt", "--screen", "240by320"}, 2, "",
       "not a screen size (WxH): 240by320"},
      {SKINC_TOOL, {"lint", "@/s.skin"}, 2, "", "lint needs --names LIST"},
      {SKINC_TOOL, {"compile", "@/none.xml", "-o", "@/s.skin"}, 1, "", "@/none.xml"},
      {SKINC_TOOL, {"dump", "@/source.xml"}, 1, "", "is a skin source (XML), not a compiled skin"},
      {SKINC_TOOL, {"lint", "@/source.xml", "--names", "@/names.txt"}, 1, "", "is a skin source (XML)"},
      // skin-view SKIN FORM [options]
      {SKIN_VIEW_TOOL, {"--help"}, 0, "usage: skin-view SKIN FORM", ""},
      {SKIN_VIEW_TOOL, {"-h"}, 0, "each side 64 to 4096 pixels", ""},
      {SKIN_VIEW_TOOL, {"a.skin"}, 2, "", "expected SKIN and FORM"},
      {SKIN_VIEW_TOOL, {"a.skin", "Main", "--screen", "50x50"}, 2, "", "each side 64 to 4096 pixels: 50x50"},
      {SKIN_VIEW_TOOL, {"a.skin", "Main", "--device", "tablet"}, 2, "", "unknown device tablet"},
      {SKIN_VIEW_TOOL, {"a.skin", "Main", "--zoom", "2"}, 2, "", "unknown option --zoom"},
      {SKIN_VIEW_TOOL, {"@/none.skin", "Main", "--png", "@/x.png"}, 1, "", "cannot use the skin @/none.skin"},
      // scripts/run.sh, the run command: its options are checked before anything is installed or built
      {"/bin/bash", {MONTARO_SOURCE_DIR "/scripts/run.sh", "--help"}, 0, "scripts/run.sh [--device", ""},
      {"/bin/bash", {MONTARO_SOURCE_DIR "/scripts/run.sh", "--device"}, 2, "", "run.sh: --device needs a value"},
      {"/bin/bash", {MONTARO_SOURCE_DIR "/scripts/run.sh", "--seed"}, 2, "", "run.sh: --seed needs a value"},
      {"/bin/bash", {MONTARO_SOURCE_DIR "/scripts/run.sh", "--device", "tablet"}, 2, "", "run.sh: the device is"},
      {"/bin/bash", {MONTARO_SOURCE_DIR "/scripts/run.sh", "--fast"}, 2, "", "run.sh: unknown option --fast"},
      // picture-split IN.png OUT.bmp
      {PICTURE_SPLIT_TOOL, {"--help"}, 0, "usage: picture-split IN.png OUT.bmp", ""},
      {PICTURE_SPLIT_TOOL, {"in.png"}, 2, "", "expected IN.png and OUT.bmp"},
      {PICTURE_SPLIT_TOOL, {"in.png", "@/out.png"}, 2, "", "the output must end in .bmp"},
      {PICTURE_SPLIT_TOOL, {"@/none.png", "@/out.bmp"}, 1, "", "cannot open @/none.png"},
      {PICTURE_SPLIT_TOOL, {"@/source.xml", "@/out.bmp"}, 1, "", "is no usable PNG"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = expand(c.args, dir.path());
    // A label for the failure messages, such as "nmea-decode --fast", since the table's rows carry
    // no names.
    std::string shown = fs::path(c.tool).filename().string();
    for (const std::string& a : args) shown += " " + a;
    // The trip-stats row with "-" alone expects "standard input is empty", so it depends on the
    // child reading end of input at once.
    const montaro::testing::ToolOutput run = montaro::testing::run_tool_in(c.tool, args, dir.path());
    EXPECT_EQ(run.status, c.status) << shown << "\nout: " << run.out << "\nerr: " << run.err;
    // The tools report the real path they were given, so the expected text must go through the
    // same replacement as the arguments.
    const std::string out = expand({c.out}, dir.path())[0];
    const std::string err = expand({c.err}, dir.path())[0];
    // A substring match: a tool may print more around the expected words without breaking the row.
    EXPECT_NE(run.out.find(out), std::string::npos) << shown << ": wants \"" << out << "\" on standard output:\n"
                                                    << run.out;
    EXPECT_NE(run.err.find(err), std::string::npos) << shown << ": wants \"" << err << "\" on standard error:\n"
                                                    << run.err;
    // Help goes to standard output only; a failure leaves standard output without the usage.
    if (c.status == 0) {
      // Stricter than the row's empty err, which by itself would accept any text.
      EXPECT_EQ(run.err, "") << shown;
    } else {
      // Covers status 1 and 2 alike. The usage line may still appear on standard error, as the row
      // with two NMEA files expects.
      EXPECT_EQ(run.out.find("usage:"), std::string::npos) << shown;
    }
  }
}

// A tool whose standard output cannot take what it prints (a full disk: /dev/full) says so and
// ends with status 1 instead of 0, so that a script does not take a cut-off result for a whole one.
TEST(ToolUsage, EveryToolThatPrintsSaysWhenItsOutputCannotBeWritten) {
  montaro::testing::TempDir dir;
  const fs::path log = dir.path() / "day.nmea";
  {
    // Makes a real log to feed the other tools; 20 minutes is the shortest duration the tool
    // accepts.
    const montaro::testing::ToolOutput day =
        montaro::testing::run_tool_in(NMEA_DAYGEN_TOOL, {"--duration", "20"}, dir.path());
    // ASSERT ends the test here, because without this log the later steps would fail for unrelated
    // reasons.
    ASSERT_EQ(day.status, 0) << day.err;
    // Binary mode keeps the captured bytes as they are, with no line end translation.
    std::ofstream(log, std::ios::binary) << day.out;
  }
  std::ofstream(dir.path() / "source.xml") << "<skin name=\"S\"><form name=\"F\"/></skin>\n";
  // Builds the track that the dump and check rows print from; without it they would also end with
  // status 1, but over a missing track.
  ASSERT_EQ(montaro::testing::run_tool_in(TRACK_TOOL, expand({"append", "@/t", "@/day.nmea"}, dir.path()), dir.path())
                .status,
            0);
  // Compiles the skin that the skinc dump row prints.
  ASSERT_EQ(montaro::testing::run_tool_in(SKINC_TOOL, expand({"compile", "@/source.xml", "-o", "@/s.skin"}, dir.path()),
                                          dir.path())
                .status,
            0);
  // Every input here is usable, so the only thing left to fail is the writing. Unusable input
  // gives status 1 too, so it is the err text that tells the two apart.
  const Case cases[] = {
      {NMEA_DECODE_TOOL, {"@/day.nmea"}, 1, "", "nmea-decode: cannot write standard output"},
      {NMEA_DAYGEN_TOOL, {"--duration", "20"}, 1, "", "nmea-daygen: cannot write standard output"},
      {TRIP_STATS_TOOL, {"@/day.nmea"}, 1, "", "trip-stats: cannot write standard output"},
      {TRACK_TOOL, {"dump", "@/t"}, 1, "", "track-tool: cannot write standard output"},
      {TRACK_TOOL, {"check", "@/t"}, 1, "", "track-tool: cannot write standard output"},
      {SKINC_TOOL, {"dump", "@/s.skin"}, 1, "", "skinc: cannot write standard output"},
  };
  for (const Case& c : cases) {
    std::string shown = fs::path(c.tool).filename().string();
    for (const std::string& a : c.args) shown += " " + a;
    // Opening /dev/full succeeds and writing to it fails with "no space left". Short output may
    // sit in a buffer until the final flush, so a tool passes only if it notices a failure that
    // late.
    const montaro::testing::ToolOutput run =
        montaro::testing::run_tool_in(c.tool, expand(c.args, dir.path()), dir.path(), "/dev/full");
    EXPECT_EQ(run.status, c.status) << shown << "\nerr: " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << ": wants \"" << c.err << "\" on standard error:\n"
                                                      << run.err;
  }
}

}  // namespace
