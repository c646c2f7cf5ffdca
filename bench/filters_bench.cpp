// FIND, SORT and MORE on texts of growing length, as bytes in and bytes out: FIND and MORE
// stream (linear in the text), SORT is O(n log n) in its lines. The benchmark library fits the
// times to the expected complexity and reports how well they follow it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "command/filter_text.h"
#include "command/find_filter.h"
#include "command/more_filter.h"
#include "command/sort_filter.h"

namespace {

// Lines of 20 to 70 letters, blanks and a TAB now and then, CR LF each.
std::string text_of(std::int64_t lines) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> length(20, 70);
  std::uniform_int_distribution<int> letter(0, 27);
  std::string text;
  for (std::int64_t i = 0; i < lines; ++i) {
    for (int n = length(random); n > 0; --n) {
      const int c = letter(random);
      text.push_back(c == 26 ? ' ' : c == 27 ? '\t' : static_cast<char>('a' + c));
    }
    text.append("\r\n");
  }
  return text;
}

class NoWait final : public command::PageWait {
 public:
  bool wait_for_key() override { return true; }
};

void find_lines(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  command::FindOptions options;
  options.text = "QUIX";
  options.ignore_case = true;
  std::size_t shown = 0;
  const command::TextSink out = [&shown](std::string_view piece) { shown += piece.size(); };
  for (auto _ : state) {
    command::TextInMemory source(text);
    benchmark::DoNotOptimize(command::find_lines(options, source, out));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void sort_lines(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  command::SortOptions options;
  options.column = 3;
  std::size_t shown = 0;
  const command::TextSink out = [&shown](std::string_view piece) { shown += piece.size(); };
  for (auto _ : state) {
    command::TextInMemory source(text);
    command::sort_lines(options, source, out);
  }
  benchmark::DoNotOptimize(shown);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void page_lines(benchmark::State& state) {
  const std::string text = text_of(state.range(0));
  std::size_t shown = 0;
  const command::TextSink out = [&shown](std::string_view piece) { shown += piece.size(); };
  NoWait wait;
  for (auto _ : state) {
    command::Pager pager(command::ScreenSize{25, 80}, out, wait);
    command::TextInMemory source(text);
    pager.show(source);
  }
  benchmark::DoNotOptimize(shown);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(find_lines)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);
BENCHMARK(sort_lines)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oNLogN);
BENCHMARK(page_lines)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
