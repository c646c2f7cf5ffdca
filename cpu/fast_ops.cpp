// The handlers of decoded ops: one compiled form per operation, width and operand layout for
// the instructions programs spend their time in (ALU operations on registers, memory and
// immediates, INC/DEC, MOV, PUSH/POP, LODS/STOS, short and near jumps, LOOP, CALL and RET),
// each with a lean twin that leaves the flags alone; every other instruction runs through its
// family's executor. The fast forms do what the executors do, and the recorded 8086 cases run
// through them.
#include <cstdint>

#include "cpu/block.h"
#include "cpu/cpu.h"
#include "cpu/executors.h"
#include "cpu/flags.h"
#include "cpu/operands.h"

namespace cpu {
namespace {

using detail::Width;

constexpr std::uint16_t kAllFlags = flag::arithmetic;
// TEST in the operation numbering of the two-operand encodings: AND without the store.
constexpr unsigned kTest = 8;
constexpr unsigned kCompare = 7;

// Along the chain, SF, ZF and PF of the last result are worked out only when something reads
// them: an op that sets them from a result leaves the result in the high half of `flags` and
// this bit set (bit 3 of FLAGS is always clear on the 8086, so it is free). A byte result is
// kept sign-extended, which gives the same three flags as a word.
constexpr std::uint32_t kPendingResult = 0x0008;
constexpr std::uint32_t kResultFlags = flag::sign | flag::zero | flag::parity;
// And an addition or subtraction leaves AF and OF to be worked out from its operands, kept in
// the processor, and its result: this bit (bit 5, also always clear) says so. It is only ever
// set with kPendingResult, by the op whose operands are kept.
constexpr std::uint32_t kPendingCarries = 0x0020;
constexpr std::uint32_t kCarryFlags = flag::auxiliary | flag::overflow;

std::uint16_t extended(std::uint8_t value) {
  return static_cast<std::uint16_t>(static_cast<std::int8_t>(value));
}
std::uint16_t extended(std::uint16_t value) { return value; }

// The sign bit of the mixture of operands and result that says an addition or subtraction
// overflowed.
unsigned pending_overflow(const Cpu& cpu, std::uint32_t flags) {
  const PendingOperands& p = cpu.pending_operands();
  const auto result = static_cast<std::uint16_t>(flags >> 16);
  const unsigned mixture =
      p.subtraction ? (p.a ^ p.b) & (p.a ^ result) : (result ^ p.a) & (result ^ p.b);
  return (mixture >> 15) & 1u;
}

// `flags` with AF and OF worked out.
std::uint32_t carries_settled(const Cpu& cpu, std::uint32_t flags) {
  if ((flags & kPendingCarries) == 0) return flags;
  const PendingOperands& p = cpu.pending_operands();
  const auto result = static_cast<std::uint16_t>(flags >> 16);
  const unsigned bits = ((p.a ^ p.b ^ result) & flag::auxiliary) |
                        (pending_overflow(cpu, flags) << 11);
  return (flags & ~(kPendingCarries | kCarryFlags)) | bits;
}

// FLAGS as the 8086 holds them.
std::uint16_t settled(const Cpu& cpu, std::uint32_t flags) {
  flags = carries_settled(cpu, flags);
  if ((flags & kPendingResult) == 0) return static_cast<std::uint16_t>(flags);
  const auto result = static_cast<std::uint16_t>(flags >> 16);
  return static_cast<std::uint16_t>((flags & ~(kPendingResult | kResultFlags)) |
                                    detail::result_flags(result));
}

bool zero_flag(std::uint32_t flags) {
  return (flags & kPendingResult) != 0 ? (flags >> 16) == 0 : (flags & flag::zero) != 0;
}
bool sign_flag(std::uint32_t flags) {
  return (flags & kPendingResult) != 0 ? (flags >> 31) != 0 : (flags & flag::sign) != 0;
}
bool parity_flag(std::uint32_t flags) {
  return (flags & kPendingResult) != 0 ? detail::even_parity(static_cast<std::uint8_t>(flags >> 16))
                                       : (flags & flag::parity) != 0;
}
bool overflow_flag(const Cpu& cpu, std::uint32_t flags) {
  return (flags & kPendingCarries) != 0 ? pending_overflow(cpu, flags) != 0
                                        : (flags & flag::overflow) != 0;
}

// FLAGS after an op that sets SF, ZF and PF from `result`, the flags in `mask` besides them
// from `bits`, and keeps the rest. AF and OF must be settled unless `mask` holds both.
template <Width T>
std::uint32_t with_result(std::uint32_t flags, std::uint16_t mask, std::uint16_t bits, T result) {
  const std::uint32_t kept = flags & 0xFFFF & ~(std::uint32_t{mask} | kPendingCarries);
  return kept | (bits & mask) | kPendingResult | (std::uint32_t{extended(result)} << 16);
}

// FLAGS after an addition (or a subtraction) of b to a that gave `wide` at full width: CF from
// `wide` unless the op keeps it, SF, ZF and PF from the result, AF and OF from the operands,
// which the processor keeps.
template <Width T, bool Subtraction, bool KeepsCarry = false>
std::uint32_t with_operands(Cpu& cpu, std::uint32_t flags, T a, T b, std::uint32_t wide) {
  cpu.pending_operands() = {extended(a), extended(b), Subtraction};
  const auto result = static_cast<T>(wide);
  constexpr std::uint32_t kWritten = KeepsCarry ? kAllFlags & ~flag::carry : kAllFlags;
  std::uint32_t carry = 0;
  if constexpr (!KeepsCarry) carry = (wide >> (sizeof(T) * 8)) & flag::carry;
  return (flags & 0xFFFF & ~kWritten) | carry | kPendingResult | kPendingCarries |
         (std::uint32_t{extended(result)} << 16);
}

// The chain ends at `op`.
const Op* leave(Cpu& cpu, const Op& op, std::uint32_t flags) {
  cpu.regs().flags = settled(cpu, flags);
  return &op;
}

// On into the block that follows, or the chain ends here. Inline in the ops that leave their
// block: a call to go_on at every taken jump cost the sieve an eighth of its time.
[[gnu::always_inline]] inline const Op* leave_block(Cpu& cpu, const Op& op, std::uint32_t flags) {
  if (const Op* first = cpu.chain(op)) return first->run(cpu, *first, flags);
  return leave(cpu, op, flags);
}

// Goes on with the op after this one.
const Op* next(Cpu& cpu, const Op& op, std::uint32_t flags) {
  const Op& following = (&op)[1];
  return following.run(cpu, following, flags);
}

// A write that reached decoded code ends the block after the op, with IP past it.
const Op* after_write(Cpu& cpu, const Op& op, std::uint32_t flags) {
  if (cpu.memory().code_written()) [[unlikely]] {
    cpu.regs().ip = op.next_ip;
    return leave(cpu, op, flags);
  }
  return next(cpu, op, flags);
}

// Any instruction, through its family's executor, which sees and leaves FLAGS in the
// registers.
const Op* run_family(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  r.ip = op.next_ip;
  r.flags = settled(cpu, flags);
  detail::execute_instruction(cpu, op.in);
  if (op.ends_block || r.ip != op.next_ip || cpu.stopping() || cpu.memory().code_written()) {
    return &op;
  }
  return next(cpu, op, r.flags);
}

// The sum or difference of a and b with a carry or borrow in, and its six flags.
template <Width T>
T add_into(Cpu& cpu, std::uint32_t& flags, T a, T b, std::uint32_t carry_in) {
  const std::uint32_t wide = std::uint32_t{a} + b + carry_in;
  flags = with_operands<T, false>(cpu, flags, a, b, wide);
  return static_cast<T>(wide);
}

template <Width T>
T sub_into(Cpu& cpu, std::uint32_t& flags, T a, T b, std::uint32_t borrow_in) {
  const std::uint32_t wide = std::uint32_t{a} - b - borrow_in;
  flags = with_operands<T, true>(cpu, flags, a, b, wide);
  return static_cast<T>(wide);
}

// AND, OR, XOR and TEST clear CF and OF; AF is undefined on the 8086 and cleared here.
template <Width T>
T logic_into(std::uint32_t& flags, T result) {
  flags = with_result<T>(flags, kAllFlags, 0, result);
  return result;
}

template <unsigned Operation, Width T, bool Flags>
T combine(Cpu& cpu, std::uint32_t& f, T a, T b) {
  if constexpr (Flags) {
    if constexpr (Operation == 0) return add_into<T>(cpu, f, a, b, 0);
    if constexpr (Operation == 1) return logic_into<T>(f, static_cast<T>(a | b));
    if constexpr (Operation == 2) return add_into<T>(cpu, f, a, b, f & flag::carry);
    if constexpr (Operation == 3) return sub_into<T>(cpu, f, a, b, f & flag::carry);
    if constexpr (Operation == 4 || Operation == kTest) {
      return logic_into<T>(f, static_cast<T>(a & b));
    }
    if constexpr (Operation == 5 || Operation == kCompare) return sub_into<T>(cpu, f, a, b, 0);
    if constexpr (Operation == 6) return logic_into<T>(f, static_cast<T>(a ^ b));
  } else {
    if constexpr (Operation == 0) return static_cast<T>(a + b);
    if constexpr (Operation == 1) return static_cast<T>(a | b);
    if constexpr (Operation == 2) return static_cast<T>(a + b + (f & flag::carry));
    if constexpr (Operation == 3) return static_cast<T>(a - b - (f & flag::carry));
    if constexpr (Operation == 4 || Operation == kTest) return static_cast<T>(a & b);
    if constexpr (Operation == 5 || Operation == kCompare) return static_cast<T>(a - b);
    if constexpr (Operation == 6) return static_cast<T>(a ^ b);
  }
}

constexpr bool stores(unsigned operation) { return operation != kCompare && operation != kTest; }

template <Width T>
T get(const Registers& r, unsigned index) {
  return detail::read_register<T>(r, index);
}

template <Width T>
void put(Registers& r, unsigned index, T value) {
  detail::write_register<T>(r, index, value);
}

template <Width T>
T load(const Cpu& cpu, const Op& op) {
  return detail::read_memory<T>(cpu.memory(), detail::effective_address(cpu.regs(), op.in));
}

// register op= register
template <unsigned Operation, Width T, bool Flags>
const Op* alu_register(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  const T result = combine<Operation, T, Flags>(cpu, flags, get<T>(r, op.target), get<T>(r, op.source));
  if constexpr (stores(Operation)) put<T>(r, op.target, result);
  return next(cpu, op, flags);
}

// register op= immediate
template <unsigned Operation, Width T, bool Flags>
const Op* alu_immediate(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  const T result =
      combine<Operation, T, Flags>(cpu, flags, get<T>(r, op.target), static_cast<T>(op.value));
  if constexpr (stores(Operation)) put<T>(r, op.target, result);
  return next(cpu, op, flags);
}

// register op= memory
template <unsigned Operation, Width T, bool Flags>
const Op* alu_from_memory(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  const T result = combine<Operation, T, Flags>(cpu, flags, get<T>(r, op.target), load<T>(cpu, op));
  if constexpr (stores(Operation)) put<T>(r, op.target, result);
  return next(cpu, op, flags);
}

// memory op= register, or memory op= immediate when FromImmediate.
template <unsigned Operation, Width T, bool Flags, bool FromImmediate>
const Op* alu_to_memory(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  const detail::Address a = detail::effective_address(r, op.in);
  const T source = FromImmediate ? static_cast<T>(op.value) : get<T>(r, op.source);
  const T result =
      combine<Operation, T, Flags>(cpu, flags, detail::read_memory<T>(cpu.memory(), a), source);
  if constexpr (stores(Operation)) {
    detail::write_memory<T>(cpu.memory(), a, result);
    return after_write(cpu, op, flags);
  }
  return next(cpu, op, flags);
}

// INC and DEC of a word register keep CF.
template <bool Decrement, bool Flags>
const Op* step_register(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  std::uint16_t& w = r.word[op.target];
  const auto result = static_cast<std::uint16_t>(Decrement ? w - 1 : w + 1);
  if constexpr (Flags) {
    flags = with_operands<std::uint16_t, Decrement, true>(cpu, flags, w, 1, result);
  }
  w = result;
  return next(cpu, op, flags);
}

// A shift or rotate of a register by one (D0h, D1h; operation 6, which sets all ones, has no
// fast form). The executor's rules for a count of one: OF from the last step, and SHR's from
// the top bit before it; AF kept; rotates keep SF, ZF and PF.
template <unsigned Operation, Width T, bool Flags>
const Op* shift_register_once(Cpu& cpu, const Op& op, std::uint32_t flags) {
  constexpr unsigned kTop = sizeof(T) * 8 - 1;
  Registers& r = cpu.regs();
  const T value = get<T>(r, op.target);
  // AF is kept, and OF written alone.
  if constexpr (Flags) flags = carries_settled(cpu, flags);
  const unsigned carry_in = flags & flag::carry;
  const unsigned low = value & 1u;
  const unsigned high = (value >> kTop) & 1u;
  T result = 0;
  unsigned carry = 0;
  if constexpr (Operation == 0) {
    result = static_cast<T>((value << 1) | high);
    carry = high;
  } else if constexpr (Operation == 1) {
    result = static_cast<T>((value >> 1) | (low << kTop));
    carry = low;
  } else if constexpr (Operation == 2) {
    result = static_cast<T>((value << 1) | carry_in);
    carry = high;
  } else if constexpr (Operation == 3) {
    result = static_cast<T>((value >> 1) | (carry_in << kTop));
    carry = low;
  } else if constexpr (Operation == 4) {
    result = static_cast<T>(value << 1);
    carry = high;
  } else if constexpr (Operation == 5) {
    result = static_cast<T>(value >> 1);
    carry = low;
  } else {
    result = static_cast<T>((value >> 1) | (value & detail::kSignBit<T>));
    carry = low;
  }
  put<T>(r, op.target, result);
  if constexpr (Flags) {
    const unsigned result_top = (result >> kTop) & 1u;
    unsigned overflow = 0;
    if constexpr (Operation == 0 || Operation == 2 || Operation == 4) {
      overflow = result_top ^ carry;
    } else if constexpr (Operation == 1 || Operation == 3) {
      overflow = result_top ^ ((result >> (kTop - 1)) & 1u);
    } else if constexpr (Operation == 5) {
      overflow = high;
    }
    const auto bits = static_cast<std::uint16_t>(carry | (overflow << 11));
    constexpr std::uint16_t kCarries = flag::carry | flag::overflow;
    if constexpr (Operation >= 4) {
      flags = with_result<T>(flags, kCarries | kResultFlags, bits, result);
    } else {
      flags = (flags & ~std::uint32_t{kCarries}) | bits;
    }
  }
  return next(cpu, op, flags);
}

template <Width T>
const Op* move_register(Cpu& cpu, const Op& op, std::uint32_t flags) {
  put<T>(cpu.regs(), op.target, get<T>(cpu.regs(), op.source));
  return next(cpu, op, flags);
}

template <Width T>
const Op* move_immediate(Cpu& cpu, const Op& op, std::uint32_t flags) {
  put<T>(cpu.regs(), op.target, static_cast<T>(op.value));
  return next(cpu, op, flags);
}

template <Width T>
const Op* move_from_memory(Cpu& cpu, const Op& op, std::uint32_t flags) {
  put<T>(cpu.regs(), op.target, load<T>(cpu, op));
  return next(cpu, op, flags);
}

template <Width T, bool FromImmediate>
const Op* move_to_memory(Cpu& cpu, const Op& op, std::uint32_t flags) {
  const T value = FromImmediate ? static_cast<T>(op.value) : get<T>(cpu.regs(), op.source);
  detail::write_memory<T>(cpu.memory(), detail::effective_address(cpu.regs(), op.in), value);
  return after_write(cpu, op, flags);
}

const Op* exchange_with_ax(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  const std::uint16_t other = r.word[op.target];
  r.word[op.target] = r.word[0];
  r.word[0] = other;
  return next(cpu, op, flags);
}

const Op* push_register(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  std::uint16_t& sp = r[Reg::sp];
  sp = static_cast<std::uint16_t>(sp - 2);
  // PUSH SP stores the decremented SP, as the 8086 does.
  cpu.memory().write16(r[Seg::ss], sp, r.word[op.target]);
  return after_write(cpu, op, flags);
}

const Op* pop_register(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  std::uint16_t& sp = r[Reg::sp];
  const std::uint16_t value = cpu.memory().read16(r[Seg::ss], sp);
  sp = static_cast<std::uint16_t>(sp + 2);
  r.word[op.target] = value;
  return next(cpu, op, flags);
}

template <Width T>
std::uint16_t string_delta(std::uint32_t flags) {
  return static_cast<std::uint16_t>((flags & flag::direction) != 0 ? -int{sizeof(T)}
                                                                   : int{sizeof(T)});
}

template <Width T>
const Op* load_string(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  put<T>(
      r, 0,
      detail::read_memory<T>(cpu.memory(), {detail::data_segment(r, op.in, Seg::ds), r[Reg::si]}));
  r[Reg::si] = static_cast<std::uint16_t>(r[Reg::si] + string_delta<T>(flags));
  return next(cpu, op, flags);
}

template <Width T>
const Op* store_string(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  detail::write_memory<T>(cpu.memory(), {r[Seg::es], r[Reg::di]}, get<T>(r, 0));
  r[Reg::di] = static_cast<std::uint16_t>(r[Reg::di] + string_delta<T>(flags));
  return after_write(cpu, op, flags);
}

// Conditions in the encoding's order: an even code tests, the odd code after it negates.
template <unsigned Code>
bool condition(const Cpu& cpu, std::uint32_t f) {
  bool holds = false;
  if constexpr ((Code >> 1) == 0) holds = overflow_flag(cpu, f);
  if constexpr ((Code >> 1) == 1) holds = (f & flag::carry) != 0;
  if constexpr ((Code >> 1) == 2) holds = zero_flag(f);
  if constexpr ((Code >> 1) == 3) holds = (f & flag::carry) != 0 || zero_flag(f);
  if constexpr ((Code >> 1) == 4) holds = sign_flag(f);
  if constexpr ((Code >> 1) == 5) holds = parity_flag(f);
  if constexpr ((Code >> 1) >= 6) {
    holds = sign_flag(f) != overflow_flag(cpu, f);
    if constexpr ((Code >> 1) == 7) holds = holds || zero_flag(f);
  }
  return holds != ((Code & 1) != 0);
}

// A conditional jump leaves its block when taken, and else goes on inside it.
template <unsigned Code>
const Op* jump_if(Cpu& cpu, const Op& op, std::uint32_t flags) {
  if (condition<Code>(cpu, flags)) {
    cpu.regs().ip = static_cast<std::uint16_t>(op.next_ip + op.value);
    return leave_block(cpu, op, flags);
  }
  return next(cpu, op, flags);
}

const Op* jump(Cpu& cpu, const Op& op, std::uint32_t flags) {
  cpu.regs().ip = static_cast<std::uint16_t>(op.next_ip + op.value);
  return leave_block(cpu, op, flags);
}

// E0h LOOPNE, E1h LOOPE, E2h LOOP, E3h JCXZ; none touches the flags. Like a conditional jump,
// each leaves its block only when taken.
template <std::uint8_t Opcode>
const Op* loop(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  std::uint16_t& cx = r[Reg::cx];
  bool taken = false;
  if constexpr (Opcode == 0xE3) {
    taken = cx == 0;
  } else {
    --cx;
    taken = cx != 0;
    if constexpr (Opcode == 0xE0) taken = taken && !zero_flag(flags);
    if constexpr (Opcode == 0xE1) taken = taken && zero_flag(flags);
  }
  if (taken) {
    r.ip = static_cast<std::uint16_t>(op.next_ip + op.value);
    return leave_block(cpu, op, flags);
  }
  return next(cpu, op, flags);
}

const Op* call_near(Cpu& cpu, const Op& op, std::uint32_t flags) {
  Registers& r = cpu.regs();
  r.ip = op.next_ip;
  cpu.push(op.next_ip);
  r.ip = static_cast<std::uint16_t>(op.next_ip + op.value);
  // The push may have reached decoded code: the run loop drops it before anything runs on.
  if (cpu.memory().code_written()) [[unlikely]]
    return leave(cpu, op, flags);
  return leave_block(cpu, op, flags);
}

const Op* return_near(Cpu& cpu, const Op& op, std::uint32_t flags) {
  cpu.regs().ip = cpu.pop();
  return leave_block(cpu, op, flags);
}

// The handler pair of an operation chosen at run time from its compiled forms.
struct Pair {
  OpHandler exact;
  OpHandler lean;
};

template <template <unsigned, Width, bool> class Form, Width T, unsigned... Operations>
constexpr std::array<Pair, sizeof...(Operations)> pairs_of() {
  return {Pair{Form<Operations, T, true>::handler, Form<Operations, T, false>::handler}...};
}

template <unsigned Operation, Width T, bool Flags>
struct RegisterForm {
  static constexpr OpHandler handler = alu_register<Operation, T, Flags>;
};
template <unsigned Operation, Width T, bool Flags>
struct ImmediateForm {
  static constexpr OpHandler handler = alu_immediate<Operation, T, Flags>;
};
template <unsigned Operation, Width T, bool Flags>
struct FromMemoryForm {
  static constexpr OpHandler handler = alu_from_memory<Operation, T, Flags>;
};
template <unsigned Operation, Width T, bool Flags>
struct ToMemoryForm {
  static constexpr OpHandler handler = alu_to_memory<Operation, T, Flags, false>;
};
template <unsigned Operation, Width T, bool Flags>
struct ImmediateToMemoryForm {
  static constexpr OpHandler handler = alu_to_memory<Operation, T, Flags, true>;
};

template <unsigned Operation, Width T, bool Flags>
struct ShiftOnceForm {
  static constexpr OpHandler handler = shift_register_once<Operation, T, Flags>;
};

// Indexed by operation 0-8 (8 is TEST).
template <template <unsigned, Width, bool> class Form, Width T>
constexpr auto kAlu = pairs_of<Form, T, 0, 1, 2, 3, 4, 5, 6, 7, 8>();

template <template <unsigned, Width, bool> class Form>
Pair alu_pair(unsigned operation, bool word) {
  return word ? kAlu<Form, std::uint16_t>[operation] : kAlu<Form, std::uint8_t>[operation];
}

template <unsigned... Codes>
constexpr std::array<OpHandler, sizeof...(Codes)> jumps_of(
    std::integer_sequence<unsigned, Codes...>) {
  return {jump_if<Codes>...};
}
constexpr auto kConditionalJumps = jumps_of(std::make_integer_sequence<unsigned, 16>{});

// Sets up an ALU operation: its handlers, and the flags it reads and writes.
void set_alu(Op& op, Pair pair, unsigned operation, bool writes_memory) {
  op.exact = pair.exact;
  // An op that may end its block early (a write that reached code) keeps its flags exact.
  op.lean = writes_memory && stores(operation) ? nullptr : pair.lean;
  op.flags_written = kAllFlags;
  op.flags_read = operation == 2 || operation == 3 ? flag::carry : 0;
  if (writes_memory && stores(operation)) op.flags_read = kAllFlags;
}

void set_plain(Op& op, OpHandler handler, bool may_end_block = false) {
  op.exact = handler;
  op.flags_read = may_end_block ? kAllFlags : 0;
  op.flags_written = 0;
}

bool ends_block(const Instruction& in) {
  switch (in.family) {
    case Family::invalid:
    case Family::control:
      return true;
    case Family::string:
      return in.repeat != Repeat::none;
    default:
      break;
  }
  switch (in.opcode) {
    case 0xF4:  // HLT
    case 0x9D:  // POPF may set TF
    case 0x17:  // loads of SS hold the trap back for one instruction
    case 0xE4:  // the owner answers ports and may change anything
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
      return true;
    case 0x8E:
      return (in.reg & 3) == static_cast<unsigned>(Seg::ss);
    default:
      return false;
  }
}

// The fast forms of the instructions that have them; false for the rest.
bool choose_fast(Op& op) {
  const Instruction& in = op.in;
  const std::uint8_t opcode = in.opcode;
  const bool word = (opcode & 1) != 0;
  const bool in_register = in.mod == 3;
  if (in.family == Family::arithmetic && opcode < 0x40 && (opcode & 7) < 6) {
    const unsigned operation = opcode >> 3;
    switch (opcode & 7) {
      case 0:
      case 1:  // r/m op= reg
        op.source = in.reg;
        op.target = in.rm;
        if (in_register) {
          set_alu(op, alu_pair<RegisterForm>(operation, word), operation, false);
        } else {
          set_alu(op, alu_pair<ToMemoryForm>(operation, word), operation, true);
        }
        return true;
      case 2:
      case 3:  // reg op= r/m
        op.target = in.reg;
        op.source = in.rm;
        set_alu(op,
                in_register ? alu_pair<RegisterForm>(operation, word)
                            : alu_pair<FromMemoryForm>(operation, word),
                operation, false);
        return true;
      default:  // AL or AX op= immediate
        op.target = 0;
        op.value = in.immediate;
        set_alu(op, alu_pair<ImmediateForm>(operation, word), operation, false);
        return true;
    }
  }
  if (opcode >= 0x80 && opcode <= 0x83) {
    const unsigned operation = in.reg;
    const bool wide = opcode == 0x81 || opcode == 0x83;
    op.value = opcode == 0x83 ? detail::sign_extend(static_cast<std::uint8_t>(in.immediate))
                              : in.immediate;
    op.target = in.rm;
    if (in_register) {
      set_alu(op, alu_pair<ImmediateForm>(operation, wide), operation, false);
    } else {
      set_alu(op, alu_pair<ImmediateToMemoryForm>(operation, wide), operation, true);
    }
    return true;
  }
  if (opcode == 0x84 || opcode == 0x85) {
    op.target = in_register ? in.rm : in.reg;
    op.source = in.reg;
    set_alu(
        op,
        in_register ? alu_pair<RegisterForm>(kTest, word) : alu_pair<FromMemoryForm>(kTest, word),
        kTest, false);
    return true;
  }
  if (opcode == 0xA8 || opcode == 0xA9) {
    op.target = 0;
    op.value = in.immediate;
    set_alu(op, alu_pair<ImmediateForm>(kTest, word), kTest, false);
    return true;
  }
  if ((opcode == 0xD0 || opcode == 0xD1) && in_register && in.reg != 6) {
    const unsigned operation = in.reg;
    constexpr auto kBytes = pairs_of<ShiftOnceForm, std::uint8_t, 0, 1, 2, 3, 4, 5, 6, 7>();
    constexpr auto kWords = pairs_of<ShiftOnceForm, std::uint16_t, 0, 1, 2, 3, 4, 5, 6, 7>();
    const Pair pair = word ? kWords[operation] : kBytes[operation];
    op.target = in.rm;
    op.exact = pair.exact;
    op.lean = pair.lean;
    op.flags_read = operation == 2 || operation == 3 ? flag::carry : 0;
    op.flags_written = flag::carry | flag::overflow;
    if (operation >= 4) op.flags_written |= kResultFlags;
    return true;
  }
  if (opcode >= 0x40 && opcode <= 0x4F) {
    const bool decrement = opcode >= 0x48;
    op.target = opcode & 7;
    op.exact = decrement ? step_register<true, true> : step_register<false, true>;
    op.lean = decrement ? step_register<true, false> : step_register<false, false>;
    op.flags_read = 0;
    op.flags_written = kAllFlags & ~flag::carry;
    return true;
  }
  if (opcode >= 0x88 && opcode <= 0x8B) {
    const bool to_rm = opcode <= 0x89;
    op.target = to_rm ? in.rm : in.reg;
    op.source = to_rm ? in.reg : in.rm;
    if (in_register) {
      set_plain(op, word ? move_register<std::uint16_t> : move_register<std::uint8_t>);
    } else if (to_rm) {
      set_plain(op,
                word ? move_to_memory<std::uint16_t, false> : move_to_memory<std::uint8_t, false>,
                true);
    } else {
      set_plain(op, word ? move_from_memory<std::uint16_t> : move_from_memory<std::uint8_t>);
    }
    return true;
  }
  if ((opcode == 0xC6 || opcode == 0xC7) && !in_register) {
    op.value = in.immediate;
    set_plain(op, word ? move_to_memory<std::uint16_t, true> : move_to_memory<std::uint8_t, true>,
              true);
    return true;
  }
  if (opcode >= 0xB0 && opcode <= 0xBF) {
    op.target = opcode & 7;
    op.value = in.immediate;
    set_plain(op, opcode >= 0xB8 ? move_immediate<std::uint16_t> : move_immediate<std::uint8_t>);
    return true;
  }
  if (opcode >= 0x91 && opcode <= 0x97) {
    op.target = opcode & 7;
    set_plain(op, exchange_with_ax);
    return true;
  }
  if (opcode >= 0x50 && opcode <= 0x57) {
    op.target = opcode & 7;
    set_plain(op, push_register, true);
    return true;
  }
  if (opcode >= 0x58 && opcode <= 0x5F) {
    op.target = opcode & 7;
    set_plain(op, pop_register);
    return true;
  }
  if (in.repeat == Repeat::none && (opcode == 0xAC || opcode == 0xAD)) {
    set_plain(op, word ? load_string<std::uint16_t> : load_string<std::uint8_t>);
    return true;
  }
  if (in.repeat == Repeat::none && (opcode == 0xAA || opcode == 0xAB)) {
    set_plain(op, word ? store_string<std::uint16_t> : store_string<std::uint8_t>, true);
    return true;
  }
  // Control transfers may leave their block: they read every flag as far as the block is
  // concerned. Those that may also go on in a straight line do not end it.
  if (opcode >= 0x60 && opcode <= 0x7F) {
    op.value = detail::sign_extend(static_cast<std::uint8_t>(in.immediate));
    set_plain(op, kConditionalJumps[opcode & 0x0F], true);
    op.ends_block = false;
    return true;
  }
  switch (opcode) {
    case 0xEB:
      op.value = detail::sign_extend(static_cast<std::uint8_t>(in.immediate));
      set_plain(op, jump, true);
      return true;
    case 0xE9:
      op.value = in.immediate;
      set_plain(op, jump, true);
      return true;
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3: {
      constexpr OpHandler kLoops[] = {loop<0xE0>, loop<0xE1>, loop<0xE2>, loop<0xE3>};
      op.value = detail::sign_extend(static_cast<std::uint8_t>(in.immediate));
      set_plain(op, kLoops[opcode - 0xE0], true);
      op.ends_block = false;
      return true;
    }
    case 0xE8:
      op.value = in.immediate;
      set_plain(op, call_near, true);
      return true;
    case 0xC3:
      set_plain(op, return_near, true);
      return true;
    default:
      return false;
  }
}

}  // namespace

const Op* end_of_chain(Cpu& cpu, const Op& op, std::uint32_t flags) {
  return leave(cpu, op, flags);
}

void choose_handlers(Op& op) {
  op.ends_block = ends_block(op.in);
  op.lean = nullptr;
  if (op.in.family == Family::invalid || !choose_fast(op)) {
    op.exact = run_family;
    op.general = true;
    op.lean = nullptr;
    op.flags_read = kAllFlags;
    op.flags_written = 0;
  }
  op.run = op.exact;
}

}  // namespace cpu
