#include "printerprotocol/DeviceContext.h"

namespace oxdrv {

DeviceContext::~DeviceContext() = default;

DeviceContext::ExecMode DeviceContext::execMode() const { return execMode_; }

void DeviceContext::setExecMode(ExecMode mode)
{
    if (mode == execMode_)
        return;
    execMode_ = mode;
    updatePassword();
}

std::uint32_t DeviceContext::passwordOf(ExecMode mode) const
{
    switch (mode) {
    case ExecModeThird: return thirdPassword_;
    case ExecModeAdmin: return adminPassword_;
    default: return operatorPassword_;
    }
}

std::uint32_t DeviceContext::currentUserPassword() const { return passwordOf(execMode_); }

std::string DeviceContext::currentUserName()
{
    return execMode_ == ExecModeAdmin ? adminName() : cashierName();
}

bool DeviceContext::autoReconnect() const { return autoReconnect_; }
void DeviceContext::setAutoReconnect(bool on) { autoReconnect_ = on; }
std::chrono::milliseconds DeviceContext::autoReconnectTimeout() const { return autoReconnectTimeout_; }
void DeviceContext::setAutoReconnectTimeout(std::chrono::milliseconds timeout) { autoReconnectTimeout_ = timeout; }
std::int32_t DeviceContext::autoReconnectRetries() const { return autoReconnectRetries_; }
void DeviceContext::setAutoReconnectRetries(std::int32_t retries) { autoReconnectRetries_ = retries; }
bool DeviceContext::wrapText() const { return wrapText_; }
void DeviceContext::setWrapText(bool on) { wrapText_ = on; }

} // namespace oxdrv
