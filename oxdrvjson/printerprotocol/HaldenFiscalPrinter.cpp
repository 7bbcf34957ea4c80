#include "printerprotocol/HaldenFiscalPrinter.h"

#include "messages/Localizer.h"
#include "printerprotocol/ConnectionUri.h"
#include "printerprotocol/DefaultPasswords.h"
#include "printerprotocol/Tables.h"

#include <thread>

namespace oxdrv {
namespace {

constexpr std::uint8_t kPrintingStage = 5;
constexpr std::uint8_t kSessionClosed = 4;

FDOConfig defaultSenderConfig()
{
    FDOConfig config;
    config.host = "localhost";
    config.port = 8080;
    config.timeout = std::chrono::milliseconds(100);
    config.valid = false;
    config.password = DefaultPasswords::adminPassword();
    return config;
}

} // namespace

std::unique_ptr<HaldenFiscalPrinter> HaldenFiscalPrinter::instanceFromURI(const std::string& uri)
{
    auto link = oxtools::IoLayer::createFromURI(uri);
    if (!link)
        throw Exception(errc::DeviceBadParameters, "can't parse url");
    auto protocol = getProtocolFromString(uri, std::move(link));
    return std::make_unique<HaldenFiscalPrinter>(std::make_unique<NativeFiscalPrinter>(std::move(protocol), false));
}

HaldenFiscalPrinter::HaldenFiscalPrinter() : HaldenFiscalPrinter(std::make_unique<NativeFiscalPrinter>()) {}

HaldenFiscalPrinter::HaldenFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> printer)
    : printer_(std::move(printer)), tables_(std::make_unique<Tables>(*this)),
      sender_(std::make_unique<FDOSenderService>(*this, defaultSenderConfig(), 15))
{
    execMode_ = ExecModeAdmin;
    operatorPassword_ = DefaultPasswords::operatorPassword();
    adminPassword_ = DefaultPasswords::adminPassword();
    thirdPassword_ = 0;
    errorTexts_.max_load_factor(1.0f);
    printer_->protocol().executionContext().deviceContext = this;
}

HaldenFiscalPrinter::~HaldenFiscalPrinter()
{
    sender_.reset();
    errorTexts_.clear();
    tables_.reset();
    printer_->protocol().executionContext().deviceContext = nullptr;
}

std::shared_ptr<NativeFiscalPrinter> HaldenFiscalPrinter::nativePrinter()
{
    PrinterProtocol& protocol = printer_->protocol();
    if (autoReconnect_ && !protocol.isConnected())
        protocol.connect();
    return printer_;
}

DeviceProperties& HaldenFiscalPrinter::properties()
{
    properties_.loadProperties(*this);
    return properties_;
}

std::uint8_t HaldenFiscalPrinter::defaultFont()
{
    return static_cast<std::uint8_t>(tables_->getTableFieldValue<unsigned long long>(8, 1, 1, ExecModeAdmin) & 0xFF);
}

std::string HaldenFiscalPrinter::cashierName()
{
    return tables_->getTableFieldValue<std::string>(2, 1, 2, ExecModeAdmin);
}

void HaldenFiscalPrinter::setCashierName(const std::string& name)
{
    tables_->setTableFieldValue(2, 1, 2, oxtools::Encodings::utf8_to_cp1251(name), ExecModeAdmin);
}

std::string HaldenFiscalPrinter::adminName()
{
    return tables_->getTableFieldValue<std::string>(2, 30, 2, ExecModeAdmin);
}

void HaldenFiscalPrinter::setAdminName(const std::string& name)
{
    tables_->setTableFieldValue(2, 30, 2, oxtools::Encodings::utf8_to_cp1251(name), ExecModeAdmin);
}

std::string HaldenFiscalPrinter::paymentName(std::uint8_t number)
{
    return tables_->getTableFieldValue<std::string>(5, number, 1, ExecModeAdmin);
}

void HaldenFiscalPrinter::setPaymentName(std::uint8_t number, const std::string& name)
{
    tables_->setTableFieldValue(5, number, 1, oxtools::Encodings::utf8_to_cp1251(name), ExecModeAdmin);
}

std::string HaldenFiscalPrinter::taxName(std::uint8_t number)
{
    return tables_->getTableFieldValue<std::string>(6, number, 2, ExecModeAdmin);
}

void HaldenFiscalPrinter::setTaxName(std::uint8_t number, const std::string& name)
{
    tables_->setTableFieldValue(6, number, 2, oxtools::Encodings::utf8_to_cp1251(name), ExecModeAdmin);
}

std::uint16_t HaldenFiscalPrinter::taxRate(std::uint8_t number)
{
    return static_cast<std::uint16_t>(tables_->getTableFieldValue<unsigned long long>(6, number, 1, ExecModeAdmin));
}

void HaldenFiscalPrinter::setTaxRate(std::uint8_t number, std::uint16_t rate)
{
    tables_->setTableFieldValue(6, number, 1, std::uint64_t{rate}, ExecModeAdmin);
}

int HaldenFiscalPrinter::discountMode() const
{
    return DiscountModeFixed;
}

void HaldenFiscalPrinter::setDiscountMode(int) {}

bool HaldenFiscalPrinter::startEodService(std::int64_t periodSeconds)
{
    sender_->setPeriod(periodSeconds);
    return sender_->enable();
}

void HaldenFiscalPrinter::stopEodService()
{
    sender_->stop();
}

void HaldenFiscalPrinter::setEodServiceConfig(const FDOConfig& config)
{
    sender_->setConfig(config);
}

FDOConfig HaldenFiscalPrinter::getEodServiceConfig() const
{
    return sender_->config();
}

void HaldenFiscalPrinter::updatePassword()
{
    setExecMode(adminPassword_ == operatorPassword_ ? ExecModeAdmin : ExecModeOperator);
    if (execMode_ != ExecModeThird && execMode_ != ExecModeOperator && execMode_ != ExecModeAdmin)
        return;
    printer_->setPassword(currentUserPassword());
}

ErrorCode HaldenFiscalPrinter::waitForPrinting()
{
    const auto deadline = std::chrono::steady_clock::now() + waitForPrintingTimeout_;
    for (;;) {
        std::this_thread::sleep_for(pollInterval_);
        nativePrinter();
        const auto status = printer_->executeCommand<ReadShortStatusCommand>();
        if (status.resultCode != 0)
            return status.resultCode;
        if (status.ecrAdvancedMode != kPrintingStage)
            return errc::NoError;
        if (std::chrono::steady_clock::now() >= deadline)
            return errc::OperationTimeout;
    }
}

bool HaldenFiscalPrinter::openSessionAfterError()
{
    nativePrinter();
    const auto opened = printer_->executeCommand<OpenSessionCommand>();
    if (opened.resultCode != 0)
        return false;
    return waitForPrinting() == errc::NoError;
}

bool HaldenFiscalPrinter::handleError(ErrorCode code)
{
    if (code == errc::DeviceBadFsState) {
        nativePrinter();
        const auto fs = printer_->executeCommand<GetFsStatusCommand>();
        if (fs.resultCode != 0 || fs.fnSessionState != 0)
            return false;
        return openSessionAfterError();
    }
    if (code == errc::DeviceSessionOver24h) {
        nativePrinter();
        const auto status = printer_->executeCommand<ReadShortStatusCommand>();
        if (status.resultCode != 0 || status.ecrMode == kSessionClosed)
            return false;
        return openSessionAfterError();
    }
    return false;
}

bool HaldenFiscalPrinter::isPrintingNow()
{
    DeviceProperties& props = properties();
    nativePrinter();
    if (props.usesLongLinesOrKind1()) {
        const auto status = printer_->executeCommand<ReadShortStatusCommand>();
        if (status.resultCode != 0)
            throw BadCommandResultException(status.resultCode);
        return status.ecrAdvancedMode > 1;
    }
    const auto printer = printer_->executeCommand<ReadShortIBMPrinterStatusCommand>();
    if (printer.resultCode == errc::DeviceNotSupported)
        return false;
    if (printer.resultCode != 0)
        throw BadCommandResultException(printer.resultCode);
    return (printer.printerState & 1) == 0;
}

std::string HaldenFiscalPrinter::getErrorDescription(ErrorCode code)
{
    const char* localised = Localizer::getErrorMessage(code, Localizer::currentLang());
    if (code < 1)
        return localised;
    try {
        {
            std::lock_guard lock(properties_.mutex);
            if (properties_.loaded == DeviceProperties::All && !(properties_.flags & DeviceProperties::kFlagErrorTexts))
                return localised;
        }
        const auto cached = errorTexts_.find(code);
        if (cached != errorTexts_.end())
            return cached->second;
        nativePrinter();
        std::lock_guard lock(printer_->protocol().mutex);
        const auto answer = printer_->protocol().execute(GetErrorDescriptionCommand(static_cast<std::uint8_t>(code)));
        if (answer.resultCode != 0)
            return localised;
        std::string text = oxtools::Encodings::cp1251_to_utf8(answer.description);
        errorTexts_.emplace(code, text);
        return text;
    } catch (...) {
        return localised;
    }
}

} // namespace oxdrv
