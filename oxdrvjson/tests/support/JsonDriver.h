#pragma once
// The JSON interface of the driver library as its callers use it: a task
// text through kkt_driver::request, the answer through kkt_driver::response.

#include <boost/json/value.hpp>

#include <string>

namespace oxtest {

struct Emulator;

// The answer text of one task.
std::string runTask(const std::string& task);
// The answer of one task, parsed.
boost::json::value runTaskValue(const std::string& task);
// "configure" with the emulator's URI for a framing ("v1" or "v2"); the answer text.
std::string configureDriver(const Emulator& emulator, const std::string& framing, const std::string& query = {});

} // namespace oxtest
