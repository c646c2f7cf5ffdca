// The kit's calls answered against the table of copies, and the safe moment around a pop-up.
#include "console/resident_kit_service.h"

#include <type_traits>
#include <variant>

#include "bios_link/kit_calls.h"

namespace console {

using namespace bios_link;

// The watch sends every byte it does not take to host_.keys_on and asks take_hot_key about each
// key it recognizes; both lambdas capture this, so the service must not move once built.
ResidentKitService::ResidentKitService(Host host)
    : host_(std::move(host)),
      watch_({
          .pass = [this](std::span<const std::uint8_t> bytes) { host_.keys_on(bytes); },
          .take = [this](screen::ScanKey key) { return take_hot_key(key); },
      }) {}

// Only a decodable AwaitOrder from a session not in leaving_ is held; anything else goes back to
// the server to be answered at once, which is how a copy already told to leave gets its leave
// order through answer.
bool ResidentKitService::holds(SessionId session, const KitRequest& request) {
  const std::optional<KitCall> call = decode_kit_call(request);
  if (!call || !std::holds_alternative<AwaitOrder>(*call) || leaving_.count(session) != 0) {
    return false;
  }
  // A due pop-up can start at the next round, once the server holds the request.
  awaiting_.insert(session);
  // A wanted moment makes next_deadline report a deadline already past, so the next on_time runs
  // safe_moment and may hand this held request its pop-up order.
  moment_wanted_ = true;
  return true;
}

// A request that does not decode gets kMalformed and no payload; otherwise the call's type picks
// one branch, and all branches share one reading of the clock.
void ResidentKitService::answer(SessionId session, const KitRequest& request, Status& status,
                                Bytes& payload) {
  const std::optional<KitCall> call = decode_kit_call(request);
  if (!call) {
    status = Status::kMalformed;
    return;
  }
  const Clock::time_point now = Clock::now();
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, InstallationCheck>) {
          payload = resident_answer(copies_.installation_check(c.id));
        } else if constexpr (std::is_same_v<C, HotKeyCheck>) {
          payload = {static_cast<std::uint8_t>(copies_.hot_key_taken(c.scan_code) ? 1 : 0)};
        } else if constexpr (std::is_same_v<C, Install>) {
          const ResidentCopies::InstallAnswer installed =
              copies_.install(session, c.id, {c.scan_code, c.shift_state}, c.flags);
          // The install answer travels as its enumerator's one-byte value; only kInstalled tells
          // the host and refreshes the hot keys the watch looks for.
          payload = {static_cast<std::uint8_t>(installed)};
          if (installed == ResidentCopies::InstallAnswer::kInstalled) {
            host_.went_resident(session);
            hot_keys_changed();
          }
        } else if constexpr (std::is_same_v<C, ControlCall>) {
          // Every control op other than enable, disable and release is treated as a pop-up
          // request.
          switch (c.op) {
            case KitOp::kEnable:
              copies_.enable(c.number, now);
              break;
            case KitOp::kDisable:
              copies_.disable(c.number);
              break;
            case KitOp::kRelease:
              copies_.release(c.number);
              break;
            default:
              copies_.request_pop_up(c.number, now);
              break;
          }
          // Any of these may change which copies are enabled, so the watched keys are rebuilt, and
          // a moment is wanted in case a pop-up became due.
          hot_keys_changed();
          moment_wanted_ = true;
        } else if constexpr (std::is_same_v<C, DosIdle>) {
          // A leaving copy whose order request is held is answered with leave now; one that is
          // busy is remembered, so holds refuses its next request and answer gives it leave.
          for (const SessionId leaving : copies_.dos_idle()) {
            if (awaiting_.erase(leaving) != 0) {
              host_.answer_held(leaving, order_payload({Order::Kind::kLeave, {}}));
            } else {
              leaving_.insert(leaving);
            }
          }
          moment_wanted_ = true;
        } else if constexpr (std::is_same_v<C, AwaitOrder>) {
          // Not held: the copy was released while it was busy.
          leaving_.erase(session);
          payload = order_payload({Order::Kind::kLeave, {}});
        } else if constexpr (std::is_same_v<C, PopUpStarting>) {
          // A pop-up given up while its order waited unread is never made: the screen and the
          // moment it was for are gone.
          const std::optional<ResidentCopies::PopUp> running = copies_.running();
          // One byte: 1 only when the running pop-up is this session's, so a copy reading an order
          // whose pop-up was dropped learns not to draw.
          payload = {static_cast<std::uint8_t>(running && running->owner == session ? 1 : 0)};
        } else if constexpr (std::is_same_v<C, PopUpDone>) {
          copies_.pop_up_ended(session);
          // The frozen group is released only once the table reports no running pop-up.
          if (!copies_.running()) let_foreground_go();
          moment_wanted_ = true;
        }
      },
      *call);
}

// The table forgets the copy and both sets drop it; if nothing is left running, the frozen group
// is released, and its hot key leaves the watch.
void ResidentKitService::session_closed(SessionId session) {
  copies_.owner_gone(session);
  awaiting_.erase(session);
  leaving_.erase(session);
  if (!copies_.running()) let_foreground_go();
  hot_keys_changed();
}

// While a pop-up runs, only its owner's requests are served.
std::optional<SessionId> ResidentKitService::served_alone() const {
  if (const std::optional<ResidentCopies::PopUp> running = copies_.running()) return running->owner;
  return std::nullopt;
}

// now_ is stored before the watch runs, because take_hot_key reads it to date a pending pop-up.
void ResidentKitService::user_keys(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  now_ = now;
  watch_.typed(bytes, now);
}

// Returning true keeps the key from the keyboard: a taken hot key also wants a moment so its
// pop-up can start, while a dropped one is just swallowed.
bool ResidentKitService::take_hot_key(screen::ScanKey key) {
  switch (copies_.key_pressed(key, now_)) {
    case ResidentCopies::KeyAnswer::kTaken:
      moment_wanted_ = true;
      return true;
    case ResidentCopies::KeyAnswer::kDropped:
      return true;
    case ResidentCopies::KeyAnswer::kPassed:
      break;
  }
  return false;
}

void ResidentKitService::hot_keys_changed() { watch_.set_hot_keys(copies_.hot_keys()); }

// The earliest of the table's pop-up bounds and the watch's own deadline; a wanted moment counts
// as the clock's epoch, earlier than any real time.
std::optional<ResidentKitService::Clock::time_point> ResidentKitService::next_deadline() const {
  std::optional<Clock::time_point> next = copies_.next_deadline();
  auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  if (const auto watch = watch_.next_deadline()) consider(*watch);
  if (moment_wanted_) consider(Clock::time_point{});
  return next;
}

// The watch goes first, since a hot key it takes can want a moment; overdue pop-ups are dropped
// before the moment, so another due pop-up can start in the same round.
void ResidentKitService::on_time(Clock::time_point now) {
  now_ = now;
  watch_.on_time(now);
  if (copies_.drop_overdue(now) > 0) {
    if (!copies_.running()) let_foreground_go();
    host_.dropped();
  }
  if (moment_wanted_) {
    // Cleared before use: a moment that finds nothing to start is not tried again until something
    // wants another.
    moment_wanted_ = false;
    safe_moment(now);
  }
}

// The table starts only a due pop-up whose copy has its order request held; that request is used
// up here, taken out of awaiting_ and answered with the order.
void ResidentKitService::safe_moment(Clock::time_point now) {
  const std::optional<ResidentCopies::PopUp> pop_up = copies_.start_pop_up(
      now, [this](ResidentCopies::Owner owner) { return awaiting_.count(owner) != 0; });
  if (!pop_up) return;
  awaiting_.erase(pop_up->owner);
  // What the program wrote before the moment is on the screen the copy reads, and it writes
  // nothing more until the pop-up is done.
  host_.take_waiting_output();
  // With no foreground group nothing is frozen and the folder stays empty; output is taken in a
  // second time after the freeze, for what the group wrote before it stopped.
  const std::optional<pid_t> group = host_.foreground_group();
  std::string folder;
  if (group) {
    frozen_ = std::make_unique<FrozenGroup>(*group);
    host_.take_waiting_output();
    folder = current_folder_of_group(*group).value_or("");
  }
  host_.answer_held(pop_up->owner, order_payload({Order::Kind::kPopUp, folder}));
}

// Drops the held FrozenGroup, if any; with none held this does nothing.
void ResidentKitService::let_foreground_go() { frozen_.reset(); }

}  // namespace console
