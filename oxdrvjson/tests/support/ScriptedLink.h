#pragma once
// A link whose far end is a script: the test queues what the register sends
// (or lets a responder react to what the host writes) and reads back every
// byte the host wrote. For byte-exact tables of the framings.

#include "io/IoLayer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace oxtest {

using Bytes = std::vector<std::uint8_t>;

Bytes hex(const char* text);

class ScriptedLink : public oxtools::IoLayer {
public:
    ScriptedLink();
    ~ScriptedLink() override;

    // What the register sends next: data (one read takes at most the chunk),
    // a read that times out, or a link failure.
    void feed(const Bytes& data);
    void feedTimeout();
    void feedFailure();

    // Called after every write with the bytes just written.
    std::function<void(ScriptedLink&, const Bytes&)> responder;

    Bytes written;
    bool reliable = false;
    bool openResult = true;
    // Bytes a write takes at most (0: all).
    std::size_t writeChunk = 0;

    bool is_reliable() const override { return reliable; }

protected:
    bool doOpen() override { return openResult; }
    void doClose() override {}
    long long doWrite(const char* data, std::size_t size) override;
    long long doRead(char* data, std::size_t size) override;
    bool doClear() override;

private:
    struct Event {
        int kind; // 1 data, 0 time-out, -1 failure
        Bytes data;
    };
    std::deque<Event> events_;
};

// A responder that answers each expected host write with the given bytes;
// writes that match no step get no answer.
struct ScriptStep {
    Bytes expect;
    Bytes reply;
};
std::function<void(ScriptedLink&, const Bytes&)> scriptedDevice(std::vector<ScriptStep> steps);

} // namespace oxtest
