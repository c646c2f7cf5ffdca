// The names a host folder holds, keyed with ASCII letter case folded, so that a DOS name finds
// its file whatever the letter case on disk, and the aliases of the names that are no DOS names
// (dos/short_names.h), made when an alias is first looked for and kept with the listing. A folder is read once and remembered while its
// modification time stays the same; changes this process makes itself are noted as they happen,
// so creating many files in one folder never reads that folder again for each one. During a
// steady stretch (one copy of many files) a folder is not even looked at again: its listing,
// read once, is taken as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/short_names.h"

namespace dos {

class FolderNames {
 public:
  struct Found {
    // False when the folder could not be read (missing, not a folder, not readable).
    bool folder_read = false;
    std::optional<std::string> name;
  };
  // The entry of `folder` whose name equals `name` with ASCII case folded; when several do,
  // the lowest in byte order, so the answer never depends on the order of the folder. Else
  // the entry whose alias `name` is.
  Found find(const std::string& folder, std::string_view name);
  // Called right before this process changes `folder`: a remembered listing that is no longer
  // current is dropped, so `added` never vouches for changes made by someone else.
  void before_change(const std::string& folder);
  // Called right after this process put `name` into `folder` (created or renamed it there).
  void added(const std::string& folder, std::string_view name);
  // Called right after this process renamed `from` to `to` within `folder`.
  void renamed(const std::string& folder, std::string_view from, std::string_view to);
  // Called right after this process took a name out of `folder`.
  void removed(const std::string& folder);

  // While one lives, a listing read once is trusted without looking at its folder's time again
  // (the folder is looked up once, not once per file); afterwards each listing is checked
  // again at its next use. Stretches may nest.
  class Steady {
   public:
    explicit Steady(FolderNames& folders) : folders_(folders) {
      if (folders_.steady_++ == 0) ++folders_.stretch_;
    }
    ~Steady() {
      if (--folders_.steady_ == 0) folders_.close_handles();
    }
    Steady(const Steady&) = delete;
    Steady& operator=(const Steady&) = delete;

   private:
    FolderNames& folders_;
  };

  // During a steady stretch, the folder opened once (for looking names up in it by themselves,
  // not by their whole paths); -1 outside a stretch or when it cannot be opened.
  int steady_handle(const std::string& folder);
  // Whether `folder` was opened as a folder in this steady stretch: then it is known to be one
  // without looking again.
  bool opened_in_stretch(const std::string& folder) const;

  // The DOS names of `entries`, a folder's names in the order a search just read them: made
  // again only when they are not the names the last search of `folder` read, in that order
  // (equal names are an equal folder, whatever its time says).
  const std::vector<FolderDosName>& search_names(const std::string& folder,
                                                 const std::vector<std::string>& entries);

  // How many times a folder was read; tests watch the remembering work through it.
  std::size_t reads() const { return reads_; }

 private:
  struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::timespec modified{};
    bool operator==(const FolderStamp& other) const;
  };
  struct Listing {
    std::string folder;
    FolderStamp stamp;
    bool current = false;
    std::unordered_map<std::string, std::string> names;  // folded name -> name on disk
    std::vector<std::string> entries;                    // every name on disk
    // Host spelling of an alias -> name on disk; made afresh after the names changed.
    std::unordered_map<std::string, std::string> aliases;
    bool aliases_current = false;
    std::uint64_t last_used = 0;
    // The steady stretch in which the folder's time was last seen to match (0: none).
    std::uint64_t seen_in_stretch = 0;
  };
  static constexpr std::size_t kListings = 4;

  Listing* listing_of(const std::string& folder);
  bool trusted(const Listing& listing) const;
  static std::optional<FolderStamp> stamp_of(const std::string& folder);
  Listing* read_folder(const std::string& folder, const FolderStamp& stamp);
  static void note_added(Listing& listing, std::string_view name);
  static void make_aliases(Listing& listing);

  std::vector<Listing> listings_;
  // A few folders' DOS names, so searches that take turns between folders (a source and a
  // target) keep theirs.
  struct Searched {
    std::string folder;
    std::vector<std::string> entries;
    std::vector<FolderDosName> dos_names;
    std::uint64_t last_used = 0;
  };
  std::vector<Searched> searched_;
  std::uint64_t uses_ = 0;
  std::size_t reads_ = 0;
  int steady_ = 0;
  std::uint64_t stretch_ = 0;
  struct OpenFolder {
    std::string folder;
    int handle = -1;
  };
  std::vector<OpenFolder> handles_;  // at most kListings, closed when the stretch ends
  void close_handles();
};

}  // namespace dos
