// The protocol 2.x device as the firmware updater sees it: the register's description for the
// update server, the update from the updater's cache (refused in an open document or shift),
// and the updater the device owns.
#include <exception>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "services/updater_worker.h"
#include "services/updater_worker_link.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;

bool OrbekFiscalPrinter::fillDeviceInfo(Updater::IUpdaterBackend::DeviceInfo &info)
{
    info.platform = 1;
    try {
        const std::wstring serial = doGetSerialNumber();
        info.deviceID = serial;
        // The updater keys the server's answers and its cache by the serial number.
        info.id = serial;
        const int unit = Orbek25Bytes::at(getRegister(36, 0, 0), 0);
        info.controlUnitVersion = Utils::StringUtils::format(L"%d.%d", unit >> 4, unit & 0x0F);
        const CmdBuf device = doInfoQuery();
        info.model = Orbek25Bytes::at(device, 2);
        info.name = device.mid(10, std::string::npos).asString(Utils::Encodings::CP866);
        info.boot = getUnitVersionSimple(3);
        info.app = getUnitVersionSimple(145);
        try {
            info.release = getUnitVersionSimple(17);
        } catch (const Exception &e) {
            if (e.code() != LIBRVK_ERROR_INVALID_UNIT_TYPE)
                throw;
            info.release.clear();
        }
        return true;
    } catch (...) {
        return false;
    }
}

void OrbekFiscalPrinter::forceUpdate()
{
    if (getReceiptType() != 0)
        throw Exception(LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT, std::wstring());
    if (Orbek25Bytes::at(getRegister(18, 0, 1), 0) != 0)
        throw Exception(LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT, std::wstring());
    onlineUpdate(false);
}

void OrbekFiscalPrinter::onlineUpdate(bool restartWorker)
{
    const std::wstring serial = doGetSerialNumber();
    IUpdaterWorker *worker = m_updaterWorker;
    if (!worker || !worker->isNeedUpdateFW(serial)) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Обновление ПО для %ls не требуется", serial.c_str());
        return;
    }
    CmdBuf image;
    if (!worker->getFW(serial, image) || image.empty()) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Не удалось прочитать файл ПО для %ls", serial.c_str());
        return;
    }
    if (restartWorker)
        worker->stop();
    onlineUpdate(image, serial);
    if (restartWorker)
        worker->start();
}

}
