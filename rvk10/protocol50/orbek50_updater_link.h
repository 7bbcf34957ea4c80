#pragma once

#include <string>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The calls a protocol 5.0 device makes on its firmware updater during an online update, each
// keyed by the register's serial number (the updater's own operations of the same names).
class IUpdaterWorker {
public:
    virtual ~IUpdaterWorker() = default;
    virtual bool isNeedUpdateFW(const std::wstring &id) = 0;
    virtual bool getFW(const std::wstring &id, Utils::CmdBuf &image) = 0;
    virtual void startUpdate(const std::wstring &id) = 0;
    virtual void sendUpdateStatus(const std::wstring &id, double fraction, const std::wstring &message) = 0;
    virtual void finishUpdate(bool error, const std::wstring &id, const std::wstring &message) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}
