#include "utils/thread.h"

#include <chrono>

#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/log_registry.h"
#include "utils/logger.h"
#include "utils/routine.h"
#include "utils/thread_names.h"

namespace Rvk10::Utils::Threading {

namespace {
const char *const threadCategory = "Thread";
}

Thread *Thread::create(Routine *routine, const std::string &name)
{
    return new Thread(routine, name);
}

Thread::Thread(Routine *routine, const std::string &name)
    : m_routine(routine), m_name(name), m_linkedId(Log::getCurrentThreadRegisteredId())
{
}

Thread::~Thread()
{
    stop();
}

void Thread::start(int periodMs, int count)
{
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopRequested = false;
    m_stopped = false;
    m_thread = std::thread([this, periodMs, count] { body(periodMs, count); });
}

void Thread::body(int periodMs, int count)
{
    setCurrentThreadName(m_name);
    Log::registerCurrentThread(m_linkedId);
    const std::wstring name = Encodings::to_wchar(m_name, Encodings::UTF8);
    Logger::instance()->debug(threadCategory, L"Запуск потока %ls", name.c_str());
    try {
        for (int pass = 0; count < 0 || pass < count; ++pass) {
            m_routine->thread_routine();
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopRequested || (count >= 0 && pass + 1 >= count))
                break;
            m_wake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return m_stopRequested; });
            if (m_stopRequested)
                break;
        }
    } catch (const Exception &e) {
        Logger::instance()->error(threadCategory, L"Исключение в потоке %ls [%d] (%ls)", name.c_str(), e.code(),
                                  e.description().c_str());
    } catch (const std::exception &e) {
        Logger::instance()->error(threadCategory, L"Исключение в потоке %ls (%ls)", name.c_str(),
                                  Encodings::to_wchar(e.what(), Encodings::UTF8).c_str());
    } catch (...) {
        Logger::instance()->error(threadCategory, L"Неизвестное исключение в потоке %ls", name.c_str());
    }
    Logger::instance()->debug(threadCategory, L"Завершение потока %ls", name.c_str());
    Log::unregisterCurrentThread(m_linkedId);
    unregisterCurrentThreadName();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
}

void Thread::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    else if (m_thread.joinable())
        m_thread.detach();
}

void Thread::cancel()
{
    if (m_routine)
        m_routine->cancel();
    stop();
}

bool Thread::isStopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

}
