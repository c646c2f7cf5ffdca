// The device names DOS reserves in every folder, and the host device each opens.
#include "dos/devices.h"

#include <array>

#include "dos/dos_name.h"

namespace dos {

namespace {

constexpr std::array<std::string_view, 12> kDevices = {
    "NUL", "CON", "AUX", "PRN", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

}  // namespace

std::optional<std::string_view> device_named(std::string_view leaf) {
  if (!leaf.empty() && leaf.back() == ':') leaf.remove_suffix(1);
  std::string_view base = leaf.substr(0, leaf.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : kDevices) {
    if (equal_ignoring_case(base, device)) return device;
  }
  return std::nullopt;
}

HostName device_host_name(std::string_view device) {
  HostName name{"/dev", device == "CON" ? "tty" : "null", true};
  name.device = true;
  return name;
}

}  // namespace dos
