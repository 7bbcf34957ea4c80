#pragma once

#include <QString>

#include <functional>

namespace Kkt {

// The steps the fiscal dispatcher's state machines are asked to take that
// they do not allow (an entry's Phase, the question to a register): each is a
// fault of the dispatcher's own. Logged and counted here for the whole
// process, and told to the hook when one is set: the tests set one, so that a
// test in which such a step is asked for fails. Callable from any thread; the
// hook is called on the thread that asked for the step.
class WrongSteps
{
public:
    using Hook = std::function<void(const QString& step)>;

    // `machine` names the machine and its owner ("entry <uuid>"), `from` and
    // `to` the states.
    static void report(const QString& machine, const char* from, const char* to);
    static int count();
    // Replaces the hook (an empty one: none).
    static void setHook(Hook hook);
};

} // namespace Kkt
