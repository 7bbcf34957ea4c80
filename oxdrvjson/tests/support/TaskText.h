#pragma once
// Helpers for the texts of JSON tasks and answers in tests.

#include <string>
#include <vector>

namespace oxtest {

std::string base64(const std::string& bytes);
// The answer with its date-time values (checked to have the answer's form:
// local time followed by Z) replaced by <time>.
std::string withoutTimes(const std::string& answer);
// The lines of the emulator's state that begin with a key ("event=", "session_tlvs=").
std::vector<std::string> stateLines(const std::vector<std::string>& state, const std::string& key);

} // namespace oxtest
