#pragma once

#include <csignal>
#include <sys/resource.h>

// A full disk for the calling process while the object lives: no file of the process grows past
// `bytes` (writes beyond fail with EFBIG, SIGXFSZ ignored). Pipes and terminals are not files, so
// the test's own output still goes out.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit limited = m_limit;
        limited.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_limit {};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};
