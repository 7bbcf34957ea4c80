#include "utils/pendingworkdrain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// A test process that crashes says where before it dies: the signal, the
// thread and the stack of the thread that took it, on stderr (which CTest
// keeps in its log). A crash that a loaded run shows once in many runs can
// then be read from that log (`addr2line -f -C -e <program> <offset>` names
// the program's own frames). The process still ends by the same signal.
void reportCrash(int signal)
{
    char line[96];
    const char* name = sigabbrev_np(signal);
    const int length = std::snprintf(line, sizeof line, "\n*** test process crashed: signal %d (SIG%s), thread %ld\n",
                                     signal, name ? name : "?", long(syscall(SYS_gettid)));
    if (length > 0)
        (void)!write(STDERR_FILENO, line, size_t(length));
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // The handler was reset on entry (SA_RESETHAND): the signal, blocked
    // until the handler returns, then ends the process as it would have.
    raise(signal);
}

void reportCrashes()
{
    // backtrace() loads its unwinder on first use: done here, not in the handler.
    void* frame = nullptr;
    backtrace(&frame, 1);
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_handler = reportCrash;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}

} // namespace

// Test executables run inside a Qt application object, so that event loops,
// futures with context objects and the SQL and network modules behave as in
// the program; without a display they use the offscreen platform.
//
// Every test process gets folders of its own for settings, data, cache and
// the driver library's log: CTest runs the cases as parallel processes, and a
// QSettings file or a store in the user's folders would otherwise be shared
// between them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    reportCrashes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
        // The RR-Electro driver library writes its log in the working
        // directory (the source or build tree) unless told where: the
        // process's own folder takes it, and the programs it starts inherit it.
        if (qEnvironmentVariableIsEmpty("OXDRV_LOG_PATH"))
            qputenv("OXDRV_LOG_PATH", home.filePath(QStringLiteral("oxdrv.log")).toLocal8Bit());
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen Tests"));
    const int status = RUN_ALL_TESTS();
    // The work the last test left under way ends while the application object
    // is still there, as in the program. A queued call still waiting when it
    // goes is freed inside Qt's lock of the posted events; freeing it cancels
    // the futures its step holds, and a handler of theirs that posts in turn
    // (a deleteLater) would wait for that lock for ever, hanging the exit.
    vl::PendingWorkDrain::drain();
    return status;
}
