#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

// Repeat filter of the services' short notices: a text already seen within the
// window is a duplicate. Seeing a text (passed or dropped) renews its time;
// entries older than twice the window are pruned when a notice passes.
class PushDecimator
{
public:
    using Clock = std::function<QDateTime()>;

    // Notices are cut to this many UTF-16 code units before anything else.
    static constexpr qsizetype MaxTextLength = 4096;

    // The clock defaults to the local wall clock; tests pass their own.
    explicit PushDecimator(int windowSeconds, Clock clock = {});

    // The text of a notice as it is filtered and emitted.
    static QString cut(const QString& message);

    // True when the text must be dropped. Updates the seen map in every case.
    bool isDuplicate(const QString& text);

    int windowSeconds() const { return m_windowSeconds; }
    int size() const { return m_seen.size(); }

private:
    QDateTime now() const;
    void prune();

    QMap<size_t, QDateTime> m_seen;
    int m_windowSeconds;
    Clock m_clock;
};
