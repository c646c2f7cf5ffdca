// The DOS services on folders and the rest a command interpreter needs beyond the file
// services: make, remove and change folder (functions 39h, 3Ah, 3Bh), rename (56h), a folder's
// DOS name (47h), free disk space (36h) and a temporary file (5Ah). Each answers with a value or
// a DOS error code, and keeps the remembered folder listings current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"

namespace dos {

// Function 39h: a name that exists already, file or folder, is kAccessDenied.
DosStatus make_folder(DosNames& names, std::string_view dos_name);
// Function 3Ah: only an empty folder, never the current directory (kCurrentDirectory).
DosStatus remove_folder(DosNames& names, std::string_view dos_name);
// Function 3Bh.
DosStatus change_folder(DosNames& names, std::string_view dos_name);
// Function 56h: `to` must not exist yet, unless it is `from` itself in other letter case.
DosStatus rename_file(DosNames& names, std::string_view from, std::string_view to);

// How DOS names a host folder (or file): its drive (the drive whose folder holds it most
// closely) and the DOS name of each folder below it, "C:\WORK\NOTES" for work/notes,
// "C:\MYPROJ~1" for "My Projects", in code page 437. A folder outside every drive keeps its
// host path.
std::string dos_folder_name(const Environment& environment, const std::string& host_folder);
// Whether the host folder is the folder of a drive (DOS lists no "." and ".." there).
bool is_drive_root(const Environment& environment, const std::string& host_folder);

// Function 36h: bytes free for this user on the disk that holds the folder.
DosResult<std::uint64_t> free_bytes(const std::string& host_folder);
struct DiskSpace {
  std::uint64_t free_bytes = 0;  // for this user
  std::uint64_t total_bytes = 0;
};
DosResult<DiskSpace> disk_space(const std::string& host_folder);

// Function 5Ah: a temporary file that has no name (it goes when its last handle is closed),
// open for reading and writing, in the host's temporary folder.
DosResult<Handle> create_temporary_file();
// A host pipe: bytes written at `writer` are read at `reader`; neither end reaches a program
// this process starts unless it is pointed at one of its standard handles.
struct PipeEnds {
  Handle reader;
  Handle writer;
};
DosResult<PipeEnds> create_pipe();
// Function 4200h with distance 0.
DosStatus rewind_handle(Handle handle);

}  // namespace dos
