// The cost of the environment checks the monitor adds during a session: one check of displays,
// mirroring and remote control (the virtual-machine verdict is taken once, at start-up), with
// the CPU of the programs it runs included, and that cost per minute at the monitor's pace.
// Run it inside a desktop session (DISPLAY set) so that xrandr has a display to answer for.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/environment_tick.h"
#include "monitoring/environment.h"

namespace {

double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_EnvironmentCheck(benchmark::State& st) {
  vantorix::virtual_machine_verdict();  // taken once, as at start-up
  const double self = cpu_seconds(RUSAGE_SELF), children = cpu_seconds(RUSAGE_CHILDREN);
  for (auto _ : st) benchmark::DoNotOptimize(vantorix::check_environment());
  const double cpu = (cpu_seconds(RUSAGE_SELF) - self) + (cpu_seconds(RUSAGE_CHILDREN) - children);
  const double per_check = cpu / static_cast<double>(st.iterations());
  st.counters["cpu_ms_per_check"] = per_check * 1e3;
  const double checks_per_minute = 60.0 / vantorix::EnvironmentCadence::kInterval.count();
  st.counters["cpu_ms_per_minute"] = per_check * checks_per_minute * 1e3;
}
BENCHMARK(BM_EnvironmentCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
