#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "transports/tcp_port.h"
#include "utils/close_count.h"
#include "utils/cmdbuf.h"

namespace Rvk10::Ports {

// The TCP port over BSD sockets: connects without blocking (each resolved IPv4 address in
// turn, within the connection time-out), can be interrupted while connecting, receiving or
// sending by close() from another thread, keeps received bytes in a buffer and marks itself
// broken when the peer goes away; it never reconnects by itself.
class PosixTcpPort : public TcpPort {
public:
    explicit PosixTcpPort(const std::string &tag);
    ~PosixTcpPort() override;

    void open() override;
    void close() override;
    bool isOpened() const override { return m_socket >= 0; }
    int write(const unsigned char *data, std::size_t size) override;
    int read(unsigned char *buffer, std::size_t size) override;
    void purge(bool all) override;
    bool isWithIntegrityControl() const override { return true; }
    void applyWaitTimeouts() override;
    bool waitReadable(int timeoutMs) override;

protected:
    // The IPv4 addresses of host(), in the resolver's order (throws 2 when none).
    virtual std::vector<std::uint32_t> resolve();
    // Connects one address within the connection time-out; the socket, or -1. `interrupt` is a
    // descriptor whose readability ends the wait (-1: none).
    virtual int connectAddress(std::uint32_t address, int interrupt);
    // Moves up to size buffered bytes into buffer.
    std::size_t takeBuffered(unsigned char *buffer, std::size_t size);
    void logError(const wchar_t *format, int code);
    bool loggingOn() const { return isLog() && !quiet(); }
    // Keeps the flag that other threads read in step with the buffer.
    void bufferChanged() { m_hasBuffered = !m_rxBuffer.empty(); }
    virtual const wchar_t *className() const { return L"PosixTcpPort"; }

    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_broken{false};
    Utils::CmdBuf m_rxBuffer;
    std::atomic<bool> m_hasBuffered{false};

private:
    // The socket for one receive, send or wait (-1: closed), kept from being closed under it.
    class SocketUse;
    int useSocket();
    void leaveSocket();
    // Closes the socket; `fromCaller` counts it as a close() that an open under way must not outlive.
    void internalClose(bool fromCaller = false);
    // Makes fd the port's socket unless close() came since the open that read `closes` began
    // (then fd is closed and false returned).
    bool publishSocket(int fd, std::uint64_t closes);
    void generateSelfPipePair();
    void closeSelfPipePair();
    // Puts the pair given in place of the one before, under m_selfPipeMutex, and closes that one.
    void replaceSelfPipePair(int readEnd, int writeEnd);

    // A socket that close() takes while another thread's call is in it is shut down (which
    // wakes that call) and closed when the last such call leaves it, so that its descriptor
    // is never reused by another open under the call.
    std::mutex m_socketMutex;
    int m_socketUsers = 0;
    // close() calls so far: an open reads the count when it begins and publishes its socket
    // (under m_socketMutex, which a close takes after counting itself) only while it is
    // unchanged, so that a close at any moment of the open (while the host is resolved, after
    // the connection was made) is never outlived by it.
    Utils::Threading::CloseCount m_closes;
    std::vector<int> m_retiredSockets;

    // close() on another thread writes its wake-up into the pair under this lock; open()
    // replaces the pair under it, so that the wake-up never goes to a descriptor that is being
    // closed (or that a new open of any file was given meanwhile).
    std::mutex m_selfPipeMutex;
    std::atomic<int> m_selfPipeWrite{-1};
    std::atomic<int> m_selfPipeRead{-1};
};

}
