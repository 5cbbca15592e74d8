// Start-up marks for the start-up benchmark (bench/startup): where the time
// from exec to the first page goes. With VELMORA_TRACE naming a file in the
// environment the program starts with, each mark appends one line
// "<name> <CLOCK_MONOTONIC nanoseconds>" to it; without it a mark is one test
// of a value read once. Marks are written only at fixed steps of the
// program's own start-up, under fixed names: nothing a page does reaches the
// file or chooses what is written to it.
#pragma once

namespace velmora::shell {

// `name`: a short fixed word, no spaces (the benchmark reads the lines).
void trace_mark(const char* name) noexcept;

}  // namespace velmora::shell
