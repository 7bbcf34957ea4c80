// Who the protocol 5.0 device is and how it starts: the certification mode (the application's
// switch and the register's own special mode) and the technological initialisation of a new
// register (serial number, clock, MAC address).
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstdlib>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "transports/orbek50_low_transport.h"
#include "transports/protocol_models.h"
#include "transports/serial_port.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace Identity {
namespace {

// "00:11:22:33:44:55" as six bytes; error 183 for anything else.
Utils::CmdBuf macBytes(const std::wstring &text)
{
    const Utils::Exception invalid(LIBRVK_ERROR_INVALID_MAC_ADDRESS, std::wstring());
    std::vector<unsigned char> bytes;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t colon = text.find(L':', start);
        const std::wstring part = text.substr(start, colon == std::wstring::npos ? std::wstring::npos : colon - start);
        wchar_t *end = nullptr;
        const unsigned long value = std::wcstoul(part.c_str(), &end, 16);
        if (part.empty() || part.size() > 2 || *end != L'\0' || value > 0xFF)
            throw invalid;
        bytes.push_back(static_cast<unsigned char>(value));
        if (colon == std::wstring::npos)
            break;
        start = colon + 1;
    }
    if (bytes.size() != 6)
        throw invalid;
    return Utils::CmdBuf(bytes);
}

}
}

bool Orbek50FiscalPrinter::isCertification()
{
    if (!BaseFiscalPrinter::isCertification())
        return false;
    if (doGetStatusBytes().stateFlags & 0x100)
        return true;
    try {
        queryFiscal('r', '5', {Orbek50Fields::text("1")});
        Logger::instance()->info(FiscalPrinter::TAG, L"spec_mode [+]");
        return true;
    } catch (const Utils::Exception &) {
        Logger::instance()->info(FiscalPrinter::TAG, L"spec_mode [-]");
        return false;
    }
}

void Orbek50FiscalPrinter::initDevice(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    forgetRegistrationData();
    using namespace Identity;
    const Utils::CmdBuf serial = Orbek50Fields::text(
        Utils::Encodings::to_char(requiredInput(input, LIBRVK_PARAM_SERIAL_NUMBER).asString(), Utils::Encodings::CP866));
    const Utils::Property *mac = optionalInput(input, LIBRVK_PARAM_MAC_ADDRESS);
    const Utils::CmdBuf macField = mac && !mac->asString().empty() ? macBytes(mac->asString()) : Utils::CmdBuf();
    std::tm time = {};
    if (const Utils::Property *given = optionalInput(input, LIBRVK_PARAM_DATE_TIME)) {
        bool ok = false;
        time = Utils::TimeUtils::timeToTm(given->asTime_t(), &ok);
        if (!ok)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_DATE_TIME, std::wstring());
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &time);
    }
    char clock[16] = {};
    std::strftime(clock, sizeof clock, "%d%m%y%H%M%S", &time);
    const Utils::Property *fullReset = optionalInput(input, LIBRVK_PARAM_FULL_RESET);
    querySystem('+', static_cast<char>(0x80),
                {serial, Orbek50Fields::text(clock), macField, Orbek50Fields::text(fullReset && fullReset->asBool() ? "1" : "0")},
                0, 120000, QUERY_RESTARTS_DEVICE);
    // The register starts again: the framing layer begins anew with its next frame.
    transport()->needReinit();
    const Utils::Property *wait = optionalInput(input, LIBRVK_PARAM_WAIT_FOR_REBOOT);
    if (wait && !wait->asBool())
        return;
    const bool builtIn = (m_identifiedModel == 90 && settings().isHostTerminalModelB())
                         || (m_identifiedModel == 91 && settings().isHostTerminalModelC())
                         || (m_identifiedModel == 86 && settings().isHostTerminalModelA())
                         || (m_identifiedModel == 94 && settings().isHostTerminalModelD());
    if (builtIn)
        restoreSerialLink();
}

void Orbek50FiscalPrinter::restoreSerialLink()
{
    Ports::AbstractPort *port = m_low->port();
    auto *serial = port && port->type() == LIBRVK_PORT_COM ? dynamic_cast<Ports::SerialPort *>(port) : nullptr;
    if (!serial)
        return;
    Logger *log = Logger::instance();
    m_low->pause(m_timings.initRestartMs);
    log->info(FiscalPrinter::TAG, L"Восстанавливаем связь после инициализации...");
    // The speeds to try, fixed at the first use: the configured one, then 115200 and 57600.
    static const std::vector<int> speeds = [this] {
        std::vector<int> list{settings().BaudRate};
        for (int rate : {115200, 57600})
            if (rate != list.front())
                list.push_back(rate);
        return list;
    }();
    const std::uint64_t until = Utils::TimeUtils::tickCount() + static_cast<std::uint64_t>(m_timings.initReconnectMs);
    bool known = false;
    while (!known && Utils::TimeUtils::tickCount() < until) {
        for (int rate : speeds) {
            log->info(FiscalPrinter::TAG, L"Пробуем %d бод...", rate);
            try {
                m_low->close();
                serial->setBaudRate(rate);
                m_low->open();
                const std::vector<std::string> versions = doGetFirmwareVersions();
                mutableSettings().BaudRate = rate;
                log->info(FiscalPrinter::TAG, L"Связь восстановлена на скорости %d бод =)", rate);
                // A model the driver does not know starts the list again.
                known = ProtocolModels::ecrModelToDriver(versions.empty() ? 0 : std::atoi(versions[0].c_str())) != 0;
                break;
            } catch (const Utils::Exception &e) {
                if (e.code() == LIBRVK_ERROR_NOT_SUPPORTED)
                    break;
                log->info(FiscalPrinter::TAG, L"Неудача =(");
            }
            if (Utils::TimeUtils::tickCount() >= until)
                break;
        }
    }
    try {
        doGetSerial();
    } catch (const Utils::Exception &) {
    }
}

}
