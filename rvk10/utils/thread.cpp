#include "utils/thread.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/log_registry.h"
#include "utils/logger.h"
#include "utils/routine.h"
#include "utils/thread_names.h"

namespace Rvk10::Utils::Threading {

const std::string Thread::TAG = "Thread";

namespace {

const char *const lifeCategory = "FiscalPrinter";

std::wstring wide(const std::string &text)
{
    return Encodings::to_wchar(text, Encodings::UTF8);
}

// The Thread whose body runs on the calling thread, if any.
thread_local const Thread *runningHere = nullptr;

}

Thread *Thread::create(Routine *routine, const std::string &name)
{
    return new Thread(routine, name);
}

Thread::Thread(Routine *routine, const std::string &name)
    : m_routine(routine), m_name(name), m_ownerLogId(Log::getCurrentThreadRegisteredId())
{
}

Thread::~Thread()
{
    if (isOwnThread()) {
        // The routine destroys its own thread: it cannot wait for itself to end.
        requestStop();
        if (m_thread.joinable())
            m_thread.detach();
        return;
    }
    stop();
}

bool Thread::isOwnThread() const
{
    return runningHere == this;
}

int Thread::start(int pauseMs, int runs)
{
    // The run under way would have to be joined by itself.
    if (isOwnThread())
        return EDEADLK;
    std::lock_guard<std::mutex> control(m_controlMutex);
    stopLocked();
    m_pauseMs = pauseMs;
    m_runsLeft = runs;
    m_stopRequested = false;
    m_stopped = false;
    try {
        m_thread = std::thread([this] { body(); });
    } catch (const std::system_error &e) {
        m_stopped = true;
        return e.code().value() ? e.code().value() : -1;
    }
    return 0;
}

void Thread::registerThread()
{
    Log::registerCurrentThread(m_ownerLogId);
}

void Thread::unregisterThread()
{
    Log::unregisterCurrentThread(m_ownerLogId);
}

void Thread::body()
{
    runningHere = this;
    registerThread();
    try {
        setCurrentThreadName(m_name);
    } catch (...) {
        Logger::instance()->info(lifeCategory, L"Поток [%ls] (отладочная информация)", wide(m_name).c_str());
    }
    Logger::instance()->info(lifeCategory, L"Начато выполнение потока %ls", wide(currentThreadName()).c_str());
    while (m_runsLeft != 0) {
        try {
            m_routine->thread_routine();
        } catch (const Exception &e) {
            Logger::instance()->error(TAG, L"Исключение в потоке %ls [%d] (%ls)", wide(currentThreadName()).c_str(),
                                      e.code(), e.description().c_str());
        } catch (const std::exception &e) {
            Logger::instance()->error(TAG, L"Исключение в потоке %ls (%ls)", wide(currentThreadName()).c_str(),
                                      wide(e.what()).c_str());
        } catch (...) {
            Logger::instance()->error(TAG, L"Неизвестное исключение в потоке %ls", wide(currentThreadName()).c_str());
        }
        if (m_runsLeft > 0)
            --m_runsLeft;
        if (m_stopRequested)
            break;
        if (m_pauseMs > 0 && m_runsLeft != 0) {
            std::unique_lock<std::mutex> lock(m_pauseMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(m_pauseMs.load()), [this] { return m_stopRequested.load(); });
        }
        if (m_stopRequested)
            break;
    }
    Logger::instance()->info(lifeCategory, L"Завершение выполнения потока %ls", wide(currentThreadName()).c_str());
    unregisterCurrentThreadName();
    unregisterThread();
    runningHere = nullptr;
    m_stopped = true;
}

void Thread::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

void Thread::stop()
{
    // From the routine: the body ends after this pass, and whoever stops or starts the thread
    // next from another thread joins it.
    if (isOwnThread()) {
        requestStop();
        return;
    }
    std::lock_guard<std::mutex> control(m_controlMutex);
    stopLocked();
}

void Thread::stopLocked()
{
    if (!m_thread.joinable())
        return;
    requestStop();
    m_thread.join();
}

void Thread::cancel()
{
    if (m_routine)
        m_routine->cancel();
    stop();
}

}
