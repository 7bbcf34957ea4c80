#pragma once

#include <QList>

#include <functional>

class IService;

// What the application does before it quits: stop the terminal-to-terminal
// sync, push a non-empty outbox to the cloud, then stop every service of the
// bundle in bundle order. The cloud gets `cloudGraceMs` from the start of the
// sequence to answer: a request still waiting then (a stalled link) ends as a
// timed-out one does, and what it carried stays queued for the next start, so
// that stopping the services does not wait for the requests' own time-outs.
// A negative grace sets no bound.
class QuitSequence
{
public:
    static constexpr int CloudGraceMs = 5000;

    static void run(IService* localSync, int pendingOutboxRows, const std::function<void()>& flush,
                    const QList<IService*>& services, int cloudGraceMs = -1);
};
