#include "utils/thread.h"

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
    stop();
}

int Thread::start(int pauseMs, int runs)
{
    stop();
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
    if (!m_thread.joinable())
        return;
    requestStop();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void Thread::cancel()
{
    if (m_routine)
        m_routine->cancel();
    stop();
}

}
