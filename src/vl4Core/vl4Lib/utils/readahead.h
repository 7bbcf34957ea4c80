#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Reads a source a few pieces ahead on a thread of its own, so that making
// the bytes (inflating a body) and using them (writing its rows) overlap.
// Holds at most `pieces` pieces of `pieceSize` bytes besides the one being
// read. Where no thread can be started, the source is read in place.
class ReadAhead
{
public:
    // As JsonStreamReader::Source: the count of bytes put into `to`, 0 at
    // the end, -1 on failure; the source is called only from the reading
    // thread, one call at a time, and never again after 0 or -1.
    using Source = std::function<qsizetype(char* to, qsizetype max)>;

    explicit ReadAhead(Source source, qsizetype pieceSize = 256 * 1024, int pieces = 4);
    // Stops the reading (a piece being made is finished first) and waits for its thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next bytes, as the source gives them.
    qsizetype read(char* to, qsizetype max);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
