#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace emu {

// The commands the register received, one line each:
// "<seq> c<connection> <CODE> pw=<row|bad|none> err=<XX> args=<hex|-> answer=<hex|->"
// (password bytes never appear). Kept in memory for the control interface and,
// with --record, appended to a file.
class CommandRecord {
public:
    bool open(const std::string& path, std::string& error);
    // A quiet record keeps and writes nothing.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool enabled() const { return !m_quiet; }
    void add(const std::string& lineWithoutSeq);
    std::vector<std::string> since(unsigned long long seq) const;
    void clear() { m_lines.clear(); }
    unsigned long long last() const { return m_seq; }
    ~CommandRecord();

private:
    static constexpr size_t kKeep = 200000;
    std::deque<std::pair<unsigned long long, std::string>> m_lines;
    unsigned long long m_seq = 0;
    FILE* m_file = nullptr;
    bool m_quiet = false;
};

} // namespace emu
