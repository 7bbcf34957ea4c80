#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "transports/abstract_port.h"

// What the rvk10 harnesses share. The library works in a driver folder of its own (RVK10_HOME,
// a new temporary folder, removed when the process ends), sends no usage statistics and opens
// its handles on the stub device, so that no input reaches a register, a server or the user's
// files.
void fuzzEnvironment();

// The input as the text a caller hands the C interface: UTF-8, a byte that is no part of a
// character taken as U+FFFD.
std::wstring fuzzText(const std::uint8_t *data, std::size_t size);

// A handle opened on the stub device with small script limits, made on first use and kept.
void *fuzzHandle();

// The register's side of a link: the input as what the register sends, then a broken link (so
// that no read waits for more). What the host writes is taken and dropped.
class FuzzInputPort : public Rvk10::Ports::AbstractPort {
public:
    FuzzInputPort(const std::uint8_t *data, std::size_t size) : AbstractPort(LIBRVK_PORT_TCPIP), m_data(data), m_size(size) {}
    int subtype() const override { return 2; }
    void open() override { m_open = true; }
    void close() override { m_open = false; }
    bool isOpened() const override { return m_open; }
    bool isWithIntegrityControl() const override { return true; }
    void applyWaitTimeouts() override {}
    void purge(bool) override {}
    int write(const unsigned char *, std::size_t size) override { return static_cast<int>(size); }
    int read(unsigned char *buffer, std::size_t size) override
    {
        if (m_at >= m_size)
            return -1;
        const std::size_t n = std::min(size, m_size - m_at);
        std::copy(m_data + m_at, m_data + m_at + n, buffer);
        m_at += n;
        return static_cast<int>(n);
    }
    bool waitReadable(int) override { return m_at < m_size; }
    bool spent() const { return m_at >= m_size; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_open = false;
};
