// One start of a program that uses the application object, for the second-start tests:
//   app_instance_peer NAME COMMAND_LINE [window]
// prints "forwarded" and ends when a running copy took COMMAND_LINE; otherwise prints "first",
// waits for a line on standard input, ends its start-up ("serving") and reports every command line
// handed to it until standard input ends. Without "window" the hand-offs come to a handler of its
// own ("got:<text>"); with it, the program runs a headless window system with a top-level window
// of its class, whose window procedure reports the WM_COPYDATA it receives ("copydata:<text>").
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "base/Application.h"
#include "platform/text/Text.h"
#include "platform/window/Headless.h"
#include "platform/window/Session.h"
#include "platform/window/Window.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string text_of(const std::string& utf16) {
  return platform::text::to_utf8(platform::text::from_utf16le(utf16));
}

// A waiting copy may hand off the moment end_startup() lets the lock go, on the receiver's thread;
// holding this until "serving" is out keeps the lines in the order things happened. It outlives
// the application object, whose receiver may still deliver while it goes.
std::mutex g_output;

int run_plain(os::Application& app) {
  app.set_hand_off_handler([](platform::instance::HandOff m) {
    std::lock_guard<std::mutex> lock(g_output);
    say("got:" + text_of(m.data));
  });
  std::string line;
  std::getline(std::cin, line);
  {
    std::lock_guard<std::mutex> lock(g_output);
    app.end_startup();
    say("serving");
  }
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int run_window(os::Application& app) {
  namespace pw = platform::window;
  constexpr pw::MessageId end_startup = pw::WM_USER + 100;
  pw::Session session(pw::Config{}, std::make_unique<pw::HeadlessBackend>());
  pw::register_class({app.window_class_name(), 0, [&](pw::Hwnd h, pw::MessageId msg, pw::WParam wp, pw::LParam lp) {
                       if (msg == pw::WM_COPYDATA) {
                         const auto* record = reinterpret_cast<const pw::CopyData*>(lp);
                         say("copydata:" + std::to_string(record->tag) + ":" +
                             text_of(std::string(static_cast<const char*>(record->data), record->size)));
                         return pw::LResult(1);
                       }
                       if (msg == end_startup) {
                         app.end_startup();
                         say("serving");
                         return pw::LResult(0);
                       }
                       return pw::def_window_proc(h, msg, wp, lp);
                     }});
  pw::CreateParams params;
  params.class_name = app.window_class_name();
  params.style = pw::WS_VISIBLE;
  const pw::Hwnd main = pw::create_window(params);
  std::thread input([main] {
    std::string line;
    std::getline(std::cin, line);
    pw::post_message(main, end_startup, 0, 0);
    while (std::getline(std::cin, line)) {
    }
    pw::post_message(main, pw::WM_CLOSE, 0, 0);
  });
  pw::Message msg;
  while (pw::is_window(main) && pw::get_message(msg)) pw::dispatch_message(msg);
  input.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  os::Application app(platform::text::from_utf8(argv[1]));
  if (app.forward_to_running_instance(platform::text::from_utf8(argv[2]))) {
    say("forwarded");
    return 0;
  }
  if (app.startup_wait_expired()) {
    say("gave up");
    return 1;
  }
  say("first");
  return argc > 3 && std::string(argv[3]) == "window" ? run_window(app) : run_plain(app);
}
