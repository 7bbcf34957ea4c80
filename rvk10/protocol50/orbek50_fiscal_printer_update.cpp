// The online firmware update of the protocol 5.0 device, the side the firmware updater drives:
// the register's description for the update server, the update itself with its warning and
// result slips, and the block of other threads while it runs. An update after which the
// register does not answer within the wait is a failed update, never a finished one.
#include "protocol50/orbek50_fiscal_printer.h"

#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/abstract_port.h"
#include "transports/orbek50_low_transport.h"
#include "transports/serial_port.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const char *const UPDATE_TAG = "FiscalPrinter";

std::wstring cp866Field(const std::vector<std::string> &fields, std::size_t index)
{
    return index < fields.size() ? Utils::Encodings::to_wchar(fields[index], Utils::Encodings::CP866) : std::wstring();
}

}

bool Orbek50FiscalPrinter::fillDeviceInfo(Updater::IUpdaterBackend::DeviceInfo &info)
{
    info.platform = 2;
    try {
        const std::pair<std::wstring, std::wstring> device = doGetDeviceInfo();
        info.id = device.first;
        info.name = device.second;
        const std::vector<std::string> versions = doGetFirmwareVersions();
        info.model = versions.empty() ? 0 : static_cast<int>(std::strtol(versions[0].c_str(), nullptr, 10));
        info.controlUnitVersion = cp866Field(versions, 1);
        info.scripts = cp866Field(versions, 3);
        info.app = cp866Field(versions, 4);
        info.boot = cp866Field(versions, 5);
        const Fields unit = querySystem('"', '1', {Orbek50Fields::text("1")});
        info.controlUnitVersion =
            unit.empty() ? std::wstring() : Utils::Encodings::to_wchar(Orbek50Fields::string(unit[0]), Utils::Encodings::CP866);
        return true;
    } catch (...) {
        return false;
    }
}

void Orbek50FiscalPrinter::forceUpdate()
{
    const Status status = doGetStatusBytes();
    if (status.documentType != 0)
        throw Utils::Exception(LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT, std::wstring());
    if ((status.stateFlags & 0x0C) != 0)
        throw Utils::Exception(LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT, std::wstring());
    onlineUpdate(false);
}

void Orbek50FiscalPrinter::printUpdateSlip(const std::vector<std::pair<std::wstring, bool>> &lines)
{
    const std::pair<std::uint64_t, int> paper = getPaperInfo(0);
    const std::uint64_t fontWidth = paper.first >> 32;
    const int width = fontWidth == 0 ? 0 : static_cast<int>((paper.first & 0xFFFFFFFFu) / fontWidth);
    doBeginDocument(20, true, nullptr, 0, 0);
    for (const auto &[text, large] : lines)
        doPrintText(Utils::StringUtils::align(text, large ? width / 2 : width, LIBRVK_ALIGNMENT_CENTER, L' '),
                    large ? 0xC0 : 0, false);
    doEndDocument(false, false, 0, false);
}

void Orbek50FiscalPrinter::printPreOnlineUpdateSlip()
{
    printUpdateSlip({{L"ВНИМАНИЕ", true},
                     {L"ЗАПУЩЕНО ОБНОВЛЕНИЕ ПО ККТ", false},
                     {L"НЕ ВЫКЛЮЧАЙТЕ ПИТАНИЕ ККТ И ПК!!!", false},
                     {L"ОБНОВЛЕНИЕ ЗАВЕРШИТСЯ", false},
                     {L"В ТЕЧЕНИЕ 10 МИНУТ", false}});
    for (int i = 0; i < 3; ++i)
        doBeep(440, 500);
}

void Orbek50FiscalPrinter::printPostOnlineUpdateSlip(const std::wstring &version)
{
    printUpdateSlip({{L"ОБНОВЛЕНИЕ ПО ККТ", true}, {L"ЗАВЕРШЕНО", true}, {L"ВЕРСИЯ - " + version, true}});
}

bool Orbek50FiscalPrinter::readVersionAfterUpdate(std::wstring &version)
{
    // true when the wait ends: the version was read, or the register answered it cannot tell.
    Ports::AbstractPort *port = m_low->port();
    if (!port || port->type() != 0) {
        try {
            m_low->close();
            m_low->open();
            version = cp866Field(doGetFirmwareVersions(), 4);
            return true;
        } catch (const Utils::Exception &error) {
            return error.code() == LIBRVK_ERROR_NOT_SUPPORTED;
        }
    }
    static const std::vector<int> rates = [this] {
        const int configured = settings().BaudRate;
        std::vector<int> list{configured};
        if (configured != 115200)
            list.push_back(115200);
        if (configured != 57600)
            list.push_back(57600);
        return list;
    }();
    for (int rate : rates) {
        Logger::instance()->info(UPDATE_TAG, L"Пробуем %d бод...", rate);
        try {
            m_low->close();
            if (auto *serial = dynamic_cast<Ports::SerialPort *>(port))
                serial->setBaudRate(rate);
            m_low->open();
            version = cp866Field(doGetFirmwareVersions(), 4);
            Logger::instance()->info(UPDATE_TAG, L"Связь восстановлена на скорости %d бод =)", rate);
            return true;
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_NOT_SUPPORTED)
                return true;
            Logger::instance()->info(UPDATE_TAG, L"Неудача =(");
        }
    }
    return false;
}

void Orbek50FiscalPrinter::onlineUpdate(bool restartWorker)
{
    forgetRegistrationData();
    const std::wstring serial = m_serialNumber;
    if (!updaterWorker || !updaterWorker->isNeedUpdateFW(serial)) {
        Logger::instance()->error(UPDATE_TAG, L"Обновление ПО для %ls не требуется", serial.c_str());
        return;
    }
    Utils::CmdBuf image;
    if (!updaterWorker->getFW(serial, image) || image.empty()) {
        Logger::instance()->error(UPDATE_TAG, L"Не удалось прочитать файл ПО для %ls", serial.c_str());
        return;
    }
    if (restartWorker)
        updaterWorker->stop();
    struct Reactivate {
        Orbek50LowTransport *low;
        ~Reactivate() { low->activate(); }
    } reactivate{m_low.get()};
    m_low->deactivate(false);
    updaterWorker->startUpdate(serial);
    printPreOnlineUpdateSlip();
    doFlashMainFirmware(image, true);
    Utils::TimeUtils::msleep(m_timings.updateRestartMs);
    Logger::instance()->info(UPDATE_TAG, L"Восстанавливаем связь после перепрошивки...");

    const std::uint64_t start = Utils::TimeUtils::tickCount();
    std::wstring version;
    bool answered = false;
    while (!answered) {
        answered = readVersionAfterUpdate(version);
        if (answered)
            break;
        if (Utils::TimeUtils::tickCount() - start >= static_cast<std::uint64_t>(m_timings.updateReconnectMs))
            break;
        Utils::TimeUtils::msleep(m_timings.updateRetryMs);
    }
    if (!answered) {
        // The register did not come back: the update failed; the updater reports the error.
        Logger::instance()->error(UPDATE_TAG, L"ККТ не ответила после обновления ПО");
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"Не удалось восстановить связь с ККТ после обновления ПО");
    }
    updaterWorker->finishUpdate(false, serial, L"Обновление завершено. Версия ПО ККТ - " + version);
    printPostOnlineUpdateSlip(version);
    if (restartWorker)
        updaterWorker->start();
}

}
