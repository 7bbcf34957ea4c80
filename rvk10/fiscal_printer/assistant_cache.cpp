#include "fiscal_printer/assistant_cache.h"

namespace Rvk10::FiscalPrinter {

AssistantCache::AssistantCache(const AssistantCache &other) : m_state(other.state()) {}

AssistantCache &AssistantCache::operator=(const AssistantCache &other)
{
    if (this != &other) {
        const State copied = other.state();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = copied;
    }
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
    // Whatever the device wrote, it wrote from a link to the register.
    m_state.connected = true;
}

void AssistantCache::ecrDisconnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.connected = false;
}

}
