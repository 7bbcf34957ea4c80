// The emulated register: answers the host's frames of one link (framing,
// acknowledgements, channels, the answer table, the protocol detection probe)
// and applies the faults it was told to make.
#pragma once

#include "AnswerTable.h"
#include "FiscalRegister.h"
#include "Frame2x.h"
#include "Frame50.h"
#include "Register2x.h"
#include "Tunnel.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Where the register's frames go: the event loop writes them (at once or after
// a delay, whole or in pieces) and logs them.
class RegisterSink {
public:
    virtual ~RegisterSink() = default;
    // delayMs 0: now. pieceSize 0: one write; else pieces of that size, gapMs apart.
    virtual void emit(int link, Bytes wire, int delayMs, size_t pieceSize, int gapMs) = 0;
    virtual void note(const std::string& line) = 0;
    // Whether notes are kept (frames are only turned into text when they are).
    virtual bool logging() const = 0;
    // The register's power went: every network link drops once the frame or
    // control command being handled is done with (a terminal stays).
    virtual void dropLinks() = 0;
};

struct Faults {
    int dropFrames = 0;        // host frames ignored entirely
    int dropAnswers = 0;       // answers not sent (acknowledgements still are)
    int corrupt = 0;           // register frames sent with a wrong checksum
    int delayMs = 0;           // answers sent this late ...
    int delayCount = 0;        // ... this many of them ...
    int delayChannel = -1;     // ... of this channel only (-1: any)
    size_t splitSize = 0;      // register frames written in pieces of this size ...
    int splitGapMs = 0;        // ... this far apart ...
    int splitCount = 0;        // ... this many of them
    uint16_t transportError = 0;  // host frames answered with a transport error report ...
    int transportErrorCount = 0;  // ... this many of them
};

struct RegisterStats {
    long framesIn = 0;
    long framesOut = 0;
    long queries = 0;
    long badFrames = 0;
};

class Register {
public:
    enum class Protocol { V50, V2x };

    Register(RegisterSink& sink, AnswerTable& table, Protocol protocol);

    // Bytes from the host on a link.
    void receive(int link, const uint8_t* data, size_t size);
    // A link closed: its partial frames are forgotten.
    void linkClosed(int link);
    // An unsolicited data frame on a channel (for example a device log chunk) to every link.
    void sendUnsolicited(const std::vector<int>& links, uint8_t channel, const Bytes& payload);
    // The register restarted: it expects the host's frame numbering from the start.
    void reboot();
    // The register's power went and came back: its network links drop, the
    // document being formed is lost, it restarts (reboot()); the fiscal memory,
    // the counters and the shift stay.
    void powerCycle();

    Faults& faults() { return fault; }
    FiscalRegister& fiscal() { return state; }
    // Control commands of the register (answer faults aimed at one command, and
    // those of its state); nothing when the verb is not one of them.
    std::optional<std::string> control(const std::vector<std::string>& words);
    const RegisterStats& stats() const { return counters; }
    void setIdCheck(bool on) { idCheck = on; }
    void setUnknownResult(uint16_t code) { unknownResult = code; }

private:
    struct LinkState {
        Frame50::Decoder decoder50;
        Frame2x::Decoder decoder2x;
    };
    using Clock = std::chrono::steady_clock;

    // Counts and logs a host frame; false when the frame is to be dropped.
    bool intake(const Bytes& wire);
    void frame50(int link, const Frame50::Frame& f);
    void frame2x(int link, const Frame2x::Frame& f);
    void application(int link, const Frame50::Frame& f);
    void raw(int link, const Frame50::Frame& f);
    Bytes lookup(uint8_t channel, const Bytes& command, uint8_t answerId);
    void send(int link, uint8_t id, uint8_t channel, uint8_t flags, const Bytes& payload, bool isAnswer, int delayMs = 0);
    uint8_t nextDataId();

    RegisterSink& out;
    AnswerTable& table;
    Protocol protocol;
    std::map<int, LinkState> links;
    Faults fault;
    RegisterStats counters;
    bool idCheck = true;
    uint16_t unknownResult = 0x4233;
    int expectedHostId = 32;
    int lastHostId = -1;
    uint8_t lastHostChannel = 0;
    Bytes lastHostPayload;  // a frame with the last id, channel and payload is a resend
    int dataId = 31;
    std::map<uint8_t, Bytes> lastAnswer;             // per channel, for repeat requests and duplicates
    std::map<uint8_t, Clock::time_point> busyUntil;  // per channel, while a delayed answer is pending
    FiscalRegister state;
    Register2x older;  // the register behind the protocol 2.x link
    Tunnel tunnel;     // the register's network connections through the host (channel C4h)
    bool restartAfterAnswer = false;  // the command answered restarts the register
    bool rebootInstead = false;       // the command restarts the register before its answer goes
    unsigned powerCycles = 0;         // a frame read with others after a power cycle is not handled
    int restartDownMs = 0;            // after a restart the register takes no frames for this long ...
    Clock::time_point downUntil{};    // ... until then
    // The answer to a command of a channel (the command runs) is dropped, or sent late.
    struct AimedFault {
        uint8_t channel = 0;
        Bytes command;   // the two command bytes; empty: any command
        int delayMs = 0; // 0: the answer is dropped (a repeat request gets it)
        int count = 1;
    };
    std::vector<AimedFault> aimed;
    // The fault aimed at this command, used up by one answer; nothing when there is none.
    std::optional<AimedFault> takeAimedFault(uint8_t channel, const Bytes& command);
};
