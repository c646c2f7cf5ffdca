// Reading a folder into its folded-name map, and keeping the map in step with the folder. A
// change made by another process shows as a new modification time and the folder is read again;
// one made in the same clock tick as our own can go unseen until the folder changes again, which
// at worst finds a name in another letter case, never a wrong folder. During a steady stretch
// the same holds for any change made meanwhile by someone else; the stamps of the listings are
// then left as they were before our own changes, so each listing is read again after it.
#include "dos/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "dos/dos_name.h"
#include "dos/short_names.h"

namespace dos {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void keep_lowest(std::unordered_map<std::string, std::string>& names, std::string key,
                 std::string_view name) {
  auto [it, inserted] = names.try_emplace(std::move(key), name);
  if (!inserted && name < it->second) it->second.assign(name);
}

}  // namespace

bool FolderNames::FolderStamp::operator==(const FolderStamp& other) const {
  return device == other.device && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool FolderNames::trusted(const Listing& listing) const {
  return steady_ > 0 && listing.seen_in_stretch == stretch_;
}

int FolderNames::steady_handle(const std::string& folder) {
  if (steady_ == 0) return -1;
  for (const OpenFolder& open : handles_) {
    if (open.folder == folder) return open.handle;
  }
  if (handles_.size() >= kListings) return -1;
  int handle;
  do {
    handle = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return -1;
  return handles_.emplace_back(OpenFolder{folder, handle}).handle;
}

bool FolderNames::opened_in_stretch(const std::string& folder) const {
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const OpenFolder& open) { return open.folder == folder; });
}

void FolderNames::close_handles() {
  for (const OpenFolder& open : handles_) close(open.handle);
  handles_.clear();
}

FolderNames::Listing* FolderNames::listing_of(const std::string& folder) {
  for (Listing& listing : listings_) {
    if (listing.folder == folder) return &listing;
  }
  return nullptr;
}

FolderNames::Listing* FolderNames::read_folder(const std::string& folder,
                                               const FolderStamp& stamp) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return nullptr;
  ++reads_;
  Listing* listing = listing_of(folder);
  if (listing == nullptr) {
    if (listings_.size() < kListings) {
      listing = &listings_.emplace_back();
    } else {
      listing = &*std::min_element(
          listings_.begin(), listings_.end(),
          [](const Listing& a, const Listing& b) { return a.last_used < b.last_used; });
    }
    listing->folder = folder;
  }
  listing->names.clear();
  listing->entries.clear();
  listing->aliases.clear();
  listing->aliases_current = false;
  listing->seen_in_stretch = 0;
  // The stamp was taken before reading, so a change during the read shows next time.
  listing->stamp = stamp;
  listing->current = true;
  while (const dirent* entry = readdir(dir.get())) {
    if (is_dot_entry(entry->d_name)) continue;
    keep_lowest(listing->names, upper_ascii(entry->d_name), entry->d_name);
    listing->entries.emplace_back(entry->d_name);
  }
  return listing;
}

void FolderNames::make_aliases(Listing& listing) {
  listing.aliases.clear();
  const std::vector<std::string_view> entries(listing.entries.begin(), listing.entries.end());
  const std::vector<FolderDosName> dos_names = folder_dos_names(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A name that is its own DOS name is found by its folded name already.
    if (!dos_names[i].alias || dos_names[i].name.empty()) continue;
    listing.aliases.emplace(upper_ascii(host_spelling(dos_names[i].name)), entries[i]);
  }
  listing.aliases_current = true;
}

// A name this process put into the folder. One that is its own DOS name, new in every letter
// case and no alias's, changes no alias; any other may, and the aliases are made again when
// one is next looked for.
void FolderNames::note_added(Listing& listing, std::string_view name) {
  const std::string key = upper_ascii(name);
  const bool new_name = listing.names.find(key) == listing.names.end();
  // A file made again over one of the same name is no new entry (only a name that shares its
  // folded form with another costs a look through the entries).
  if (!new_name && std::find(listing.entries.begin(), listing.entries.end(), name) !=
                       listing.entries.end()) {
    return;
  }
  if (!new_name || !own_dos_name(name) || listing.aliases.count(key) != 0) {
    listing.aliases_current = false;
  }
  keep_lowest(listing.names, key, name);
  listing.entries.emplace_back(name);
}

std::optional<FolderNames::FolderStamp> FolderNames::stamp_of(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  return FolderStamp{st.st_dev, st.st_ino, st.st_mtim};
}

FolderNames::Found FolderNames::find(const std::string& folder, std::string_view name) {
  Listing* listing = listing_of(folder);
  if (listing == nullptr || !listing->current || !trusted(*listing)) {
    const std::optional<FolderStamp> stamp = stamp_of(folder);
    if (!stamp) return {};
    if (listing == nullptr || !listing->current || !(listing->stamp == *stamp)) {
      listing = read_folder(folder, *stamp);
    }
    if (listing == nullptr) return {};
    if (steady_ > 0) listing->seen_in_stretch = stretch_;
  }
  listing->last_used = ++uses_;
  const std::string key = upper_ascii(name);
  auto it = listing->names.find(key);
  if (it != listing->names.end()) return {true, it->second};
  if (!may_be_alias(key)) return {true, std::nullopt};
  if (!listing->aliases_current) make_aliases(*listing);
  auto alias = listing->aliases.find(key);
  if (alias == listing->aliases.end()) return {true, std::nullopt};
  return {true, alias->second};
}

const std::vector<FolderDosName>& FolderNames::search_names(
    const std::string& folder, const std::vector<std::string>& entries) {
  auto searched = std::find_if(searched_.begin(), searched_.end(),
                               [&](const Searched& each) { return each.folder == folder; });
  if (searched == searched_.end()) {
    if (searched_.size() < kListings) {
      searched = searched_.emplace(searched_.end());
    } else {
      searched = std::min_element(
          searched_.begin(), searched_.end(),
          [](const Searched& a, const Searched& b) { return a.last_used < b.last_used; });
      searched->entries.clear();
    }
    searched->folder = folder;
  }
  searched->last_used = ++uses_;
  if (searched->dos_names.size() != entries.size() || searched->entries != entries) {
    searched->entries = entries;
    const std::vector<std::string_view> names(entries.begin(), entries.end());
    searched->dos_names = folder_dos_names(names);
  }
  return searched->dos_names;
}

void FolderNames::before_change(const std::string& folder) {
  Listing* listing = listing_of(folder);
  if (listing == nullptr || !listing->current || trusted(*listing)) return;
  const std::optional<FolderStamp> stamp = stamp_of(folder);
  if (!stamp || !(listing->stamp == *stamp)) listing->current = false;
}

void FolderNames::added(const std::string& folder, std::string_view name) {
  Listing* listing = listing_of(folder);
  if (listing == nullptr || !listing->current) return;
  if (trusted(*listing)) {
    note_added(*listing, name);
    return;
  }
  const std::optional<FolderStamp> stamp = stamp_of(folder);
  if (!stamp) {
    listing->current = false;
    return;
  }
  note_added(*listing, name);
  listing->stamp = *stamp;
}

void FolderNames::renamed(const std::string& folder, std::string_view from, std::string_view to) {
  Listing* listing = listing_of(folder);
  if (listing == nullptr || !listing->current) return;
  auto it = listing->names.find(upper_ascii(from));
  if (it == listing->names.end() || it->second != from) {
    // Another entry shares the folded name, or the listing never had it: read it afresh.
    listing->current = false;
    return;
  }
  listing->names.erase(it);
  const auto entry = std::find(listing->entries.begin(), listing->entries.end(), from);
  if (entry != listing->entries.end()) listing->entries.erase(entry);
  // A name gone may free an alias another name takes.
  listing->aliases_current = false;
  added(folder, to);
}

void FolderNames::removed(const std::string& folder) {
  // Another entry may share the folded name; reading the folder again is the simple truth.
  if (Listing* listing = listing_of(folder)) listing->current = false;
}

}  // namespace dos
