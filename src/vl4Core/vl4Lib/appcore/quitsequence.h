#pragma once

#include <QList>

#include <functional>

class IService;

// What the application does before it quits: stop the terminal-to-terminal
// sync, push a non-empty outbox to the cloud (without waiting for it), then
// stop every service of the bundle in bundle order.
class QuitSequence
{
public:
    static void run(IService* localSync, int pendingOutboxRows, const std::function<void()>& flush,
                    const QList<IService*>& services);
};
