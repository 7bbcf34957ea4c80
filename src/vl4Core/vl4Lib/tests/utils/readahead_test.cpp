#include "utils/readahead.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// A source of `total` bytes in pieces of `piece`, then its end (0) or a failure (-1).
ReadAhead::Source counting(qsizetype total, qsizetype piece, qsizetype last, std::atomic<int>* calls)
{
    return [=, at = qsizetype(0)](char* to, qsizetype max) mutable -> qsizetype {
        ++*calls;
        if (at >= total)
            return last;
        const qsizetype count = std::min({max, piece, total - at});
        for (qsizetype i = 0; i < count; ++i)
            to[i] = char((at + i) % 251);
        at += count;
        return count;
    };
}

} // namespace

// Read ahead on its own thread, the bytes come as the source gives them, in
// order and whole, whatever the sizes asked for; the source's end or failure
// comes after its last byte and stays; a reader that stops early (a table
// found, the rest not needed) ends the reading thread without waiting for the
// source's end.
TEST(ReadAheadTest, BytesComeInOrderAndTheEndOrFailureAfterThem)
{
    constexpr qsizetype Total = 1000003;
    for (const qsizetype last : {qsizetype(0), qsizetype(-1)}) {
        for (const qsizetype asked : {qsizetype(1), qsizetype(4093), qsizetype(1 << 20)}) {
            SCOPED_TRACE(asked);
            std::atomic<int> calls{0};
            ReadAhead ahead(counting(Total, 7001, last, &calls), 16 * 1024, 3);
            QByteArray got;
            QByteArray buffer(asked, '\0');
            qsizetype n = 0;
            while ((n = ahead.read(buffer.data(), asked)) > 0)
                got.append(buffer.constData(), n);
            EXPECT_EQ(n, last);
            EXPECT_EQ(ahead.read(buffer.data(), asked), last);
            ASSERT_EQ(got.size(), Total);
            bool inOrder = true;
            for (qsizetype i = 0; i < Total && inOrder; ++i)
                inOrder = got.at(i) == char(i % 251);
            EXPECT_TRUE(inOrder);
        }
    }
    std::atomic<int> calls{0};
    {
        ReadAhead ahead(counting(qsizetype(1) << 40, 4096, 0, &calls), 4096, 2);
        char byte = 0;
        EXPECT_EQ(ahead.read(&byte, 1), 1);
    }
    EXPECT_LT(calls.load(), 1000) << "the reading stopped with its reader";
}
