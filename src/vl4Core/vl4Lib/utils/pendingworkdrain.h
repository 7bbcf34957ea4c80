#pragma once

namespace vl {

// Lets the program's pending work end while the application object still
// exists: tasks on the global thread pool and the queued calls they post to
// the GUI thread. The application object waits for the pool only after it
// has stopped being the application (QCoreApplication::instance() is null
// then), so a task still running at that moment would bind its continuation
// to no context and abort the program. Declared right after the
// application object, so that it runs after every service made later has
// gone, and before the application object goes.
class PendingWorkDrain
{
public:
    PendingWorkDrain() = default;
    ~PendingWorkDrain();
    PendingWorkDrain(const PendingWorkDrain&) = delete;
    PendingWorkDrain& operator=(const PendingWorkDrain&) = delete;

    // Work the program's end waits for beyond the pool and the queued calls,
    // held for as long as it lasts (a transport writing what it has received
    // and acknowledged before it goes, bounded by a deadline of its own). On
    // the GUI thread.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // How long a drain goes on at most while work is held (from its start, when
    // longer than its safety time).
    static constexpr int MostHeldMs = 60000;

    // Runs the pool and the queued calls until both are quiet twice in a
    // row and no work is held, or `safetyMs` have passed with none held (or
    // MostHeldMs with some).
    static void drain(int safetyMs = 8000);
};

} // namespace vl
