#include "CommandRecord.h"

namespace emu {

bool CommandRecord::open(const std::string& path, std::string& error)
{
    if (path.empty())
        return true;
    m_file = std::fopen(path.c_str(), "a");
    if (!m_file) {
        error = "cannot open the record " + path;
        return false;
    }
    return true;
}

CommandRecord::~CommandRecord()
{
    if (m_file)
        std::fclose(m_file);
}

void CommandRecord::add(const std::string& line)
{
    ++m_seq;
    std::string full = std::to_string(m_seq) + " " + line;
    if (m_file) {
        std::fprintf(m_file, "%s\n", full.c_str());
        std::fflush(m_file);
    }
    m_lines.emplace_back(m_seq, std::move(full));
    if (m_lines.size() > kKeep)
        m_lines.pop_front();
}

std::vector<std::string> CommandRecord::since(unsigned long long seq) const
{
    std::vector<std::string> out;
    for (const auto& l : m_lines)
        if (l.first > seq)
            out.push_back(l.second);
    return out;
}

} // namespace emu
