// Recorded starts: the same file test as on the host, then the record and the scripted word.
#include "testkit/recorded_programs.h"

#include <sys/stat.h>

#include <utility>

namespace testkit {

void RecordedPrograms::set_default_interpreter(std::string host_path) {
  default_interpreter_ = std::move(host_path);
}

dos::DosResult<dos::ExitWord> RecordedPrograms::load_and_execute(const dos::ProgramStart& start) {
  struct stat st {};
  // Only an existing regular file counts; a folder or a missing path fails before anything is
  // recorded.
  if (stat(start.program.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return dos::DosFailure{dos::DosError::kFileNotFound};
  }
  starts_.push_back(
      {start.program.path(), start.tail, start.first, start.second, start.environment});
  // A handler takes precedence over the scripted answers, which stay queued while it is set.
  if (handler_) return handler_(start);
  if (answers_.empty()) return dos::make_exit_word(dos::EndedBy::kNormalEnd, 0);
  const dos::ExitWord word = answers_.front();
  answers_.pop_front();
  return word;
}

dos::HostName RecordedPrograms::default_interpreter() {
  std::string path =
      default_interpreter_.empty() ? dos::executable_folder() + "/" + dos::kInterpreterFile
                                   : default_interpreter_;
  const std::size_t slash = path.rfind('/');
  // A path directly under the root, such as /x, splits into folder / and name x; exists is filled
  // in only after stat has looked.
  dos::HostName name{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), false};
  struct stat st {};
  name.exists = stat(path.c_str(), &st) == 0;
  return name;
}

}  // namespace testkit
