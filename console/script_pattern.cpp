// The script's bounded matcher: a parser into a small tree, a compiler of the tree into a
// program of byte sets, splits and jumps, and a run of all its threads side by side.
#include "console/script_pattern.h"

#include <cctype>
#include <utility>

namespace console::script {
namespace {

using Bytes = std::bitset<256>;

// kBytes matches one byte from its set; kSequence and kChoice list their parts; kRepeat has one
// part and the bounds least and most.
struct Node {
  enum class Kind : std::uint8_t { kBytes, kAtStart, kAtEnd, kSequence, kChoice, kRepeat };
  Kind kind = Kind::kSequence;
  Bytes bytes;
  std::vector<Node> parts;
  int least = 0;
  int most = -1;  // -1: no bound
};

Node made(Node::Kind kind) {
  Node node;
  node.kind = kind;
  return node;
}

Node of_bytes(const Bytes& bytes) {
  Node node = made(Node::Kind::kBytes);
  node.bytes = bytes;
  return node;
}

// x is the jump target, or a split's first branch; a split's second branch goes in y.
Pattern::Instruction step(Pattern::Op op, std::uint32_t to = 0) {
  Pattern::Instruction in;
  in.op = op;
  in.x = to;
  return in;
}

Pattern::Instruction taking(const Bytes& bytes) {
  Pattern::Instruction in = step(Pattern::Op::kByte);
  in.bytes = bytes;
  return in;
}

struct Failure {
  std::string why;
};

// The counter is unsigned int, not unsigned char, so a range ending at 255 ends at 256 instead of
// wrapping forever.
Bytes range(unsigned char from, unsigned char to) {
  Bytes set;
  for (unsigned c = from; c <= to; ++c) set.set(c);
  return set;
}

Bytes word_bytes() { return range('a', 'z') | range('A', 'Z') | range('0', '9') | range('_', '_'); }
Bytes space_bytes() {
  Bytes set;
  for (const char c : std::string_view(" \t\n\r\f\v")) set.set(static_cast<unsigned char>(c));
  return set;
}

// Recursive descent over choice, sequence and atom with its quantifiers; every error throws a
// Failure, and depth counts nested groups, checked at each choice.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Node whole() {
    Node node = choice(0);
    // choice stops only at the end or at a ), so text left over means a ) with no ( before it.
    if (at_ < text_.size()) throw Failure{"an unmatched )"};
    return node;
  }

 private:
  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }

  Node choice(int depth) {
    if (depth > Pattern::kMaxNesting) throw Failure{"groups nested too deep"};
    Node node = made(Node::Kind::kChoice);
    node.parts.push_back(sequence(depth));
    while (more() && peek() == '|') {
      ++at_;
      node.parts.push_back(sequence(depth));
    }
    // A lone alternative is returned bare; an empty pattern or alternative is an empty sequence,
    // which matches at any place.
    if (node.parts.size() == 1) return std::move(node.parts.front());
    return node;
  }

  Node sequence(int depth) {
    Node node = made(Node::Kind::kSequence);
    while (more() && peek() != '|' && peek() != ')') {
      Node atom_node = atom(depth);
      const bool anchor = atom_node.kind == Node::Kind::kAtStart || atom_node.kind == Node::Kind::kAtEnd;
      // Quantifiers stack, so "a*?+" wraps the repeat in another one, while any quantifier on ^ or
      // $ is refused.
      while (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) {
        if (anchor) throw Failure{"a repetition of ^ or $"};
        atom_node = repeat(std::move(atom_node));
      }
      node.parts.push_back(std::move(atom_node));
    }
    return node;
  }

  // '*' gives 0 and no bound, '+' gives 1 and no bound, '?' gives 0 to 1, {n} gives n to n, {n,}
  // gives n and no bound, and {2,4} gives 2 to 4.
  Node repeat(Node inner) {
    int least = 0;
    int most = -1;
    const char mark = text_[at_++];
    if (mark == '+') {
      least = 1;
    } else if (mark == '?') {
      most = 1;
    } else if (mark == '{') {
      least = number();
      most = least;
      if (more() && peek() == ',') {
        ++at_;
        most = more() && peek() == '}' ? -1 : number();
      }
      if (!more() || peek() != '}') throw Failure{"a repetition count without its }"};
      ++at_;
      if (most != -1 && most < least) throw Failure{"a repetition count out of order"};
    }
    // Lazy or greedy is the same question when only a match's existence is asked.
    if (more() && peek() == '?') ++at_;
    Node node = made(Node::Kind::kRepeat);
    node.parts.push_back(std::move(inner));
    node.least = least;
    node.most = most;
    return node;
  }

  int number() {
    int value = 0;
    std::size_t digits = 0;
    while (more() && peek() >= '0' && peek() <= '9') {
      value = value * 10 + (peek() - '0');
      // Checked after each digit, so a long run of digits fails before int can overflow.
      if (value > Pattern::kMaxRepeat) throw Failure{"a repetition count over 255"};
      ++at_;
      ++digits;
    }
    if (digits == 0) throw Failure{"a repetition count without a number"};
    return value;
  }

  // Only called with a byte left that is neither | nor ); groups do not capture, so (?:x) and (x)
  // build the same tree, and every other (? form is refused.
  Node atom(int depth) {
    const char c = text_[at_++];
    switch (c) {
      case '(': {
        if (text_.substr(at_).starts_with("?:")) {
          at_ += 2;
        } else if (more() && peek() == '?') {
          throw Failure{"a group of a kind not taken"};
        }
        Node inner = choice(depth + 1);
        if (!more() || peek() != ')') throw Failure{"an unmatched ("};
        ++at_;
        return inner;
      }
      case '[':
        return of_bytes(bracket());
      case '.':
        // '.' takes every byte but a newline.
        return of_bytes(~range('\n', '\n'));
      case '^':
        return made(Node::Kind::kAtStart);
      case '$':
        return made(Node::Kind::kAtEnd);
      case '\\':
        return of_bytes(escape());
      case '*':
      case '+':
      case '?':
      case '{':
        throw Failure{"a repetition of nothing"};
      default:
        // Any other byte stands for itself, ] and } included.
        return of_bytes(range(static_cast<unsigned char>(c), static_cast<unsigned char>(c)));
    }
  }

  // After a backslash.
  Bytes escape() {
    if (!more()) throw Failure{"a \\ at the end"};
    const char c = text_[at_++];
    switch (c) {
      case 'd': return range('0', '9');
      case 'D': return ~range('0', '9');
      case 'w': return word_bytes();
      case 'W': return ~word_bytes();
      case 's': return space_bytes();
      case 'S': return ~space_bytes();
      case 't': return range('\t', '\t');
      case 'n': return range('\n', '\n');
      default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Letters and digits with no meaning above are refused; any other escaped byte is itself, so
    // \. is a plain dot.
    if (std::isalnum(byte) != 0) throw Failure{std::string("an escape not taken: \\") + c};
    return range(byte, byte);
  }

  // A ] right after [ or [^ is a member; negation flips the whole set at the end, so [^a] takes a
  // newline too.
  Bytes bracket() {
    Bytes set;
    bool negated = false;
    if (more() && peek() == '^') {
      negated = true;
      ++at_;
    }
    bool first = true;
    for (;;) {
      if (!more()) throw Failure{"an unmatched ["};
      char c = text_[at_++];
      if (c == ']' && !first) break;
      first = false;
      Bytes item;
      unsigned char low = static_cast<unsigned char>(c);
      if (c == '\\') {
        item = escape();
        // A class (\d) cannot start a range; a one-byte escape can.
        if (item.count() != 1) {
          set |= item;
          continue;
        }
        // Scans for the escape's one byte, so the byte can start a range.
        for (unsigned b = 0; b < 256; ++b) {
          if (item.test(b)) low = static_cast<unsigned char>(b);
        }
      }
      // A - starts a range only if a byte other than ] follows, so [a-] takes a and -.
      if (at_ + 1 < text_.size() && peek() == '-' && text_[at_ + 1] != ']') {
        ++at_;
        char h = text_[at_++];
        unsigned char high = static_cast<unsigned char>(h);
        if (h == '\\') {
          const Bytes end = escape();
          if (end.count() != 1) throw Failure{"a range ending in a class"};
          for (unsigned b = 0; b < 256; ++b) {
            if (end.test(b)) high = static_cast<unsigned char>(b);
          }
        }
        if (high < low) throw Failure{"a range out of order"};
        set |= range(low, high);
      } else {
        set.set(low);
      }
    }
    return negated ? ~set : set;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Builds a program for a thread machine: byte instructions, splits with two targets, jumps, the
// two anchors, and a final match.
class Compiler {
 public:
  std::vector<Pattern::Instruction> program;

  void emit(const Node& node) {
    switch (node.kind) {
      case Node::Kind::kBytes:
        add(taking(node.bytes));
        return;
      case Node::Kind::kAtStart:
        add(step(Pattern::Op::kAtStart));
        return;
      case Node::Kind::kAtEnd:
        add(step(Pattern::Op::kAtEnd));
        return;
      case Node::Kind::kSequence:
        for (const Node& part : node.parts) emit(part);
        return;
      case Node::Kind::kChoice: {
        std::vector<std::size_t> jumps;
        for (std::size_t i = 0; i + 1 < node.parts.size(); ++i) {
          const std::size_t split = add(step(Pattern::Op::kSplit));
          // For a|b|c this gives split, a, jump, split, b, jump, c: each split falls into its part
          // and skips to the next one, and every jump lands past the last part.
          program[split].x = here();
          emit(node.parts[i]);
          jumps.push_back(add(step(Pattern::Op::kJump)));
          program[split].y = here();
        }
        emit(node.parts.back());
        for (const std::size_t jump : jumps) program[jump].x = here();
        return;
      }
      case Node::Kind::kRepeat:
        repeat(node.parts.front(), node.least, node.most);
        return;
    }
  }

 private:
  std::uint32_t here() const { return static_cast<std::uint32_t>(program.size()); }

  std::size_t add(Pattern::Instruction instruction) {
    // Checked on each instruction, so nested counts such as (a{255}){255} fail here instead of
    // growing the program without limit.
    if (program.size() >= Pattern::kMaxInstructions) throw Failure{"a pattern too large"};
    program.push_back(instruction);
    return program.size() - 1;
  }

  // The inner part is copied least times; with no bound, a split loops over one more copy;
  // otherwise each of the most - least optional copies gets a split that skips to the end, as in
  // a{1,3}: a, split, a, split, a.
  void repeat(const Node& inner, int least, int most) {
    for (int i = 0; i < least; ++i) emit(inner);
    if (most == -1) {
      const std::size_t split = add(step(Pattern::Op::kSplit));
      program[split].x = here();
      emit(inner);
      add(step(Pattern::Op::kJump, static_cast<std::uint32_t>(split)));
      program[split].y = here();
      return;
    }
    std::vector<std::size_t> splits;
    for (int i = least; i < most; ++i) {
      const std::size_t split = add(step(Pattern::Op::kSplit));
      program[split].x = here();
      splits.push_back(split);
      emit(inner);
    }
    for (const std::size_t split : splits) program[split].y = here();
  }
};

// The threads of one step: each instruction at most once, in the order added.
class ThreadSet {
 public:
  // A sparse set: where_ is never cleared, since an entry counts only if it lies below count_ and
  // list_ points back at it, so clear costs nothing; pc must be below the program's size.
  explicit ThreadSet(std::size_t size) : where_(size, 0), list_(size, 0) {}
  bool has(std::uint32_t pc) const { return where_[pc] < count_ && list_[where_[pc]] == pc; }
  void add(std::uint32_t pc) {
    where_[pc] = static_cast<std::uint32_t>(count_);
    list_[count_++] = pc;
  }
  void clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  std::uint32_t operator[](std::size_t i) const { return list_[i]; }

 private:
  std::vector<std::uint32_t> where_;
  std::vector<std::uint32_t> list_;
  std::size_t count_ = 0;
};

}  // namespace

std::variant<Pattern, std::string> Pattern::compile(std::string_view text) {
  try {
    const Node tree = Parser(text).whole();
    Compiler compiler;
    compiler.emit(tree);
    Pattern pattern;
    pattern.program_ = std::move(compiler.program);
    // The final match must fit within kMaxInstructions as well.
    if (pattern.program_.size() >= kMaxInstructions) return std::string("a pattern too large");
    pattern.program_.push_back(step(Op::kMatch));
    return pattern;
  } catch (const Failure& failure) {
    return failure.why;
  }
}

// Runs all threads in step over the text, so the cost is bounded by the text's length times the
// program's size, with no backtracking.
bool Pattern::search(std::string_view text) const {
  const std::size_t size = program_.size();
  ThreadSet now(size);
  ThreadSet next(size);
  std::vector<std::uint32_t> stack;
  stack.reserve(size);
  // Follows splits, jumps and assertions from `start`, adding the threads that wait for a byte;
  // true when one reaches the match.
  const auto add = [&](ThreadSet& set, std::uint32_t start, std::size_t at) {
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint32_t pc = stack.back();
      stack.pop_back();
      // Each instruction enters a set once per position, which also ends loops over parts that
      // take no byte.
      if (set.has(pc)) continue;
      set.add(pc);
      const Instruction& in = program_[pc];
      switch (in.op) {
        case Op::kMatch:
          stack.clear();
          return true;
        case Op::kJump:
          stack.push_back(in.x);
          break;
        case Op::kSplit:
          // The first branch is pushed last so it runs first; the order cannot change whether a
          // match exists.
          stack.push_back(in.y);
          stack.push_back(in.x);
          break;
        case Op::kAtStart:
          // ^ holds only at the text's start, not after a newline, and $ only at its end.
          if (at == 0) stack.push_back(pc + 1);
          break;
        case Op::kAtEnd:
          if (at == text.size()) stack.push_back(pc + 1);
          break;
        case Op::kByte:
          // A byte instruction waits in the set until the outer loop tests it against the next
          // byte.
          break;
      }
    }
    return false;
  };
  for (std::size_t at = 0;; ++at) {
    // A match may start at any place.
    if (add(now, 0, at)) return true;
    if (at == text.size()) return false;
    const auto byte = static_cast<unsigned char>(text[at]);
    next.clear();
    for (std::size_t i = 0; i < now.size(); ++i) {
      const Instruction& in = program_[now[i]];
      // A thread whose byte set takes this byte moves one instruction on, into the next position's
      // set.
      if (in.op == Op::kByte && in.bytes.test(byte) && add(next, now[i] + 1, at + 1)) return true;
    }
    // After the swap, next holds the old threads, which are cleared before it is filled again.
    std::swap(now, next);
  }
}

}  // namespace console::script
