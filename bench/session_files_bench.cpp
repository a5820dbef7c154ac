// One browser check's session-file step on hostile files at the size caps: time and peak memory
// of reading each file as a check does (the bytes from disk, then the reader).
//   snss_window_closed  a Chromium session file: half tabs, half "window closed" records
//   snss_prunes         one tab's history, then "pruned from back" records that remove nothing
//   firefox_brackets    a recovery.jsonlz4 that unpacks to the text cap of '['
// The argument is the file's size in MiB (SNSS) or the unpacked text's size (Firefox). Peak
// memory is the process's resident high-water mark during the read (Linux), reset before it.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "rules/firefox_session.h"
#include "rules/moz_lz4.h"
#include "rules/snss_session.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kMozLz4TextCap = 64 * kMiB;  // as the Firefox profile reader caps it

void i32(std::string& s, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
}

void command(std::string& out, std::uint8_t id, const std::string& payload) {
  const std::size_t size = payload.size() + 1;
  out += static_cast<char>(size & 0xff);
  out += static_cast<char>(size >> 8);
  out += static_cast<char>(id);
  out += payload;
}

void fields(std::string& out, std::uint8_t id, std::initializer_list<std::int32_t> values) {
  std::string p;
  for (std::int32_t v : values) i32(p, v);
  command(out, id, p);
}

void navigation(std::string& out, std::int32_t tab, std::int32_t index) {
  const std::string url = "https://a.example/";
  std::string p;
  i32(p, tab);
  i32(p, index);
  i32(p, static_cast<std::int32_t>(url.size()));
  p += url;
  while (p.size() % 4) p += '\0';
  i32(p, 1);
  p += "T";
  p += '\0';
  while (p.size() % 4) p += '\0';
  std::string pickle;
  i32(pickle, static_cast<std::int32_t>(p.size()));
  command(out, 6, pickle + p);
}

std::string snss_header() {
  std::string s = "SNSS";
  i32(s, 3);
  return s;
}

// Tabs in window 1 for the first half, then records closing windows that hold none of them.
std::string snss_window_closed(std::size_t size) {
  std::string s = snss_header();
  std::int32_t tab = 0;
  while (s.size() < size / 2) {
    fields(s, 0, {1, tab});
    navigation(s, tab++, 0);
  }
  std::int32_t window = 2;
  while (s.size() + 7 <= size) fields(s, 17, {window++});
  return s;
}

// One tab with a long history in the first half, then prunes past its end.
std::string snss_prunes(std::size_t size) {
  std::string s = snss_header();
  std::int32_t index = 0;
  while (s.size() < size / 2) navigation(s, 1, index++);
  while (s.size() + 11 <= size) fields(s, 5, {1, 1 << 30});
  return s;
}

std::string moz_lz4(const std::string& text) {
  std::string out("mozLz40\0", 8);
  i32(out, static_cast<std::int32_t>(text.size()));
  std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(text.size()))),
                    '\0');
  const int n = LZ4_compress_default(text.data(), block.data(), static_cast<int>(text.size()),
                                     static_cast<int>(block.size()));
  return out + block.substr(0, static_cast<std::size_t>(n));
}

fs::path write_temp(const std::string& name, const std::string& bytes) {
  const fs::path file =
      fs::temp_directory_path() / ("vantorix-bench-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The resident high-water mark, in MiB, and its reset.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}
double resident_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

template <class Read>
void measure(benchmark::State& st, const fs::path& file, Read read) {
  std::size_t tabs = 0;
  bool refused = false;
  double peak = 0, base = 0;
  for (auto _ : st) {
    base = resident_mib();
    reset_peak();
    const vantorix::SessionTabs s = read(read_all(file));
    peak = peak_mib();
    tabs = s.tabs.size();
    refused = s.error.has_value();
    benchmark::DoNotOptimize(s);
  }
  st.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / kMiB;
  st.counters["tabs"] = static_cast<double>(tabs);
  st.counters["refused"] = refused ? 1 : 0;
  st.counters["peak_MiB_above_start"] = peak - base;
  fs::remove(file);
}

void BM_SnssWindowClosed(benchmark::State& st) {
  const fs::path file =
      write_temp("window-closed", snss_window_closed(static_cast<std::size_t>(st.range(0)) * kMiB));
  measure(st, file, [](const std::string& bytes) { return vantorix::read_snss_session(bytes); });
}

void BM_SnssPrunes(benchmark::State& st) {
  const fs::path file =
      write_temp("prunes", snss_prunes(static_cast<std::size_t>(st.range(0)) * kMiB));
  measure(st, file, [](const std::string& bytes) { return vantorix::read_snss_session(bytes); });
}

void BM_FirefoxBrackets(benchmark::State& st) {
  const fs::path file = write_temp(
      "brackets", moz_lz4(std::string(static_cast<std::size_t>(st.range(0)) * kMiB, '[')));
  measure(st, file, [](std::string bytes) {
    vantorix::MozLz4Text text = vantorix::read_moz_lz4(bytes, kMozLz4TextCap);
    bytes = {};
    if (text.error) return vantorix::SessionTabs{{}, text.error};
    return vantorix::read_firefox_session(text.text);
  });
}

// VANTORIX_BENCH_MIB="1 2" picks the sizes (the default: the caps, 32 MiB of SNSS and 64 MiB of
// unpacked text); smaller sizes show how a reader grows.
std::vector<std::int64_t> sizes(std::int64_t cap) {
  std::vector<std::int64_t> out;
  if (const char* env = std::getenv("VANTORIX_BENCH_MIB")) {
    std::istringstream in(env);
    for (std::int64_t v; in >> v;) out.push_back(v);
  }
  if (out.empty()) out.push_back(cap);
  return out;
}

void apply(benchmark::internal::Benchmark* b, std::int64_t cap) {
  for (std::int64_t v : sizes(cap)) b->Arg(v);
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

BENCHMARK(BM_SnssWindowClosed)->Apply([](auto* b) { apply(b, 32); });
BENCHMARK(BM_SnssPrunes)->Apply([](auto* b) { apply(b, 32); });
BENCHMARK(BM_FirefoxBrackets)->Apply([](auto* b) { apply(b, 64); });

}  // namespace

BENCHMARK_MAIN();
