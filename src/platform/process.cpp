#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace korvel {

ProcessId StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return 0;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // The program gets the standard streams only: our log, work files and
  // sockets stay ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The error of a program that cannot be run (missing, not executable)
  // comes back here, not from the child.
  if (rc != 0) return 0;
  return pid;
}

int WaitForProgram(ProcessId process, bool (*keepWaiting)(void*), void* context) {
  if (process <= 0) return 0;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(process, &status, WNOHANG);
    if (r == process) return 1;
    if (r < 0 && errno != EINTR) return errno == ECHILD ? 1 : 0;
    if (keepWaiting && !keepWaiting(context)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<std::string> SplitCommandWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace korvel
