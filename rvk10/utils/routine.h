#pragma once

namespace Rvk10::Utils::Threading {

// The body of a thread: thread_routine runs once per pass.
class Routine {
public:
    virtual void thread_routine() = 0;
    virtual void cancel() {}
    virtual ~Routine() = default;
};

}
