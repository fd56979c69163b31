// Golden snapshots of the map page over a generated ski day on every device kind, at three scales:
// the whole day at its fitting scale, two steps out, and four steps in staying on a point in the
// middle of the day (the information panel then describes that point); the whole day also on the
// landscape screens. Each was looked at.
#include <gtest/gtest.h>

#include <string>

#include "app/StatsTrack.h"
#include "document/Document.h"
#include "document/Statistic.h"
#include "tests/app/AppDriver.h"
#include "tests/app/SkiDay.h"
#include "tests/support/Golden.h"

namespace montaro::testing {
namespace {

enum class View { Whole, Out, In };

struct Param {
  const char* name;
  View view;
  AppDevice device;
};
void PrintTo(const Param& p, std::ostream* os) { *os << p.name << "-" << p.device.name; }

std::vector<Param> every_case() {
  const std::pair<const char*, View> views[] = {{"map-whole-day", View::Whole}, {"map-zoomed-out", View::Out},
                                                {"map-zoomed-in", View::In}};
  const AppDevice devices[] = {{"pocketpc", pw::Config::pocket_pc()},
                               {"pocketpc-toolbar", pw::Config::pocket_pc(4)},
                               {"smartphone", pw::Config::smartphone()}};
  std::vector<Param> out;
  for (const auto& v : views)
    for (const AppDevice& d : devices) out.push_back({v.first, v.second, d});
  // The landscape variants of the page's template, with the whole day.
  out.push_back({"map-whole-day", View::Whole, {"pocketpc-landscape", pw::Config::pocket_pc().with_screen(320, 240)}});
  out.push_back({"map-whole-day", View::Whole, {"smartphone-landscape", pw::Config::smartphone().with_screen(220, 176)}});
  return out;
}

class MapGoldenTest : public ::testing::TestWithParam<Param> {
 protected:
  MapGoldenTest() : app(GetParam().device.config) {}

  // Dates and times in the same form on every machine.
  ScopedEnv locale{"LC_ALL", "C"};
  AppDriver app;
};

TEST_P(MapGoldenTest, TheScreenMatchesItsGolden) {
  ASSERT_TRUE(write_ski_day(app.folder() / "documents" / "My Montaro", "Ski day"));
  app.write_registry(L"COM0:", 9600);
  ASSERT_NO_FATAL_FAILURE(app.start_to_main_form());
  app.command(L"menuTrackView");
  ASSERT_TRUE(app.ui([this] { return Document::instance()->current_statistic() != nullptr; }));
  switch (GetParam().view) {
    case View::Whole:
      break;
    case View::Out:
      app.command(L"menuMinus");
      app.command(L"menuMinus");
      break;
    case View::In:
      for (int i = 0; i < 4; ++i) app.command(L"menuPlus");
      app.ui([] {
        Document& document = *Document::instance();
        document.select_point(document.current_statistic()->record_count() / 2);
      });
      break;
  }
  app.advance(1000);  // the menu bar is rebuilt at a later turn of the loop
  const platform::gfx::Surface screen = app.ui([this] { return app.driver().screen(); });
  EXPECT_TRUE(matches_golden(as_stored_png(screen), std::string("tests/app/golden/") + GetParam().name + "-" +
                                         GetParam().device.name + ".png"));
  app.command(L"menuExit");
  EXPECT_EQ(app.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, MapGoldenTest, ::testing::ValuesIn(every_case()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           std::string name = std::string(info.param.name) + "_" + info.param.device.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace montaro::testing
