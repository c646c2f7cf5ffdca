// The headless DOSBox run the comparison tests share.
#include "testkit/dosbox.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "dos/environment.h"
#include "testkit/child_process.h"
#include "testkit/temp_folder.h"

namespace testkit {

bool dosbox_installed() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  // Walks PATH entry by entry, split at colons; empty entries are skipped, so they do not stand
  // for the current folder.
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string folder(folders.substr(0, colon));
    if (!folder.empty() && access((folder + "/dosbox").c_str(), X_OK) == 0) return true;
    // With no colon left, the last entry was just taken and the view is emptied to end the loop.
    folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
  }
  return false;
}

bool run_in_dosbox(const std::string& folder, const std::vector<std::string>& lines,
                   std::chrono::seconds limit) {
  // Its own HOME too, so the user's DOSBox settings neither change the run nor are written.
  const TempFolder home;
  // Runs the CPU at full speed and turns the sound devices off.
  home.write("dosbox.conf",
             "[sdl]\nusescancodes=false\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n"
             "[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n");
  // The mount and drive change come before the test's lines, and the final exit makes DOSBox quit
  // instead of waiting at its prompt.
  std::vector<std::string> words = {"dosbox", "-conf", home / "dosbox.conf",
                                    "-c",     "mount c " + folder,
                                    "-c",     "c:"};
  for (const std::string& line : lines) words.insert(words.end(), {"-c", line});
  words.insert(words.end(), {"-c", "exit"});
  dos::Environment environment = dos::Environment::of_process();
  // Dummy SDL drivers let it run without a display or sound device.
  environment.set("SDL_VIDEODRIVER", "dummy");
  environment.set("SDL_AUDIODRIVER", "dummy");
  environment.set("HOME", home.path());
  return run_process(words, environment.entries(), folder, "/dev/null", limit);
}

}  // namespace testkit
