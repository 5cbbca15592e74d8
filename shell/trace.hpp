// Start-up marks for the start-up benchmark (bench/startup): where the time
// from exec to the first page goes. Only the benchmark's build (the `bench`
// preset, VELMORA_BENCH) has them: there, with VELMORA_TRACE naming a file
// in the environment the program starts with, each mark appends one line
// "<name> <CLOCK_MONOTONIC nanoseconds>" to it, and without it a mark is one
// test of a value read once. Every other build, the shipped program's
// included, has no such code and reads no such variable. Marks are written
// only at fixed steps of the program's own start-up, under fixed names:
// nothing a page does reaches the file or chooses what is written to it.
#pragma once

namespace velmora::shell {

#ifdef VELMORA_STARTUP_TRACE
// `name`: a short fixed word, no spaces (the benchmark reads the lines).
void trace_mark(const char* name) noexcept;
#else
inline void trace_mark(const char* /*name*/) noexcept {}
#endif

}  // namespace velmora::shell
