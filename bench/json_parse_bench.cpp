// Parsing of 1 MiB request bodies of every shape a client can send: many members, long arrays,
// deep nesting up to the reader's limit, long strings, many escapes, long numbers, and a body
// that fails. Prints the time per parse; each should stay linear in the body's size.
#include <benchmark/benchmark.h>

#include <exception>
#include <functional>
#include <string>

#include "core/json_text.h"

namespace {

constexpr std::size_t kSize = std::size_t{1} << 20;

// Repeats `item(i)` separated by commas between `open` and `close` until the text nears kSize.
std::string fill(const std::string& open, const std::function<std::string(std::size_t)>& item,
                 const std::string& close) {
  std::string out = open;
  for (std::size_t i = 0;; ++i) {
    std::string next = item(i);
    if (out.size() + next.size() + close.size() + 1 > kSize) break;
    if (i > 0) out += ',';
    out += next;
  }
  return out + close;
}

std::string many_members() {
  return fill(
      "{", [](std::size_t i) { return "\"k" + std::to_string(i) + "\":0"; }, "}");
}

std::string same_key_repeated() {
  return fill(
      "{", [](std::size_t) { return std::string("\"a\":0"); }, "}");
}

std::string long_array() {
  return fill(
      "[", [](std::size_t) { return std::string("0"); }, "]");
}

std::string many_small_objects() {
  return fill(
      "[", [](std::size_t) { return std::string("{}"); }, "]");
}

// Objects nested 63 deep (with the outer array, 64 levels), repeated.
std::string deep_objects() {
  std::string one;
  for (int d = 0; d < 63; ++d) one += "{\"a\":";
  one += "0";
  one += std::string(63, '}');
  return fill(
      "[", [&](std::size_t) { return one; }, "]");
}

std::string deep_arrays() {
  std::string one = std::string(63, '[') + std::string(63, ']');
  return fill(
      "[", [&](std::size_t) { return one; }, "]");
}

std::string long_string() { return "\"" + std::string(kSize - 2, 'x') + "\""; }

std::string many_escapes() {
  std::string out = "\"";
  while (out.size() + 20 < kSize) out += "\\n\\u00e9\\ud83d\\ude00\\\"";
  return out + "\"";
}

std::string long_integer() { return "-" + std::string(kSize - 1, '7'); }

std::string long_fraction() { return "0." + std::string(kSize - 6, '3') + "e-12"; }

std::string unterminated_string() { return "{\"session_token\":\"" + std::string(kSize, 'x'); }

void parse(benchmark::State& st, const std::string& text) {
  for (auto _ : st) {
    try {
      auto v = vantorix::parse_json(text);
      benchmark::DoNotOptimize(v);
    } catch (const std::exception& e) {
      benchmark::DoNotOptimize(e.what());
    }
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
}

#define SHAPE(name)                         \
  void BM_##name(benchmark::State& st) {    \
    static const std::string text = name(); \
    parse(st, text);                        \
  }                                         \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

SHAPE(many_members);
SHAPE(same_key_repeated);
SHAPE(long_array);
SHAPE(many_small_objects);
SHAPE(deep_objects);
SHAPE(deep_arrays);
SHAPE(long_string);
SHAPE(many_escapes);
SHAPE(long_integer);
SHAPE(long_fraction);
SHAPE(unterminated_string);

}  // namespace

BENCHMARK_MAIN();
