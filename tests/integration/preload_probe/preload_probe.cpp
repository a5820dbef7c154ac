// A library that does nothing: forced into the agent with LD_PRELOAD, it shows up by name in the
// agent's integrity report.
extern "C" int vantorix_preload_probe() { return 0; }
