// skin-view: the command line, a skin host over the window system, and the two ways of showing.
#include "tools/skin-view/SkinView.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "base/Settings.h"
#include "platform/text/Text.h"
#include "platform/window/Headless.h"
#include "platform/window/Session.h"
#include "ui/Device.h"
#include "ui/Form.h"
#include "ui/Log.h"
#include "ui/Menu.h"
#include "ui/MenuBars.h"
#include "ui/Properties.h"
#include "ui/SkinHost.h"
#include "ui/WindowSkinHost.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DisplayControls.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/ListControls.h"
#include "ui/widgets/Frame.h"
#include "tools/skin-view/SampleItems.h"
#include "ui/widgets/UniversalSettings.h"

namespace skinview {

namespace pw = platform::window;

namespace {

void say(std::wstring_view line) {
  const std::string octets = platform::text::to_utf8(line);
  std::fwrite(octets.data(), 1, octets.size(), stderr);
}

// The UI's log is the program's trace (each text translated, each bitmap loaded...); of it the
// tool shows only the warnings and errors, each once.
void say_warnings(std::wstring_view line) {
  static std::set<std::wstring, std::less<>> said;
  const bool warning = line.starts_with(L"picture: ") || line.starts_with(L"Error") || line.starts_with(L"ERROR");
  if (!warning || said.count(line)) return;
  said.emplace(line);
  say(L"skin-view: " + std::wstring(line));
}

// The program reports a picture that fails to load in a message box and closes its modal forms; the
// tool has none to close and must not wait for a box: the loader's warning was said, and the
// picture is drawn as nothing.
class ViewForm : public skinner::Form {
 public:
  using skinner::Form::Form;
  void on_picture_failed_to_load(const skinner::ImageRef&) override {}
};

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

class ViewHost : public skinner::WindowSkinHost {
 public:
  std::unique_ptr<skinner::Translator> make_translator(const std::wstring& suffix) override {
    return std::make_unique<skinner::EmptyTranslator>(suffix);  // shown untranslated
  }
};

// The program's settings schema and default values beside the skin: "settings.tree" in the skin's
// folder or in one of the two folders above it (the program keeps its dialog skin in
// "<program>/skins/settings/"), or nothing.
std::unique_ptr<Settings> settings_beside(const std::wstring& skin) {
  std::filesystem::path folder = std::filesystem::path(platform::text::to_utf8(skin)).parent_path();
  for (int up = 0; up < 3; ++up, folder = folder.parent_path()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / "settings.tree", ec)) continue;
    // The values as stored, with the plain rules: no search for language files or skins, so the
    // snapshot depends on nothing but these two files.
    auto settings = std::make_unique<Settings>();
    if (settings->load(platform::text::from_utf8((folder / "settings.ini").string()))) return settings;
    return nullptr;
  }
  return nullptr;
}

void expand_all(skinner::TreeNode& node) {
  for (const auto& child : node.children()) {
    child->set_expanded(true);
    expand_all(*child);
  }
}

// "SettingsTree" entries show the settings with every branch open, so that every kind of row shows.
void register_settings_tree(SettingNode& settings, skinner::IOControlFactory& factory) {
  skinner::register_skin_control_type(
      L"SettingsTree", [&settings, &factory](skinner::Container& owner, const std::wstring& name) {
        auto tree = std::make_unique<skinner::ControlUniversalSettings>(settings, factory, owner, name,
                                                                        skinner::Control::from_skin);
        expand_all(tree->root());
        return std::unique_ptr<skinner::Control>(std::move(tree));
      });
}

pw::Config config_for(const Options& options) {
  pw::Config config = options.smartphone ? pw::Config::smartphone() : pw::Config::pocket_pc();
  if (options.screen) config = config.with_screen(options.screen->width, options.screen->height);
  return config;
}

// The skin's form over the running window session; answers the exit status.
int show(const Options& options, const std::function<int(skinner::Form&)>& present) {
  ViewHost host;
  auto properties = skinner::Properties::create(host, options.skin, pw::screen_size());
  if (!properties || !properties->has_skin()) {
    say(L"skin-view: cannot use the skin " + options.skin + L"\n");
    return 1;
  }
  ViewForm form(nullptr, *properties, options.form, nullptr);
  // A form that lists a menu bar gets one, as the program's forms make it.
  std::unique_ptr<skinner::ControlMenuMain> menu_main;
  for (std::int32_t i = 0; i < properties->child_count(options.form); ++i)
    if (properties->child_entry(options.form, i).name == L"MenuMain")
      menu_main = std::make_unique<skinner::ControlMenuMain>(form);
  // The program fills its lists in code; the tool shows them with sample items instead.
  form.load();
  fill_sample_items(form);
  // The program titles its forms itself; the tool names the form it shows.
  pw::set_window_text(form.window(), options.form);
  const int status = present(form);
  menu_main.reset();
  return status;
}

}  // namespace

std::optional<Options> parse_arguments(const std::vector<std::string>& args, std::string& error) {
  Options options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--device" || a == "--screen" || a == "--png") {
      if (!has_value) {
        error = a + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (a == "--device") {
        if (value != "pocketpc" && value != "smartphone") {
          error = "unknown device " + value;
          return std::nullopt;
        }
        options.smartphone = value == "smartphone";
      } else if (a == "--screen") {
        options.screen = pw::parse_screen_size(value);
        if (!options.screen) {
          error = "screen size must be WxH, each side " + std::to_string(pw::min_screen_side) + " to " +
                  std::to_string(pw::max_screen_side) + " pixels: " + value;
          return std::nullopt;
        }
      } else {
        options.png = platform::text::from_utf8(value);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    error = "expected SKIN and FORM";
    return std::nullopt;
  }
  options.skin = platform::text::from_utf8(positional[0]);
  options.form = platform::text::from_utf8(positional[1]);
  return options;
}

int run(const Options& options) {
  if (!options.png && !has_display()) {
    say(L"skin-view: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); use --png OUT "
        L"for a snapshot\n");
    return 1;
  }
  skinner::set_log_sink(say_warnings);
  skinner::register_button_controls();
  skinner::register_display_controls();
  skinner::register_edit_control();
  skinner::register_frame_control();
  skinner::register_list_controls();
  skinner::install_menu_managers();
  const std::unique_ptr<Settings> settings = settings_beside(options.skin);
  skinner::IOControlFactory factory;
  if (settings) register_settings_tree(*settings, factory);
  pw::Config config = config_for(options);
  if (options.png) {
    // The headless session on a still clock: the snapshot is the same at every run.
    pw::TestDriver driver(config);
    return show(options, [&](skinner::Form&) {
      driver.run_until_idle();
      if (!driver.write_screen_png(std::filesystem::path(platform::text::to_utf8(*options.png)))) {
        say(L"skin-view: cannot write " + *options.png + L"\n");
        return 1;
      }
      return 0;
    });
  }
  config.backend = pw::BackendKind::sdl;
  auto backend = pw::Session::create_backend(config);
  if (!backend) {
    say(L"skin-view: no display to open a window on (use --png for a snapshot)\n");
    return 1;
  }
  pw::Session session(config, std::move(backend));
  return show(options, [](skinner::Form& form) {
    form.show_modal();  // until the window is closed
    return 0;
  });
}

}  // namespace skinview
