#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace emu {

// One byte channel to a host: a TCP connection, a TLS connection or a terminal.
class Link {
public:
    virtual ~Link() = default;
    virtual int fd() const = 0;
    // > 0: bytes read; 0: nothing now; -1: the channel is gone.
    virtual ssize_t readSome(uint8_t* buffer, size_t size) = 0;
    // ≥ 0: bytes written; -1: the channel is gone.
    virtual ssize_t writeSome(const uint8_t* data, size_t size) = 0;
    // The channel needs to write before it can go on (a TLS handshake).
    virtual bool wantsWrite() const { return false; }
    // Bytes may wait inside the channel (TLS records) where poll() does not see them.
    virtual bool buffersInput() const { return false; }
    virtual std::string describe() const = 0;
};

} // namespace emu
