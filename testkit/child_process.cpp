// Whole processes for tests, started by posix_spawn and watched against a deadline.
#include "testkit/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

namespace testkit {

bool run_process(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                 const std::string& folder, const std::string& output,
                 std::chrono::seconds limit) {
  // posix_spawnp takes mutable char* arrays ending in null; these copies give them storage that
  // lasts through the spawn.
  std::vector<std::string> entries = environment;
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argument_words = words;
  std::vector<char*> argv;
  for (std::string& word : argument_words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0, 1 and 2 are opened in the child before it runs; the output file is truncated so
  // each run starts it empty.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn reports false, the same as a run that timed out.
  if (spawned != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls every 10 ms without blocking; zero means the child is still running, and any other
  // return, an error included, ends the wait as finished.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // A program stuck past its time would hold the test run; SIGTERM is not always heeded.
      kill(child, SIGKILL);
      // Reaps the killed child so it does not stay behind as a zombie.
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testkit
