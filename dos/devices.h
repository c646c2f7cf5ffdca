// DOS's character devices as names of files: NUL, CON, AUX, PRN, COM1 to COM4, LPT1 to LPT3
// and CLOCK$ stand for the device in every folder and with any extension ("C:\APP\NUL",
// "NUL.TXT"), as long as the folder exists. Each opens a host device: NUL the host's null
// device, CON the process's terminal. This machine has no printer, serial line or clock
// device to talk to: what goes to AUX, PRN, COMn, LPTn or CLOCK$ is dropped and reading them
// gives an end of file at once, as NUL does, rather than an error a batch file stops on.
#pragma once

#include <optional>
#include <string_view>

#include "dos/dos_path.h"

namespace dos {

// The device a name's last part stands for, in upper case and without its extension; nothing
// for an ordinary name. One ":" after the name is allowed ("NUL:").
std::optional<std::string_view> device_named(std::string_view leaf);

// Where the host keeps `device` (as device_named answers it): found, and marked as a device so
// nothing renames, deletes or replaces it.
HostName device_host_name(std::string_view device);

}  // namespace dos
