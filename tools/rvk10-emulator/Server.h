// The event loop of the emulator: the host links (TCP connections on
// 127.0.0.1, a pseudo terminal or a terminal device), the control connections,
// the timers of delayed and split frames, and the frame log.
#pragma once

#include "AnswerTable.h"
#include "Register.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

struct ServerOptions {
    bool tcp = true;
    int tcpPort = 0;
    bool pty = false;
    std::string device;       // a terminal made by someone else (socat)
    int controlPort = 0;
    std::string logPath;      // "" none, "-" standard output
    Register::Protocol protocol = Register::Protocol::V50;
    const volatile int* stopFlag = nullptr;  // set by a signal handler
};

class Server : public RegisterSink {
public:
    Server(const ServerOptions& options, AnswerTable& table);
    ~Server() override;

    // Opens the listeners and the terminal; prints the LISTENING/PTY/CONTROL lines.
    bool start(std::string& error);
    // Runs until shutdown (control command or stop()).
    void run();
    void stop() { stopping = true; }

    // A control command (also the --fault switches); returns the answer line.
    std::string command(const std::string& line);

    Register& device() { return reg; }

    void emit(int link, Bytes wire, int delayMs, size_t pieceSize, int gapMs) override;
    void note(const std::string& line) override;
    bool logging() const override { return log != nullptr; }
    void dropLinks() override { dropPending = true; }

private:
    using Clock = std::chrono::steady_clock;
    struct Conn {
        int fd = -1;
        bool control = false;
        bool terminal = false;  // pty master or terminal device: never closed on a read of nothing
        std::string lineBuffer; // control input
        Bytes pending;          // output not yet written
        unsigned serial = 0;    // tells a new connection from an old one that had its descriptor
    };

    int listenOn(int port, std::string& error);
    void acceptOn(int listener, bool control);
    void readFrom(int fd);
    void flush(Conn& c);
    void write(int fd, const uint8_t* data, size_t size);
    void closeConn(int fd);
    // Closes every network host link (after a power cycle); terminals stay.
    void closeNetworkLinks();
    void logFrame(const char* direction, const Bytes& wire);
    void after(int ms, std::function<void()> action);
    int nextTimeoutMs() const;
    void runTimers();
    std::vector<int> hostLinks() const;
    // The misbehaviours that keep a host waiting: a stream of unsolicited frames, and
    // acknowledgements of the host's last frame sent again and again.
    void floodTick(unsigned generation, uint8_t channel, int intervalMs, int remaining);
    void ackStormTick(unsigned generation);
    void watchHostFrames(int link, const uint8_t* data, size_t size);

    ServerOptions opt;
    AnswerTable& table;
    Register reg;
    int tcpListener = -1;
    int controlListener = -1;
    int ptySlaveKeep = -1;
    std::string ptyPath;
    std::map<int, Conn> conns;
    std::multimap<Clock::time_point, std::function<void()>> timers;
    FILE* log = nullptr;
    bool ownLog = false;
    bool stopping = false;
    bool dropPending = false;      // the register's power went: its network links close
    unsigned nextSerial = 0;
    unsigned faultGeneration = 0;  // a new one (clear) ends the flood and the acknowledgements
    int ackStormMs = 0;
    std::map<int, Frame50::Decoder> watchedLinks;
    std::map<int, std::pair<uint8_t, uint8_t>> lastHostFrame;  // per link: id and channel acknowledged again
};
