// A program's handle table over the host's descriptors.
#include "com/com_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace com {

// Linear search of the program's own entries; the pointer it returns points into owned_, so any
// push_back or erase invalidates it.
ComHandles::Owned* ComHandles::owned(dos::Handle handle) {
  const auto it = std::find_if(owned_.begin(), owned_.end(),
                               [handle](const Owned& o) { return o.handle == handle; });
  return it == owned_.end() ? nullptr : &*it;
}

// Reuses the non-const search; nothing is modified through the cast.
const ComHandles::Owned* ComHandles::owned(dos::Handle handle) const {
  return const_cast<ComHandles*>(this)->owned(handle);
}

bool ComHandles::is_open(dos::Handle handle) const {
  // Handles 0 to 2 are answered only from their open flags, never from owned_, even after a force.
  if (is_standard(handle)) return standard_open_[static_cast<std::size_t>(handle)];
  return owned(handle) != nullptr;
}

std::optional<dos::Handle> ComHandles::standard_of(dos::Handle handle) const {
  if (is_standard(handle)) {
    // A standard handle the program has closed stands for nothing.
    return standard_open_[static_cast<std::size_t>(handle)] ? std::optional(handle) : std::nullopt;
  }
  const Owned* o = owned(handle);
  return o != nullptr ? o->standard : std::nullopt;
}

bool ComHandles::host_standard(dos::Handle handle) const {
  // A negative saved descriptor means no force has replaced that standard descriptor yet.
  return is_standard(handle) && saved_standard_[static_cast<std::size_t>(handle)] < 0;
}

void ComHandles::adopt(dos::Handle handle, std::optional<dos::Handle> standard) {
  owned_.push_back({handle, standard, false, false});
}

dos::DosResult<dos::Handle> ComHandles::duplicate(dos::Handle handle) {
  if (!is_open(handle)) return dos::DosFailure{dos::DosError::kInvalidHandle};
  if (full()) return dos::DosFailure{dos::DosError::kTooManyOpenFiles};
  // Takes the lowest free host descriptor. Close-on-exec keeps it out of the host programs this
  // layer starts.
  const int copy = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return dos::DosFailure{dos::last_dos_error()};
  // A handle must fit the program's 16-bit register; none of the host's ever comes close.
  if (copy > 0xFFFF) {
    (void)dos::close_handle(copy);
    return dos::DosFailure{dos::DosError::kTooManyOpenFiles};
  }
  // A copy of handle 1, or of a copy of it, is recorded as standing for 1.
  adopt(copy, standard_of(handle));
  return copy;
}

dos::DosStatus ComHandles::force(dos::Handle source, dos::Handle target) {
  if (!is_open(source) || target < 0) return dos::DosFailure{dos::DosError::kInvalidHandle};
  // Forcing a handle onto itself succeeds and changes nothing.
  if (source == target) return dos::Done{};
  const std::optional<dos::Handle> standard = standard_of(source);
  if (is_standard(target)) {
    dos::Handle& saved = saved_standard_[static_cast<std::size_t>(target)];
    // Only the first force saves a descriptor. After a second force, the end of the program still
    // puts back the host's original, not the first forced file.
    if (saved < 0) {
      // Kept above the standard numbers, out of the way of every program the host starts.
      saved = fcntl(target, F_DUPFD_CLOEXEC, 3);
      if (saved < 0) return dos::DosFailure{dos::last_dos_error()};
    }
    if (const dos::DosStatus made = dos::force_duplicate(source, target); !made) return made;
    // Reopens a standard handle that the program had closed.
    standard_open_[static_cast<std::size_t>(target)] = true;
    return dos::Done{};
  }
  Owned* replaced = owned(target);
  // A file inherited from the parent cannot be replaced under it.
  if (replaced != nullptr && replaced->inherited) {
    return dos::DosFailure{dos::DosError::kInvalidHandle};
  }
  if (replaced == nullptr) {
    // A number the program does not hold may still be the host's own (a link, a log): only a
    // free one within DOS's table is taken.
    if (static_cast<std::size_t>(target) >= kMaxOpen || fcntl(target, F_GETFD) >= 0 || full()) {
      return dos::DosFailure{dos::DosError::kInvalidHandle};
    }
  }
  // dup3 closes the target first if it is open, in the same step.
  if (dup3(source, target, O_CLOEXEC) < 0) return dos::DosFailure{dos::last_dos_error()};
  if (replaced != nullptr) {
    *replaced = {target, standard, false, false};
  } else {
    adopt(target, standard);
  }
  return dos::Done{};
}

void ComHandles::note_written(dos::Handle handle) {
  if (Owned* o = owned(handle)) o->written = true;
}

bool ComHandles::written(dos::Handle handle) const {
  const Owned* o = owned(handle);
  return o != nullptr && o->written;
}

bool ComHandles::full() const {
  // Five handles are taken from the start: the three standard ones, AUX and PRN.
  return owned_.size() + 5 >= kMaxOpen;
}

dos::DosStatus ComHandles::close(dos::Handle handle) {
  if (is_standard(handle)) {
    bool& open = standard_open_[static_cast<std::size_t>(handle)];
    if (!open) return dos::DosFailure{dos::DosError::kInvalidHandle};
    // Closing a standard handle only clears its flag; the host's descriptor stays open.
    open = false;
    return dos::Done{};
  }
  Owned* o = owned(handle);
  if (o == nullptr) return dos::DosFailure{dos::DosError::kInvalidHandle};
  // The flag is read before the erase, which invalidates o.
  const bool inherited = o->inherited;
  owned_.erase(owned_.begin() + (o - owned_.data()));
  if (inherited) return dos::Done{};
  return dos::close_handle(handle);
}

void ComHandles::close_own() {
  for (const Owned& o : owned_) {
    if (!o.inherited) (void)dos::close_handle(o.handle);
  }
  owned_.clear();
  for (dos::Handle standard = 0; standard < 3; ++standard) {
    dos::Handle& saved = saved_standard_[static_cast<std::size_t>(standard)];
    if (saved < 0) continue;
    (void)dos::force_duplicate(saved, standard);
    (void)dos::close_handle(saved);
    saved = -1;
  }
}

void ComHandles::close_all() { close_own(); }

ComHandles::Saved ComHandles::start_child() {
  // The parent's copy is taken before the marking, so the parent keeps its own inherited flags;
  // the reset lets the child's forces save the parent's descriptors.
  Saved parent{standard_open_, saved_standard_, owned_};
  for (Owned& o : owned_) o.inherited = true;
  saved_standard_ = {-1, -1, -1};
  return parent;
}

void ComHandles::end_child(Saved parent) {
  // Closes the child's own files and restores its forced standard handles before the parent's
  // table returns.
  close_own();
  standard_open_ = parent.standard_open;
  saved_standard_ = parent.saved_standard;
  owned_ = std::move(parent.owned);
}

}  // namespace com
