#pragma once
// The device context of one register speaking the Halden protocol.

#include "printerprotocol/DeviceContext.h"
#include "printerprotocol/DeviceProperties.h"
#include "printerprotocol/FDOSenderService.h"
#include "printerprotocol/NativeFiscalPrinter.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

namespace oxdrv {

class Tables;

class HaldenFiscalPrinter : public DeviceContext {
public:
    static constexpr std::chrono::milliseconds kDefaultWaitForPrinting{300000};
    static constexpr std::chrono::milliseconds kDefaultPollInterval{100};

    // A new, not yet connected context whose transport and framing the URI chooses.
    static std::unique_ptr<HaldenFiscalPrinter> instanceFromURI(const std::string& uri);

    HaldenFiscalPrinter();
    explicit HaldenFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> printer);
    ~HaldenFiscalPrinter() override;

    // The auto-reconnect step, then the executor.
    std::shared_ptr<NativeFiscalPrinter> nativePrinter();
    // The executor without the reconnect step.
    NativeFiscalPrinter& executor() { return *printer_; }
    Tables& tables() { return *tables_; }

    std::uint8_t defaultFont() override;
    std::string cashierName() override;
    void setCashierName(const std::string& name) override;
    std::string adminName() override;
    void setAdminName(const std::string& name) override;
    bool handleError(ErrorCode code) override;
    std::string paymentName(std::uint8_t number) override;
    void setPaymentName(std::uint8_t number, const std::string& name) override;
    std::string taxName(std::uint8_t number) override;
    void setTaxName(std::uint8_t number, const std::string& name) override;
    std::uint16_t taxRate(std::uint8_t number) override;
    void setTaxRate(std::uint8_t number, std::uint16_t rate) override;
    int discountMode() const override;
    void setDiscountMode(int mode) override;
    DeviceProperties& properties() override;
    bool startEodService(std::int64_t periodSeconds) override;
    void stopEodService() override;
    void setEodServiceConfig(const FDOConfig& config) override;
    FDOConfig getEodServiceConfig() const override;
    std::string getErrorDescription(ErrorCode code) override;
    void updatePassword() override;

    // Polls the short status until the register leaves the operation printing
    // stage (submode 5); -50 when it has not within the wait time-out.
    ErrorCode waitForPrinting();
    bool isPrintingNow();

    void setWaitForPrintingTimeout(std::chrono::milliseconds timeout) { waitForPrintingTimeout_ = timeout; }
    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }
    FDOSenderService& sender() { return *sender_; }

private:
    bool openSessionAfterError();

    std::shared_ptr<NativeFiscalPrinter> printer_;
    DeviceProperties properties_;
    std::unique_ptr<Tables> tables_;
    std::unordered_map<ErrorCode, std::string> errorTexts_;
    std::unique_ptr<FDOSenderService> sender_;
    std::chrono::milliseconds waitForPrintingTimeout_ = kDefaultWaitForPrinting;
    std::chrono::milliseconds pollInterval_ = kDefaultPollInterval;
};

} // namespace oxdrv
