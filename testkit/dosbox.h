// DOSBox as a DOS to hold our interpreter against where it is installed: headless, a host
// folder mounted as drive C:, command lines typed at its prompt one after the other.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testkit {

// Whether `dosbox` is on PATH.
bool dosbox_installed();

// Runs `lines` at DOSBox's prompt with `folder` mounted as C: and current, then leaves it; no
// window, no sound, its settings in a folder of its own. True when DOSBox ended within `limit`.
bool run_in_dosbox(const std::string& folder, const std::vector<std::string>& lines,
                   std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace testkit
