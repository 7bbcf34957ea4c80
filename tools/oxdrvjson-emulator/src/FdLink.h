#pragma once

#include "Link.h"

namespace emu {

// A link over a plain descriptor: an accepted TCP socket or a terminal. It owns
// the descriptor. A terminal whose other side is not open reads as "nothing now".
class FdLink : public Link {
public:
    FdLink(int fd, bool terminal, std::string description);
    ~FdLink() override;
    int fd() const override { return m_fd; }
    ssize_t readSome(uint8_t* buffer, size_t size) override;
    ssize_t writeSome(const uint8_t* data, size_t size) override;
    std::string describe() const override { return m_description; }

private:
    int m_fd;
    bool m_terminal;
    std::string m_description;
};

} // namespace emu
