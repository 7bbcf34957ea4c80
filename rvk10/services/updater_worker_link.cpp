#include "services/updater_worker_link.h"

#include "services/updater_worker.h"

namespace Rvk10::FiscalPrinter::Updater {

bool UpdaterWorkerLink::isNeedUpdateFW(const std::wstring &id)
{
    return m_worker.isNeedUpdateFW(id);
}

bool UpdaterWorkerLink::getFW(const std::wstring &id, Utils::CmdBuf &image)
{
    return m_worker.getFW(id, image);
}

void UpdaterWorkerLink::startUpdate(const std::wstring &id)
{
    m_worker.startUpdate(id);
}

void UpdaterWorkerLink::sendUpdateStatus(const std::wstring &id, double fraction, const std::wstring &message)
{
    m_worker.sendUpdateStatus(id, fraction, message);
}

void UpdaterWorkerLink::finishUpdate(bool error, const std::wstring &id, const std::wstring &message)
{
    m_worker.finishUpdate(error, id, message);
}

void UpdaterWorkerLink::start()
{
    m_worker.start();
}

void UpdaterWorkerLink::stop()
{
    m_worker.stop();
}

}
