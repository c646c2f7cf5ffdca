// Text as DOS's filters (FIND, SORT, MORE) read it: bytes from a source in pieces, up to the
// source's end or its first Ctrl-Z (1Ah), DOS's end-of-text mark, taken a line at a time. A
// line ends at LF, and a CR just before it is part of the line end; a last line without one is
// a line all the same. What a filter writes ends each line with CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace command {

inline constexpr char kEndOfText = '\x1a';

class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to into.size() bytes; 0 only at the end.
  virtual std::size_t read(std::span<char> into) = 0;
};

// A text held whole: for the tests, and for a filter's own pieces.
class TextInMemory final : public TextSource {
 public:
  explicit TextInMemory(std::string_view text) : text_(text) {}
  std::size_t read(std::span<char> into) override;

 private:
  std::string_view text_;
};

// Where a filter's output goes, a piece at a time.
using TextSink = std::function<void(std::string_view)>;

class LineReader {
 public:
  // How much a read asks of the source at once.
  static constexpr std::size_t kPiece = 64 * 1024;

  explicit LineReader(TextSource& source) : source_(source) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end, valid until the next call; nullopt at the end of the
  // text. A line is held whole, however long.
  std::optional<std::string_view> next_line();

 private:
  // Reads a piece behind what is held, cut at an end-of-text mark; false at the end.
  bool fill();

  TextSource& source_;
  std::string piece_ = std::string(kPiece, '\0');
  std::string held_;
  std::size_t start_ = 0;    // where the next line starts
  std::size_t scanned_ = 0;  // held_ from start_ up to here has no LF
  bool ended_ = false;
};

}  // namespace command
