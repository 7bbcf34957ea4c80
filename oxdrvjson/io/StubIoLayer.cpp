/*
 * Stands in for a transport without a device: opening logs a warning and fails, and reads and
 * writes return -1, so callers take their ordinary error paths.
 */
#include "io/StubIoLayer.h"

#include "log/Log.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace oxtools {

StubIoLayer::StubIoLayer()
    : IoLayer(getLog(fmt::format("StubIoLayer_{}", static_cast<const void*>(this))), !(LOG_FLAGS() & LogDump),
              LOG_FLAGS() & LogDump)
{
}

StubIoLayer::~StubIoLayer()
{
    close();
}

bool StubIoLayer::doOpen()
{
    logger_->warn("Connection not established");
    return false;
}

void StubIoLayer::doClose() {}

long long StubIoLayer::doWrite(const char*, std::size_t)
{
    return -1;
}

long long StubIoLayer::doRead(char*, std::size_t)
{
    return -1;
}

} // namespace oxtools
