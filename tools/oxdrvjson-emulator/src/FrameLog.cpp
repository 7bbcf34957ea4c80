#include "FrameLog.h"

namespace emu {

bool FrameLog::open(const std::string& path, std::string& error)
{
    if (path.empty())
        return true;
    if (path == "-") {
        m_file = stderr;
        return true;
    }
    m_file = std::fopen(path.c_str(), "a");
    if (!m_file) {
        error = "cannot open the log " + path;
        return false;
    }
    m_own = true;
    return true;
}

FrameLog::~FrameLog()
{
    if (m_file && m_own)
        std::fclose(m_file);
}

void FrameLog::stamp()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    std::fprintf(m_file, "%lld.%03lld ", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
}

void FrameLog::frame(int connection, bool received, const Bytes& frame, const Masks& masks)
{
    if (!m_file)
        return;
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(frame.size() * 3);
    for (size_t i = 0; i < frame.size(); ++i) {
        bool masked = false;
        for (const auto& m : masks)
            masked = masked || (i >= m.first && i < m.second);
        if (i)
            hex.push_back(' ');
        if (masked) {
            hex += "**";
        } else {
            hex.push_back(digits[frame[i] >> 4]);
            hex.push_back(digits[frame[i] & 15]);
        }
    }
    stamp();
    std::fprintf(m_file, "c%d %s %s\n", connection, received ? "RX" : "TX", hex.c_str());
}

void FrameLog::note(int connection, const std::string& text)
{
    if (!m_file)
        return;
    stamp();
    std::fprintf(m_file, "c%d -- %s\n", connection, text.c_str());
}

void FrameLog::flush()
{
    if (m_file)
        std::fflush(m_file);
}

} // namespace emu
