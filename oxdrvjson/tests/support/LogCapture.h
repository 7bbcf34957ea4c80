#pragma once
// Every line the library logs in a test process, for assertions on log text.

#include <functional>
#include <string>
#include <vector>

namespace oxtest {

class LogCapture {
public:
    // Lines logged since the last clear(), each "[level] text" as formatted.
    static std::vector<std::string> lines();
    static void clear();
    // Whether a line logged since the last clear() contains `text`.
    static bool contains(const std::string& text);
    static std::size_t count(const std::string& text);
    static void add(int level, const char* text, std::size_t length);
    // Runs on every line after it is kept, on the logging thread, no lock held
    // (as a host's own callback would); an empty function stops it.
    static void onLine(std::function<void(const std::string&)> action);
};

} // namespace oxtest
