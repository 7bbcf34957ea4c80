/*
 * Plays the far end of a link from a queue of events: data, time-outs and failures. Writes are
 * recorded in written and shown to the responder, which may queue replies; reads take from the
 * front of the queue. scriptedDevice builds such a responder from expected writes and their
 * replies.
 */
#include "support/ScriptedLink.h"

#include "log/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace oxtest {

Bytes hex(const char* text)
{
    Bytes out;
    int high = -1;
    for (const char* p = text; *p; ++p) {
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            v = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            v = *p - 'a' + 10;
        else
            continue;
        // high holds the first digit of a pair, or -1 between pairs. Other characters are skipped
        // even inside a pair, and a last digit without a partner is dropped: "02 1f 3" gives the
        // bytes 02 and 1F.
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

ScriptedLink::ScriptedLink() : IoLayer(oxtools::getLog("ScriptedLink"), false, true) {}

ScriptedLink::~ScriptedLink()
{
    close();
}

void ScriptedLink::feed(const Bytes& data)
{
    // An empty data event would make a read return 0, the same as a time-out.
    if (!data.empty())
        events_.push_back({1, data});
}

void ScriptedLink::feedTimeout()
{
    events_.push_back({0, {}});
}

void ScriptedLink::feedFailure()
{
    events_.push_back({-1, {}});
}

long long ScriptedLink::doWrite(const char* data, std::size_t size)
{
    // With writeChunk 3, a write of 8 bytes takes 3 and returns 3; the rest is neither recorded
    // nor shown to the responder.
    const std::size_t n = writeChunk ? std::min(writeChunk, size) : size;
    const Bytes chunk(data, data + n);
    written.insert(written.end(), chunk.begin(), chunk.end());
    if (responder)
        responder(*this, chunk);
    return static_cast<long long>(n);
}

long long ScriptedLink::doRead(char* data, std::size_t size)
{
    if (events_.empty()) {
        // Nothing is coming: a short wait stands for the link's time-out.
        std::this_thread::sleep_for(std::min(timeout(), std::chrono::milliseconds(2)));
        return 0;
    }
    Event& e = events_.front();
    if (e.kind <= 0) {
        // The kind is copied first, as pop_front destroys the event that e refers to.
        const int kind = e.kind;
        events_.pop_front();
        return kind;
    }
    // A read never joins two events, and a short one leaves the remainder queued: 10 bytes read
    // with a size of 4 come as 4, 4 and 2.
    const std::size_t n = std::min(size, e.data.size());
    std::memcpy(data, e.data.data(), n);
    e.data.erase(e.data.begin(), e.data.begin() + static_cast<std::ptrdiff_t>(n));
    if (e.data.empty())
        events_.pop_front();
    return static_cast<long long>(n);
}

bool ScriptedLink::doClear()
{
    events_.clear();
    return true;
}

std::function<void(ScriptedLink&, const Bytes&)> scriptedDevice(std::vector<ScriptStep> steps)
{
    // Shared state, because std::function may be copied and the copies must advance through the
    // same steps.
    auto state = std::make_shared<std::pair<std::vector<ScriptStep>, Bytes>>(std::move(steps), Bytes{});
    return [state](ScriptedLink& link, const Bytes& chunk) {
        auto& [pending, collected] = *state;
        collected.insert(collected.end(), chunk.begin(), chunk.end());
        if (pending.empty())
            return;
        const ScriptStep& step = pending.front();
        // A step may arrive over several writes, so nothing is compared until enough bytes are
        // collected.
        if (collected.size() < step.expect.size())
            return;
        if (std::equal(step.expect.begin(), step.expect.end(), collected.begin())) {
            // Bytes beyond the step stay for the next one, which is looked at on the next write.
            // The step is erased last, since step refers to it.
            collected.erase(collected.begin(), collected.begin() + static_cast<std::ptrdiff_t>(step.expect.size()));
            link.feed(step.reply);
            pending.erase(pending.begin());
        } else {
            collected.clear();
        }
    };
}

} // namespace oxtest
