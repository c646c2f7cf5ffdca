// A program started as a whole process for a test: standard input from /dev/null, standard
// output into a file, in a folder of the test's, ended if it outlives its time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testkit {

// Starts `words` (looked up on PATH) with exactly `environment`, in `folder`, standard output
// into `output` and standard error to /dev/null; waits up to `limit` and kills it past that.
// True when it ended by itself (whatever its exit code).
bool run_process(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                 const std::string& folder, const std::string& output,
                 std::chrono::seconds limit);

}  // namespace testkit
