#include <json/value.h>

#include "protocol50/orbek50_fiscal_printer.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "fiscal_printer/fiscal_printer_error.h"
#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_refusal_reason.h"
#include "services/driver_marking_impl.h"
#include "services/orbek50_device_services.h"
#include "services/updater_worker.h"
#include "services/updater_worker_link.h"
#include "transports/abstract_port.h"
#include "transports/ethernet_over_driver.h"
#include "transports/orbek50_boot_transport.h"
#include "transports/orbek50_errors.h"
#include "transports/orbek50_fiscal_transport.h"
#include "transports/orbek50_logger.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_minipos_transport.h"
#include "transports/orbek50_simple_transport.h"
#include "transports/orbek50_system_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "transports/protocol_models.h"
#include "transports/transport_exception.h"
#include "utils/bool_property.h"
#include "utils/mac_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/need_recreate_driver.h"
#include "utils/property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

std::mutex timingsMutex;
Orbek50Timings sharedTimings;

std::wstring wide(const std::string &text)
{
    return Utils::Encodings::to_wchar(text, Utils::Encodings::UTF8);
}

int number(const std::string &text)
{
    return std::atoi(text.c_str());
}

}

void Orbek50FiscalPrinter::setLinkTimings(const Orbek50Timings &timings)
{
    std::lock_guard<std::mutex> guard(timingsMutex);
    sharedTimings = timings;
}

Orbek50Timings Orbek50FiscalPrinter::linkTimings()
{
    std::lock_guard<std::mutex> guard(timingsMutex);
    return sharedTimings;
}

Orbek50FiscalPrinter::Orbek50FiscalPrinter(void *handle, const Settings &settings, const MarkingTable &markingTable)
    : StubFiscalPrinter(handle, settings), m_timings(linkTimings()),
      m_low(std::make_unique<Orbek50LowTransport>(this, m_timings)),
      m_services(std::make_unique<Orbek50DeviceServices>(*this)), m_requestedModel(settings.Model)
{
    setMarkingTable(markingTable);
    setKeyServerExchange(fnmKeysUpdaterExchange());
}

Orbek50FiscalPrinter::~Orbek50FiscalPrinter()
{
    close();
}

void Orbek50FiscalPrinter::close()
{
    // A command that waits for the register on another thread ends at once; the link closes
    // once it has let go of it.
    m_low->interrupt();
    // The waiting thread may close the device too once it has stopped waiting.
    std::lock_guard<std::mutex> guard(m_closeMutex);
    if (m_updater)
        m_updater->stop();
    enableEthernetOverDriver(false);
    m_low->close();
    if (m_deviceLog)
        m_deviceLog->stop();
    m_low->setSystemCallback(Orbek50Logger::CHANNEL, nullptr);
}

bool Orbek50FiscalPrinter::isOpened() const
{
    return m_low->isOpened();
}

std::wstring Orbek50FiscalPrinter::cacheFileName() const
{
    // The serial number names a file only when it is a plain file name.
    for (wchar_t c : m_serialNumber)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-'))
            return std::wstring();
    return m_serialNumber.empty() ? std::wstring() : m_serialNumber + L".json";
}

librvk_port Orbek50FiscalPrinter::getPortType()
{
    return m_low->port() ? m_low->port()->type() : static_cast<librvk_port>(settings().Port);
}

int Orbek50FiscalPrinter::getPortSubType()
{
    return m_low->port() ? m_low->port()->subtype() : 0;
}

Orbek50TrAppTransport *Orbek50FiscalPrinter::trApp()
{
    if (!m_trApp)
        m_trApp = std::make_unique<Orbek50TrAppTransport>(m_low.get());
    return m_trApp.get();
}

Orbek50FiscalTransport *Orbek50FiscalPrinter::fiscal()
{
    if (!m_fiscal)
        m_fiscal = std::make_unique<Orbek50FiscalTransport>(m_low.get(), trApp(), settings(), m_threadStatusSupported,
                                                            m_fiscalMaxPacketSize);
    return m_fiscal.get();
}

Orbek50SystemTransport *Orbek50FiscalPrinter::system()
{
    if (!m_system)
        m_system = std::make_unique<Orbek50SystemTransport>(m_low.get(), trApp(), settings(), m_threadStatusSupported,
                                                            m_systemMaxPacketSize);
    return m_system.get();
}

Orbek50MiniPosTransport *Orbek50FiscalPrinter::miniPos()
{
    if (!m_miniPos)
        m_miniPos = std::make_unique<Orbek50MiniPosTransport>(m_low.get(), trApp(), settings(), m_threadStatusSupported,
                                                              m_miniPosMaxPacketSize);
    return m_miniPos.get();
}

Orbek50BootTransport *Orbek50FiscalPrinter::boot()
{
    if (!m_boot)
        m_boot = std::make_unique<Orbek50BootTransport>(m_low.get());
    return m_boot.get();
}

Orbek50SimpleTransport *Orbek50FiscalPrinter::simple(int channel)
{
    std::unique_ptr<Orbek50SimpleTransport> &transport = m_simple[channel];
    if (!transport)
        transport = std::make_unique<Orbek50SimpleTransport>(m_low.get(), channel, settings());
    return transport.get();
}

void Orbek50FiscalPrinter::rethrowLinkFailure(bool forgetCached)
{
    try {
        throw;
    } catch (const NoAnswerException &) {
        if (forgetCached)
            resetCachedAttrubutes();
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    } catch (const ReopenPortException &) {
        if (forgetCached)
            resetCachedAttrubutes();
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    } catch (const ConnectionLostException &) {
        if (forgetCached)
            resetCachedAttrubutes();
        throw Utils::Exception(LIBRVK_ERROR_CONNECTION_LOST, std::wstring());
    } catch (const InvalidReceiverException &) {
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    } catch (const InvalidVersionException &) {
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    }
}

std::vector<std::string> Orbek50FiscalPrinter::runCommand(Orbek50AppTransport *channel,
                                                          const std::vector<unsigned char> &command, int timeoutMs,
                                                          int flags)
{
    std::vector<unsigned char> answer;
    try {
        answer = channel->query(command, timeoutMs, flags);
    } catch (const ProtocolException &e) {
        try {
            convertAndThrowError_50(e.errorCode());
        } catch (const NeedReadExtraInfoException &) {
            throw Utils::Exception(refusalReason(command), std::wstring());
        }
    } catch (const PacketOverflowException &e) {
        throw Utils::Exception(LIBRVK_ERROR_BUFFER_OVERFLOW, wide(e.what()));
    } catch (...) {
        rethrowLinkFailure(false);
    }
    // The command channels' answers start with the result code; the others give data alone.
    const bool withResult = dynamic_cast<Orbek50CommandTransport *>(channel) != nullptr;
    const std::size_t skip = withResult ? 2 : 0;
    if (answer.size() <= skip)
        return {};
    return Orbek50Fields::split(answer.data() + skip, answer.size() - skip);
}

int Orbek50FiscalPrinter::refusalReason(const std::vector<unsigned char> &command)
{
    // The register only said "not allowed now": its status tells why.
    const std::vector<std::string> status = runCommand(fiscal(), Orbek50Fields::command("01", {}));
    // A field that is not one decimal number reads as 0.
    const auto field = [&](std::size_t index) {
        if (index >= status.size() || status[index].empty() || status[index].size() > 9 ||
            status[index].find_first_not_of("0123456789") != std::string::npos)
            return 0u;
        return static_cast<unsigned>(std::stoul(status[index]));
    };
    return Orbek50RefusalReason::errorCode(field(0), field(2), command);
}

std::vector<std::string> Orbek50FiscalPrinter::doGetFirmwareVersions()
{
    return runCommand(fiscal(), Orbek50Fields::command("22", {}));
}

int Orbek50FiscalPrinter::getSubSystemMaxPacketSize(int channel, int defaultSize)
{
    std::vector<unsigned char> request{0xA9, 0xA9};
    if (channel > 0)
        for (char digit : std::to_string(channel))
            request.push_back(static_cast<unsigned char>(digit));
    std::vector<unsigned char> answer;
    try {
        for (int attempt = 0; attempt < 3 && answer.empty(); ++attempt)
            answer = trApp()->query(request, 1000, 0);
    } catch (const InvalidReceiverException &) {
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    } catch (const NoAnswerException &) {
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    }
    if (answer.empty()) {
        Logger::instance()->info(FiscalPrinter::TAG, L"Не удалось получить размер буфера 0x%02X, установлено значение по умолчанию %d",
                                 channel, defaultSize);
        return defaultSize;
    }
    // The size as the register writes it: decimal digits up to ';'. Anything else, or a size
    // that no frame of the link can carry, is a bad answer of the register.
    long long size = 0;
    bool digits = false;
    for (unsigned char byte : answer) {
        if (byte == ';')
            break;
        if (byte < '0' || byte > '9' || size > MaxPacketSize) {
            digits = false;
            break;
        }
        size = size * 10 + (byte - '0');
        digits = true;
    }
    if (!digits || size < 1 || size > MaxPacketSize) {
        const std::wstring text =
            Utils::StringUtils::format(L"Некорректный размер буфера канала 0x%02X в ответе ККТ: %ls", channel,
                                       Utils::Encodings::to_wchar(std::string(answer.begin(),
                                                                              answer.begin() + std::min<std::size_t>(answer.size(), 32)),
                                                                  Utils::Encodings::CP866)
                                           .c_str());
        Logger::instance()->error(FiscalPrinter::TAG, L"%ls", text.c_str());
        throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, text);
    }
    return static_cast<int>(size);
}

void Orbek50FiscalPrinter::init(int model, Ports::AbstractPort *port, const KKTParameter *parameters,
                                const unsigned char *settingsTemplate)
{
    // Nothing read through an earlier link holds for this one.
    forgetRegistrationData();
    Ports::AbstractPort *previous = m_low->releasePort();
    if (previous != port)
        delete previous;
    m_low->setPort(port);
    if (parameters)
        m_parameterTable = parameters;
    if (settingsTemplate)
        m_settingsDescription = settingsTemplate;
    try {
        initSteps(model);
    } catch (const Utils::Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
}

void Orbek50FiscalPrinter::initSteps(int model)
{
    if (model == LIBRVK_MODEL_AUTO) {
        int code = 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::vector<std::string> versions = doGetFirmwareVersions();
            if (!versions.empty())
                code = number(versions[0]);
            if (versions.size() < 6) {
                Logger::instance()->warn(FiscalPrinter::TAG, L"Некорректный размер ответа, повторяем...");
            } else if (versions[0] == "0") {
                Logger::instance()->warn(FiscalPrinter::TAG, L"Некорректный код модели, повторяем...");
            } else {
                break;
            }
            m_low->pause(m_timings.identifyPauseMs);
        }
        throw Utils::NeedRecreateDriver(ProtocolModels::ecrModelToDriver(code));
    }

    // Whether the device answers thread status requests: the transport application asked
    // about its own channel.
    try {
        trApp()->query({0xA9, 0xAB, '1', '9', '4'}, 1000, 0);
        m_threadStatusSupported = true;
    } catch (const InvalidReceiverException &) {
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    } catch (const std::exception &) {
        m_threadStatusSupported = false;
    }
    // The channels made from here on know it.
    m_fiscal.reset();
    m_system.reset();
    m_miniPos.reset();

    m_fiscalMaxPacketSize = getSubSystemMaxPacketSize(Orbek50FiscalTransport::SYSTEM_ID, m_fiscalMaxPacketSize);
    m_systemMaxPacketSize = getSubSystemMaxPacketSize(Orbek50SystemTransport::SYSTEM_ID, m_systemMaxPacketSize);
    fiscal()->updateMaxPacketSize(m_fiscalMaxPacketSize);
    system()->updateMaxPacketSize(m_systemMaxPacketSize);
    m_low->updateMaxPacketSize(getSubSystemMaxPacketSize(Orbek50TrAppTransport::SYSTEM_ID, 512));

    const std::vector<std::string> versions = doGetFirmwareVersions();
    if (versions.size() >= 5) {
        m_firmwareConfiguration = wide(versions[4]);
        Logger::instance()->info(FiscalPrinter::TAG, L"Конфигурация ПО ККТ: %ls", m_firmwareConfiguration.c_str());
    }
    m_identifiedModel = ProtocolModels::ecrModelToDriver(versions.empty() ? 0 : number(versions[0]));
    m_requestedModel = model;
    m_firmwareVersionCode = versions.size() > 1 ? number(versions[1]) : 0;
    settingDescriptions = Orbek50SettingTable::forModel(m_identifiedModel);

    // The generation of the firmware tells which features the register has (its own JSON
    // description of itself; absent on older firmware).
    const Json::Value configuration = doGetJsonFwConfig();
    if (configuration.isObject() && configuration.isMember("ver") && configuration["ver"].isIntegral()) {
        firmwareGeneration = configuration["ver"].asUInt();
        Logger::instance()->info(FiscalPrinter::TAG, L"Поколение прошивки: %d", static_cast<int>(firmwareGeneration));
    } else {
        firmwareGeneration = 0;
    }

    try {
        const std::vector<std::string> component = runCommand(system(), Orbek50Fields::command("\"1", {"1"}));
        m_componentVersion = component.empty() ? std::wstring() : wide(component[0]);
    } catch (const Utils::Exception &) {
        m_componentVersion.clear();
    }
    if (m_identifiedModel == 84 || m_identifiedModel == 82) {
        m_miniPosMaxPacketSize = getSubSystemMaxPacketSize(Orbek50MiniPosTransport::SYSTEM_ID, m_miniPosMaxPacketSize);
        miniPos()->updateMaxPacketSize(m_miniPosMaxPacketSize);
    }

    m_low->activate();

    // A receipt the register holds open since before, and a clock it asks to be set; neither
    // keeps the register from opening.
    try {
        const Status status = doGetStatusBytes();
        currentReceiptType = receiptTypeOfDocument(status.documentCode());
        if (status.fatalFlags & 0x02)
            syncTime();
    } catch (const Utils::Exception &) {
    }

    const std::vector<std::string> info = runCommand(fiscal(), Orbek50Fields::command("21", {}));
    m_serialNumber = info.empty() ? std::wstring() : wide(info[0]);
    // The codes under validation belong to the register they were read on: a handle opened on
    // another register starts with none.
    changeMarkingTable([&](MarkingTable &codes) { codes.updateSerialNumber(m_serialNumber); });
    moveOldAdditionalLines();
    loadAdditionalLines();

    // The data operator's channel through the host: the tunnel runs when the register's own
    // channel setting says so.
    if (settings().OfdChannel == LIBRVK_OFD_CHANNEL_PROTO) {
        try {
            Utils::Properties channel;
            doReadSettingHigh(276, channel);
            const Utils::Property *value = channel.get(LIBRVK_PARAM_SETTING_VALUE);
            const bool overHost = value && value->asInteger() == 5;
            channel.reset();
            if (overHost) {
                std::lock_guard<std::mutex> guard(m_closeMutex);
                enableEthernetOverDriver(true);
            }
        } catch (const Utils::Exception &e) {
            const std::wstring text = e.description().empty() ? FiscalPrinterError::tableText(e.code()) : e.description();
            Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка определения канала ОФД - %ls", text.c_str());
        }
    }

    {
        // close() from another thread stops the device log and the updater under this lock:
        // they are replaced under it.
        std::lock_guard<std::mutex> guard(m_closeMutex);
        m_low->setSystemCallback(Orbek50Logger::CHANNEL, nullptr);
        m_deviceLog = std::make_unique<Orbek50Logger>(m_low.get(), m_serialNumber);
        m_low->setSystemCallback(Orbek50Logger::CHANNEL, m_deviceLog.get());
        m_deviceLog->start();
    }

    // The register's template; a register without one keeps the model's settings alone.
    patternParameters.clear();
    try {
        doGetPatternParameters();
    } catch (const Utils::Exception &e) {
        Logger::instance()->warn(FiscalPrinter::TAG, L"Шаблоны ККТ не загружены: [%d] %ls", e.code(),
                                 e.description().c_str());
    }
    mergePatternSettings();

    sendDriverVersion();
    // A new firmware updater on this device, not started; one set from outside after the
    // previous initialisation stays the one the online update uses.
    const bool ownUpdater = updaterWorker == nullptr || updaterWorker == m_updaterLink.get();
    auto updater = std::make_unique<Updater::UpdaterWorker>(this);
    auto link = std::make_unique<Updater::UpdaterWorkerLink>(*updater);
    {
        std::lock_guard<std::mutex> guard(m_closeMutex);
        if (m_updater)
            m_updater->stop();
        if (ownUpdater)
            updaterWorker = link.get();
        m_updaterLink = std::move(link);
        m_updater = std::move(updater);
    }

    // A register in certification mode on these models starts with the setting off.
    if ((m_requestedModel == 99 || m_requestedModel == 76) && isCertification())
        doWriteSettingValue(20000, Utils::BoolProperty(LIBRVK_PARAM_SETTING_VALUE, false), true);

    chooseMarkingEngine();
    fillAssistantCache(versions.size() >= 5 ? m_firmwareConfiguration : std::wstring());
}

void Orbek50FiscalPrinter::fillAssistantCache(const std::wstring &firmware)
{
    // Each item the register cannot tell stays empty.
    const auto firstField = [&](const std::function<Fields()> &query) {
        try {
            const Fields answer = query();
            return answer.empty() ? Utils::CmdBuf() : answer[0];
        } catch (const Utils::Exception &) {
            return Utils::CmdBuf();
        }
    };
    AssistantCache &cache = *assistantCache();
    cache.setSerialNumber(m_serialNumber);
    cache.setRealModel(m_identifiedModel);
    cache.setFirmware(firmware);
    const Utils::CmdBuf mac = firstField([&] { return querySystem('"', '1', {Orbek50Fields::text("8")}); });
    cache.setMac(mac.size() == 6 ? Utils::MACProperty(LIBRVK_PARAM_MAC_ADDRESS, mac).asString() : std::wstring());
    cache.setUin(wide(Orbek50Fields::string(firstField([&] { return querySystem('"', '1', {Orbek50Fields::text("9")}); }))));
    cache.setFnSerialNumber(
        wide(Orbek50Fields::string(firstField([&] { return queryFiscal('2', '3', {Orbek50Fields::text("0")}); }))));
}

}
