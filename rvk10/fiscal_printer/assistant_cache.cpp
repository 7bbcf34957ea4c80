#include "fiscal_printer/assistant_cache.h"

namespace Rvk10::FiscalPrinter {

AssistantCache::AssistantCache(const AssistantCache &other)
{
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_data = other.m_data;
    m_connected = other.m_connected;
}

AssistantCache &AssistantCache::operator=(const AssistantCache &other)
{
    if (this != &other) {
        AssistantCacheData data;
        bool connected = false;
        {
            std::lock_guard<std::mutex> lock(other.m_mutex);
            data = other.m_data;
            connected = other.m_connected;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_data = std::move(data);
        m_connected = connected;
    }
    return *this;
}

template <typename Value>
void AssistantCache::set(Value AssistantCacheData::*field, const Value &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_data.*field = value;
    m_connected = true;
}

void AssistantCache::setSerialNumber(const std::wstring &value) { set(&AssistantCacheData::serialNumber, value); }
void AssistantCache::setFnSerialNumber(const std::wstring &value) { set(&AssistantCacheData::fnSerialNumber, value); }
void AssistantCache::setUin(const std::wstring &value) { set(&AssistantCacheData::uin, value); }
void AssistantCache::setMac(const std::wstring &value) { set(&AssistantCacheData::mac, value); }
void AssistantCache::setFirmware(const std::wstring &value) { set(&AssistantCacheData::firmware, value); }
void AssistantCache::setRealModel(int value) { set(&AssistantCacheData::realModel, value); }
void AssistantCache::setSessionOpened(bool value) { set(&AssistantCacheData::sessionOpened, value); }
void AssistantCache::setReceiptOpened(bool value) { set(&AssistantCacheData::receiptOpened, value); }
void AssistantCache::setFiscal(bool value) { set(&AssistantCacheData::fiscal, value); }
void AssistantCache::setFnFiscal(bool value) { set(&AssistantCacheData::fnFiscal, value); }
void AssistantCache::setFatalFlags(std::uint32_t value) { set(&AssistantCacheData::fatalFlags, value); }

void AssistantCache::ecrDisconnect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connected = false;
}

bool AssistantCache::isEcrConnect() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

AssistantCacheData AssistantCache::data() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

}
