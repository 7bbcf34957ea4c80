#pragma once
// A test counterpart run as a child process: its start-up lines on standard
// output, its line control interface, and a stop when the test ends.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace oxtest {

class ChildProcess {
public:
    // Starts argv[0] with the arguments; waits until every key of `expect`
    // ("CONTROL", "LISTENING", ...) has been printed at the start of a line.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& expect);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    // The value printed after a key ("LISTENING 4711" gives "4711").
    std::string value(const std::string& key) const;
    int port(const std::string& key) const { return std::stoi(value(key)); }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool started_ = false;
    std::string output_;
    std::map<std::string, std::string> values_;
};

// A client of the counterparts' line control interface.
class LineControl {
public:
    explicit LineControl(int port);
    ~LineControl();
    // Sends one command; the answer lines before "OK" (an "ERR ..." answer
    // gives a single line beginning with "ERR").
    std::vector<std::string> send(const std::string& command);
    std::string joined(const std::string& command);

private:
    int fd_ = -1;
    std::string pending_;
};

// A fresh temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace oxtest
