#pragma once
// The JSON interface of the driver library: one task goes in as a JSON text,
// one answer comes back as a JSON text. Each calling thread keeps its own
// answer: a thread runs one request at a time and takes its answer before its
// next request, and threads may run requests at the same time. What
// "configure" keeps (the register's URI) is the calling thread's too: two
// threads may each talk to a register of their own.

#include <string>

namespace kkt_driver {

// Runs the task (a NUL-terminated UTF-8 JSON text) and keeps its answer for
// this thread; returns the answer's length in bytes plus one (the size that
// this thread's next response needs).
int request(const char* task);
// Copies this thread's kept answer with its terminating NUL into buffer and
// forgets it: 1. Without a kept answer: 0, and the buffer is untouched.
int response(char* buffer);
// Runs one task and returns its answer text.
std::string entry(const std::string& task);

} // namespace kkt_driver
