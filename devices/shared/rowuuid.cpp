/*
 * Builds time-ordered UUIDs: nextStamp() issues a strictly rising time stamp and newRowUuid() lays
 * it out in front of random bits. The atomic lastStamp is shared by all threads, so the order
 * holds across the process.
 */
#include "devices/shared/rowuuid.h"

#include <QRandomGenerator>
#include <QUuid>

#include <atomic>
#include <chrono>

namespace KktPrintingShared {

namespace {

// The time part of the last key made: milliseconds << 12 | fraction.
std::atomic<quint64> lastStamp{0};

quint64 nextStamp()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
    // Half a millisecond, 500000 ns, gives the fraction 2048; the largest remainder, 999999 ns,
    // gives 4095 and still fits 12 bits.
    const quint64 now = (nanoseconds / 1000000) << 12 | (nanoseconds % 1000000) * 4096 / 1000000;
    quint64 last = lastStamp.load(std::memory_order_relaxed);
    quint64 stamp = 0;
    do {
        // After fraction 4095, last + 1 carries into the milliseconds. A failed exchange reloads
        // last and the choice is made again.
        stamp = now > last ? now : last + 1;
    } while (!lastStamp.compare_exchange_weak(last, stamp, std::memory_order_relaxed));
    return stamp;
}

} // namespace

QString newRowUuid()
{
    const quint64 stamp = nextStamp();
    const quint64 milliseconds = stamp >> 12;
    // The variant 10, then 62 random bits.
    const quint64 tail = QRandomGenerator::global()->generate64() >> 2 | quint64(0x2) << 62;
    // Milliseconds 0x0123456789AB with fraction 0x800 start the text 01234567-89ab-7800.
    return QUuid(uint(milliseconds >> 16), ushort(milliseconds), ushort(0x7000 | (stamp & 0xFFF)), uchar(tail >> 56),
                 uchar(tail >> 48), uchar(tail >> 40), uchar(tail >> 32), uchar(tail >> 24), uchar(tail >> 16),
                 uchar(tail >> 8), uchar(tail))
        .toString(QUuid::WithoutBraces);
}

} // namespace KktPrintingShared
