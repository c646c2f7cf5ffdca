// The drive map's settings and the names resolved through them. The input is three lines: the
// value of DOSDECK_DRIVE_C, the value of DOSDECK_DRIVE_D (a leading "~" stands for a small
// temporary tree, so values inside it are reached), and a DOS name, resolved from a folder of
// that tree. Whatever they hold, nothing breaks; and while the current directory lies on a
// drive, a name that resolves lies inside the folder of C or of D: ".." never climbs out of a
// drive (the tree holds no links, whose targets are theirs to follow).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_folders.h"
#include "dos/dos_path.h"
#include "dos/drives.h"
#include "dos/environment.h"
#include "testkit/temp_folder.h"

namespace {

// c/sub/deeper (the current directory), c/readme, d/file and a file above both. The current
// directory is the tree's only while an input runs: libFuzzer reads and writes its corpus by
// paths that may be relative to the folder it was started in.
struct Tree {
  Tree() {
    for (const char* folder : {"c", "c/sub", "c/sub/deeper", "d"}) tree.make_folder(folder);
    for (const char* file : {"c/readme", "d/file", "above"}) tree.write(file, "");
  }
  testkit::TempFolder tree;
};

std::string value_of(std::string_view line, const std::string& tree) {
  if (!line.empty() && line.front() == '~') return tree + std::string(line.substr(1));
  return std::string(line);
}

std::optional<std::string> real_root(const dos::Environment& environment, char letter) {
  const std::optional<std::string> folder = dos::drive_folder(environment, letter);
  return folder ? dos::real_path(*folder) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto tree = std::make_unique<Tree>();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : input.find('\n', first + 1);
  const std::string_view c_line = input.substr(0, first);
  const std::string_view d_line =
      first == std::string_view::npos ? "" : input.substr(first + 1, second - first - 1);
  const std::string_view name =
      second == std::string_view::npos ? "" : input.substr(second + 1);

  dos::Environment environment;
  environment.set("DOSDECK_DRIVE_C", value_of(c_line, tree->tree.path()));
  environment.set("DOSDECK_DRIVE_D", value_of(d_line, tree->tree.path()));
  for (char letter : {'C', 'D'}) {
    const std::optional<std::string> folder = dos::drive_folder(environment, letter);
    if (folder && (folder->empty() || (folder->size() > 1 && folder->back() == '/'))) {
      std::abort();
    }
  }

  const testkit::ScopedCurrentDirectory cwd{tree->tree / "c/sub/deeper"};
  dos::DosNames names{environment};
  const dos::DosResult<dos::HostName> resolved = names.resolve(name);
  const dos::DosResult<std::string> folder = names.resolve_folder(name);
  if (!dos::current_drive(environment)) return 0;

  const std::optional<std::string> c_root = real_root(environment, 'C');
  const std::optional<std::string> d_root = real_root(environment, 'D');
  const auto on_a_drive = [&](const std::string& host_folder) {
    const std::optional<std::string> real = dos::real_path(host_folder);
    // Only a drive's own folder resolves while missing ("D:" names it even then).
    if (!real) {
      return host_folder == dos::drive_folder(environment, 'C') ||
             host_folder == dos::drive_folder(environment, 'D');
    }
    return (c_root && dos::holds(*c_root, *real)) || (d_root && dos::holds(*d_root, *real));
  };
  if (resolved) {
    if (!on_a_drive(resolved->folder)) std::abort();
    const std::string& leaf = resolved->leaf;
    if (leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos) std::abort();
  }
  if (folder && !on_a_drive(*folder)) std::abort();
  return 0;
}
