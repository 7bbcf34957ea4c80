#pragma once

#include "protocol50/orbek50_updater_link.h"

namespace Rvk10::FiscalPrinter::Updater {

class UpdaterWorker;

// The protocol 5.0 device's calls on its firmware updater, each handed to the updater's own
// operation of the same name.
class UpdaterWorkerLink : public Orbek::IUpdaterWorker {
public:
    explicit UpdaterWorkerLink(UpdaterWorker &worker) : m_worker(worker) {}

    bool isNeedUpdateFW(const std::wstring &id) override;
    bool getFW(const std::wstring &id, Utils::CmdBuf &image) override;
    void startUpdate(const std::wstring &id) override;
    void sendUpdateStatus(const std::wstring &id, double fraction, const std::wstring &message) override;
    void finishUpdate(bool error, const std::wstring &id, const std::wstring &message) override;
    void start() override;
    void stop() override;

private:
    UpdaterWorker &m_worker;
};

}
