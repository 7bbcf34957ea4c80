#pragma once

#include <string>

namespace Rvk10::Utils::Threading {

// The process-wide registry of thread names shown in log lines. A name that any thread (the
// calling one included) holds already is refused with a standard exception.
void setCurrentThreadName(const std::string &name);
void unregisterCurrentThreadName();
// The calling thread's name (or "T") right-aligned in seven characters, ":" and its
// identifier as eight upper-case hexadecimal digits. The text is the calling thread's own and
// stays until the thread names itself again or gives its name up.
const std::string &currentThreadName();

}
