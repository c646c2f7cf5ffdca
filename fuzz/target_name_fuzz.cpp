// The target name builder on any pattern and file name: the name never outgrows its 64-byte
// buffer, it always keeps the pattern's drive and folders as written, and the folder test of
// a pattern answers without harm whatever the pattern holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nuvex/target_name.h"
#include "common/files.h"
#include "common/run.h"
#include "testkit/test_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says where the pattern ends and the file name begins. Bytes with the top bit
  // set stand for the characters the walk treats specially, so random inputs reach them often.
  const std::size_t cut = data[0] % size;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::string_view kPatternSpecials = "*?.:\\/AB";
  constexpr std::string_view kNameSpecials = "AB.CD";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::string_view specials = i < cut ? kPatternSpecials : kNameSpecials;
    if (b >= 0x80) bytes[i] = specials[b % specials.size()];
  }
  const std::string_view pattern = std::string_view(bytes).substr(0, cut);
  const std::string_view file_name = std::string_view(bytes).substr(cut);

  static testkit::TestMachine machine;
  common::Run run{machine.machine};
  const bool folder = common::names_folder(run, pattern);
  for (bool as_folder : {folder, !folder}) {
    const std::optional<nuvex::TargetName> name =
        nuvex::make_target_name(pattern, as_folder, file_name);
    if (!name) continue;
    if (name->size() > nuvex::TargetName::kCapacity) std::abort();
    if (name->view().data()[name->size()] != '\0') std::abort();
    const std::string_view kept = pattern.substr(0, pattern.find('\0'));
    const std::size_t folders = as_folder ? kept.size() : kept.find_last_of("\\/:") + 1;
    if (name->view().substr(0, folders) != kept.substr(0, folders)) std::abort();
  }
  return 0;
}
