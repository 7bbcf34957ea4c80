#pragma once

#include "Bytes.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace emu {

// The hex log of every frame: "<seconds since start> c<connection> RX|TX <hex>",
// with password bytes shown as "**". Framing version 2 frames are logged after
// unstuffing. Notes ("c<connection> -- <text>") tell what the register did with a frame.
class FrameLog {
public:
    using Masks = std::vector<std::pair<size_t, size_t>>; // [begin, end) byte ranges of the frame

    bool open(const std::string& path, std::string& error);
    bool enabled() const { return m_file != nullptr; }
    void frame(int connection, bool received, const Bytes& frame, const Masks& masks);
    void note(int connection, const std::string& text);
    void flush();
    ~FrameLog();

private:
    void stamp();
    FILE* m_file = nullptr;
    bool m_own = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace emu
