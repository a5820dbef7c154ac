// Markdown judgement of 1 MiB clipboard texts, including texts that make backtracking engines
// take quadratic or worse time. Prints the time per call; the one-pass automaton must not run
// out of memory on any of them (reported as "fallbacks").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "rules/clipboard_rules.h"

namespace {

constexpr std::size_t kSize = std::size_t{1} << 20;

std::string repeat_to_size(const std::string& unit) {
  std::string out;
  out.reserve(kSize + unit.size());
  while (out.size() < kSize) out += unit;
  out.resize(kSize);
  return out;
}

std::string line_feeds() { return std::string(kSize, '\n'); }

std::string one_line_of_brackets() { return std::string(kSize, '['); }

std::string prose() {
  return repeat_to_size(
      "The committee met on Tuesday to review the proposal. Members raised questions about cost, "
      "timing (especially the second phase) and staffing; the chair asked for a revised plan by "
      "the 14th. Everyone agreed the draft was clear, if long.\n");
}

std::string blank_lines_with_spaces() { return repeat_to_size("        \n"); }

std::string markdown_rich() {
  return repeat_to_size(
      "## Answer\n\nThe **key idea** is that __each__ step is *linear*. Use `count()` here:\n\n"
      "```python\nfor x in items:\n    total += x\n```\n\n- first point\n- second point\n"
      "1. step one\n2. step two\n\n> Note: see [the docs](https://example.org/docs).\n\n");
}

void judge(benchmark::State& state, std::string (*make)()) {
  const std::string text = make();
  const std::uint64_t failures_before = vantorix::markdown_one_pass_failures();
  std::size_t found = 0;
  for (auto _ : state) {
    auto names = vantorix::markdown_pattern_names(text);
    found = names.size();
    benchmark::DoNotOptimize(names);
  }
  state.counters["patterns_found"] = static_cast<double>(found);
  state.counters["fallbacks"] =
      static_cast<double>(vantorix::markdown_one_pass_failures() - failures_before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The pattern-by-pattern search, for comparison (the fallback path).
void judge_one_by_one(benchmark::State& state, std::string (*make)()) {
  const std::string text = make();
  for (auto _ : state) {
    auto names = vantorix::markdown_pattern_names_one_by_one(text);
    benchmark::DoNotOptimize(names);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(judge, line_feeds_1MiB, line_feeds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge, one_line_of_brackets_1MiB, one_line_of_brackets)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge, prose_1MiB, prose)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge, blank_lines_with_spaces_1MiB, blank_lines_with_spaces)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge, markdown_rich_1MiB, markdown_rich)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(judge_one_by_one, line_feeds_1MiB, line_feeds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge_one_by_one, one_line_of_brackets_1MiB, one_line_of_brackets)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge_one_by_one, prose_1MiB, prose)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge_one_by_one, blank_lines_with_spaces_1MiB, blank_lines_with_spaces)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(judge_one_by_one, markdown_rich_1MiB, markdown_rich)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
