/*
 * A worker thread fills a bounded queue of pieces from the source while read() empties it on the
 * caller's thread. One mutex guards the queue and the flags, and one condition variable serves
 * both directions: room for the worker, data or the end for the reader. If the thread cannot
 * start, read() calls the source directly.
 */
#include "utils/readahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct ReadAhead::State
{
    struct Piece
    {
        std::vector<char> bytes;
        qsizetype size = 0;
        // Bytes of this piece already handed out; the piece leaves the queue when this reaches
        // size.
        qsizetype taken = 0;
    };

    Source source;
    qsizetype pieceSize = 0;
    int pieces = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> ready;
    bool stopping = false;
    bool finished = false;
    qsizetype last = 0; // what the source gave last: 0 (its end) or -1
    bool inPlace = false;
    std::thread worker;

    void run()
    {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || int(ready.size()) < pieces; });
                if (stopping)
                    return;
            }
            Piece piece;
            piece.bytes.resize(size_t(pieceSize));
            // The source runs without the lock, so read() can go on taking finished pieces
            // meanwhile.
            const qsizetype got = source(piece.bytes.data(), pieceSize);
            std::lock_guard lock(mutex);
            if (got <= 0) {
                finished = true;
                last = got;
            } else {
                piece.size = got;
                ready.push_back(std::move(piece));
            }
            changed.notify_all();
            if (got <= 0)
                return;
        }
    }
};

ReadAhead::ReadAhead(Source source, qsizetype pieceSize, int pieces) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.source = std::move(source);
    s.pieceSize = std::max<qsizetype>(pieceSize, 1);
    s.pieces = std::max(pieces, 1);
    try {
        s.worker = std::thread([&s] { s.run(); });
    } catch (const std::system_error&) {
        s.inPlace = true;
    }
}

ReadAhead::~ReadAhead()
{
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep.
        s.stopping = true;
    }
    s.changed.notify_all();
    if (s.worker.joinable())
        s.worker.join();
}

qsizetype ReadAhead::read(char* to, qsizetype max)
{
    State& s = *m_state;
    if (s.inPlace)
        return s.source(to, max);
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return !s.ready.empty() || s.finished; });
    // Queued pieces are delivered before the end or failure is reported, and later calls get that
    // same result again.
    if (s.ready.empty())
        return s.last;
    State::Piece& front = s.ready.front();
    // A read never crosses into the next piece: with 262144 bytes and max 100000, three calls give
    // 100000, 100000 and 62144.
    const qsizetype count = std::min(max, front.size - front.taken);
    std::memcpy(to, front.bytes.data() + front.taken, size_t(count));
    front.taken += count;
    if (front.taken == front.size) {
        s.ready.pop_front();
        s.changed.notify_all();
    }
    return count;
}
