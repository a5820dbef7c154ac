// Parsing of 1 MiB request bodies of every shape a client can send: many members, long arrays,
// deep nesting up to the reader's limit, long strings, many escapes, long numbers, and a body
// that fails. Prints the time per parse (and the freeing of the document, done as the request
// frame does it); each should stay linear in the body's size.
// Then, for the long array of numbers, many small objects and many members: the body read from a
// loopback connection and parsed as the request frame does it, and parsed alone, beside
// CPython's json.loads of the same bytes in the same run. Those figures are the CPU time of the
// reading thread on both sides, and the rounds alternate, so that other work on the machine
// skews the ratio as little as it can. --no_cpython leaves that part out.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/json_release.h"
#include "core/json_text.h"
#include "platforms/process_runner.h"
#include "server/http_request.h"
#include "server/timed_socket.h"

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
      vantorix::release_json(v);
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

// CPU time of the calling thread, in milliseconds.
double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

// The body read from a loopback TCP connection exactly as the request frame reads it (the same
// reader, the same time limit per read), then parsed; the sender runs on its own thread.
double read_and_parse_ms(const std::string& text) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("loopback listener");
    std::exit(1);
  }
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  int server = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  const double start = thread_cpu_ms();
  std::thread sender([&] {
    for (std::size_t sent = 0; sent < text.size();) {
      ssize_t n = ::send(client, text.data() + sent, text.size() - sent, 0);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  });
  vantorix::TimedSocket sock(server, std::chrono::seconds(10));
  std::string buffer;
  try {
    vantorix::Json body = vantorix::parse_json(vantorix::read_body(sock, buffer, text.size()));
    benchmark::DoNotOptimize(body);
    vantorix::release_json(body);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "read and parse failed: %s\n", e.what());
    std::exit(1);
  }
  const double ms = thread_cpu_ms() - start;
  sender.join();
  ::close(client);
  return ms;
}

double parse_ms(const std::string& text) {
  const double start = thread_cpu_ms();
  {
    vantorix::Json doc = vantorix::parse_json(text);
    benchmark::DoNotOptimize(doc);
    vantorix::release_json(doc);
  }
  return thread_cpu_ms() - start;
}

// CPython's median CPU time for json.loads of the file's bytes, over `times` loads in one
// process.
double cpython_ms(const std::filesystem::path& file, int times) {
  static const char* kScript =
      "import json, sys, time\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "t = []\n"
      "for _ in range(int(sys.argv[2])):\n"
      "    s = time.thread_time(); json.loads(data); t.append(time.thread_time() - s)\n"
      "t.sort()\n"
      "print(t[(len(t) - 1) // 2] * 1000)\n";
  vantorix::RunResult r = vantorix::run_program(
      {"python3", "-c", kScript, file.string(), std::to_string(times)}, std::chrono::seconds(120));
  if (!r.ok()) {
    std::fprintf(stderr, "python3 failed: %s\n", r.error.c_str());
    std::exit(1);
  }
  return std::strtod(r.output.c_str(), nullptr);
}

void compare_with_cpython() {
  constexpr int kRounds = 5;
  constexpr int kPerRound = 5;
  struct Shape {
    const char* name;
    std::string text;
  };
  const Shape shapes[] = {{"long array of numbers", long_array()},
                          {"many small objects", many_small_objects()},
                          {"many members", many_members()}};
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("json_parse_bench." + std::to_string(::getpid()));
  std::printf(
      "\n1 MiB bodies beside CPython's json.loads, CPU time of the reading thread (median of %d "
      "rounds of %d):\n",
      kRounds, kPerRound);
  for (const Shape& shape : shapes) {
    std::ofstream(file, std::ios::binary) << shape.text;
    std::vector<double> ours_read, ours_parse, theirs;
    for (int round = 0; round < kRounds; ++round) {
      std::vector<double> read, parse;
      for (int i = 0; i < kPerRound; ++i) {
        read.push_back(read_and_parse_ms(shape.text));
        parse.push_back(parse_ms(shape.text));
      }
      ours_read.push_back(median(read));
      ours_parse.push_back(median(parse));
      theirs.push_back(cpython_ms(file, kPerRound));
    }
    const double r = median(ours_read), p = median(ours_parse), c = median(theirs);
    std::printf(
        "  %-22s (%zu bytes): agent read+parse %.2f ms, parse %.2f ms; CPython %.2f ms; "
        "agent/CPython %.2f (read+parse), %.2f (parse)\n",
        shape.name, shape.text.size(), r, p, c, r / c, p / c);
  }
  std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  bool cpython = true;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no_cpython") == 0) {
      cpython = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (cpython) compare_with_cpython();
  return 0;
}
