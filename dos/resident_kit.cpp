// The kit of a machine that keeps nothing resident.
#include "dos/resident_kit.h"

namespace dos {

namespace {

// Answers for a machine with nothing resident: no identification is found, no scan code is taken,
// every install is refused with kNoKit, and the control calls do nothing.
class NoResidentKit final : public ResidentKit {
 public:
  bool keeps_residents() const override { return false; }
  std::optional<ResidentNumber> installation_check(ResidentIdentification) override {
    return std::nullopt;
  }
  bool hot_key_taken(std::uint8_t) override { return false; }
  InstallAnswer install(ResidentIdentification, HotKey, std::uint16_t, PopUpRoutine) override {
    return InstallAnswer::kNoKit;
  }
  void enable(ResidentNumber) override {}
  void disable(ResidentNumber) override {}
  void release(ResidentNumber) override {}
  void request_pop_up(ResidentNumber) override {}
};

}  // namespace

// Every caller gets the same function-local static instance, built on the first call.
ResidentKit& no_resident_kit() {
  static NoResidentKit none;
  return none;
}

}  // namespace dos
