#pragma once

#include <QByteArray>

#include <cstdlib>
#include <ctime>

// The process's zone (TZ) set for a scope and put back after it: the C
// library and Qt's local time read it again (tzset) on either side. Child
// processes started meanwhile inherit it.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
        : m_had(std::getenv("TZ") != nullptr), m_saved(m_had ? QByteArray(std::getenv("TZ")) : QByteArray())
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_saved.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_saved;
};
