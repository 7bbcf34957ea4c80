/*
 * Drops repeated notices by remembering when each text was last seen. isDuplicate() does not
 * shorten its input, so callers pass it through cut() first.
 */
#include "appcore/pushdecimator.h"

#include <QHash>

namespace {

// Whole seconds from `from` to `to`, truncated toward zero (negative when the
// clock was set back).
qint64 secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return from.msecsTo(to) / 1000;
}

} // namespace

PushDecimator::PushDecimator(int windowSeconds, Clock clock)
    : m_windowSeconds(windowSeconds), m_clock(std::move(clock))
{
}

QString PushDecimator::cut(const QString& message)
{
    return message.size() > MaxTextLength ? message.left(MaxTextLength) : message;
}

QDateTime PushDecimator::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool PushDecimator::isDuplicate(const QString& text)
{
    // Only the hash is kept, with a fixed seed, so two texts with equal hashes count as one.
    const size_t key = qHash(text, 0);
    const QDateTime current = now();
    auto it = m_seen.find(key);
    // With a window of 10, a repeat after 9999 ms counts as 9 seconds and is dropped; after 10000
    // ms it passes.
    if (it != m_seen.end() && secondsBetween(it.value(), current) < m_windowSeconds) {
        it.value() = current;
        return true;
    }
    m_seen.insert(key, current);
    prune();
    return false;
}

void PushDecimator::prune()
{
    const QDateTime current = now();
    const qint64 limit = 2LL * m_windowSeconds;
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (secondsBetween(it.value(), current) > limit)
            it = m_seen.erase(it);
        else
            ++it;
    }
}
