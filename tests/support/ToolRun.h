// A command-line tool run as its users run it: a child process with standard input from /dev/null
// and its standard output and error kept in files of a scratch folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace montaro::testing {

struct ToolOutput {
  int status = -1;  // the exit status; -1 when it did not start or ended by a signal
  std::string out, err;
};

// `out_device`, when given, takes the standard output instead of the scratch file (out is then
// empty), for example /dev/full.
inline ToolOutput run_tool_in(const std::string& tool, const std::vector<std::string>& args,
                              const std::filesystem::path& scratch, const char* out_device = nullptr) {
  const std::string out_path = out_device ? std::string(out_device) : (scratch / "tool-stdout.txt").string();
  const std::string err_path = (scratch / "tool-stderr.txt").string();
  std::vector<std::string> argv_text{tool};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ToolOutput run;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  auto read_text = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  run.out = out_device ? std::string() : read_text(out_path);
  run.err = read_text(err_path);
  std::error_code ec;
  if (!out_device) std::filesystem::remove(out_path, ec);
  std::filesystem::remove(err_path, ec);
  return run;
}

}  // namespace montaro::testing
