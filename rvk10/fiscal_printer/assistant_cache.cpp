#include "fiscal_printer/assistant_cache.h"

namespace Rvk10::FiscalPrinter {

AssistantCache::AssistantCache(const AssistantCache &other) : m_state(other.state()) {}

AssistantCache &AssistantCache::operator=(const AssistantCache &other)
{
    if (this != &other)
        setState(other.state());
    return *this;
}

AssistantCache::State AssistantCache::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void AssistantCache::setState(const State &state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

void AssistantCache::ecrDisconnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.connected = false;
}

}
