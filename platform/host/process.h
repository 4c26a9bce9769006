#pragma once
// Host calls about this process and its standard streams: whether a stream is a
// terminal and how wide, a signal's name, the working directory, the local time, the
// processors and descriptors this process may use.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace orv::host {

// Whether the stream is a terminal.
bool IsTerminal(std::FILE* stream);
// The width of the terminal the stream is, in columns; 0 when it is none or cannot
// be told.
int TerminalColumns(std::FILE* stream);

// The host's description of signal `n` ("Killed"); "?" when it has none.
std::string SignalName(int n);

// Makes `dir` the working directory; 0 or the errno.
int ChangeDirectory(const std::filesystem::path& dir);

// The local time of `t` (the host's time zone).
std::tm LocalTime(std::time_t t);

// Gives the calling thread a table of open files of its own, holding only the standard
// streams: while threads share one, the kernel counts every use of an open file, which
// the converters' many reads and writes pay for. False when the host cannot.
bool OwnFileTable();

// Keeps the memory that the threads free from lingering in the allocator's pools: blocks
// from 128 KB up are always given back to the system when freed (without it the allocator
// raises that bound to the largest block freed so far, and then keeps up to twice as much
// of freed memory in each thread's pool, where no other thread can use it), and the
// threads share at most four pools (a pool for each of the 20 or so threads at the end of
// a large run held 1 MB more, for no time saved).
void KeepMemoryLean();

// The number of processors this process may run on.
int ProcessorCount();
// How many files this process may have open at once; -1 without a bound.
long OpenFileLimit();

}  // namespace orv::host
