// The batch file fixtures run end to end: the real `command /C NAME args` in a copy of the
// fixture folder made drive C:, its standard output compared byte for byte with the expected
// file. The fixtures and the record of a reference run are in tests/batch*.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "testkit/temp_folder.h"


namespace command {
namespace {

using testkit::TempFolder;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the words after `command` in the folder, the folder as drive C and no PROMPT of the
// user's; answers standard output.
std::string run_command(const TempFolder& folder, std::vector<std::string> words) {
  dos::Environment environment = dos::Environment::of_process();
  environment.set("DOSDECK_DRIVE_C", folder.path());
  environment.set("PROMPT", std::nullopt);
  std::vector<std::string> entries = environment.entries();
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  words.insert(words.begin(), COMMAND_BINARY);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const TempFolder output_folder;
  const std::string output = output_folder / "stdout.bin";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  pid_t child = -1;
  int status = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return file_bytes(output);
}

TEST(BatchFixtures, EachPrintsWhatDosPrints) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
  };
  const Case cases[] = {
      {"ECHOES", {}},
      {"IFS", {"alpha", "beta"}},
      {"GOTOS", {}},
      {"SHIFTS", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
      {"FORS", {}},
      {"CALLS", {}},
  };
  const std::filesystem::path fixtures = BATCH_FIXTURES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder drive;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures / "batch")) {
      std::filesystem::copy_file(entry.path(), drive / entry.path().filename().string());
    }
    std::vector<std::string> words = {"/C", c.name};
    words.insert(words.end(), c.parameters.begin(), c.parameters.end());
    EXPECT_EQ(run_command(drive, words),
              file_bytes(fixtures / "batch_expected" / (std::string(c.name) + ".OUT")));
  }
}

}  // namespace
}  // namespace command
