#pragma once
// The register as the driver sees it: the role in which commands run and its
// password, auto-reconnect settings, names and taxes kept in device tables,
// model properties, the sender to the fiscal data operator.

#include "printerprotocol/ErrorCode.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace oxdrv {

class DeviceProperties;
struct FDOConfig;

class DeviceContext {
public:
    // The register's user numbers: 1 the first cashier, 30 the system administrator.
    enum ExecMode : std::uint8_t { ExecModeThird = 0, ExecModeOperator = 1, ExecModeAdmin = 30 };
    enum DiscountMode : int { DiscountModeFixed = 2 };

    virtual std::uint8_t defaultFont() = 0;
    virtual std::string cashierName() = 0;
    virtual void setCashierName(const std::string& name) = 0;
    virtual std::string adminName() = 0;
    virtual void setAdminName(const std::string& name) = 0;
    virtual bool handleError(ErrorCode code) = 0;
    virtual ExecMode execMode() const;
    virtual void setExecMode(ExecMode mode);
    virtual std::uint32_t currentUserPassword() const;
    virtual std::string currentUserName();
    virtual bool autoReconnect() const;
    virtual void setAutoReconnect(bool on);
    virtual std::chrono::milliseconds autoReconnectTimeout() const;
    virtual void setAutoReconnectTimeout(std::chrono::milliseconds timeout);
    virtual std::int32_t autoReconnectRetries() const;
    virtual void setAutoReconnectRetries(std::int32_t retries);
    virtual bool wrapText() const;
    virtual void setWrapText(bool on);
    virtual std::string paymentName(std::uint8_t number) = 0;
    virtual void setPaymentName(std::uint8_t number, const std::string& name) = 0;
    virtual std::string taxName(std::uint8_t number) = 0;
    virtual void setTaxName(std::uint8_t number, const std::string& name) = 0;
    virtual std::uint16_t taxRate(std::uint8_t number) = 0;
    virtual void setTaxRate(std::uint8_t number, std::uint16_t rate) = 0;
    virtual int discountMode() const = 0;
    virtual void setDiscountMode(int mode) = 0;
    virtual DeviceProperties& properties() = 0;
    virtual bool startEodService(std::int64_t periodSeconds) = 0;
    virtual void stopEodService() = 0;
    virtual void setEodServiceConfig(const FDOConfig& config) = 0;
    virtual FDOConfig getEodServiceConfig() const = 0;
    virtual std::string getErrorDescription(ErrorCode code) = 0;
    virtual void updatePassword() = 0;
    virtual ~DeviceContext();

    std::uint32_t operatorPassword() const { return operatorPassword_; }
    void setOperatorPassword(std::uint32_t password) { operatorPassword_ = password; }
    std::uint32_t adminPassword() const { return adminPassword_; }
    void setAdminPassword(std::uint32_t password) { adminPassword_ = password; }
    std::uint32_t thirdPassword() const { return thirdPassword_; }
    void setThirdPassword(std::uint32_t password) { thirdPassword_ = password; }
    // The password of a role: 0 the third, 30 the administrator, others the operator.
    std::uint32_t passwordOf(ExecMode mode) const;

protected:
    ExecMode execMode_ = ExecModeAdmin;
    bool autoReconnect_ = false;
    std::chrono::milliseconds autoReconnectTimeout_{1000};
    std::int32_t autoReconnectRetries_ = 3;
    bool wrapText_ = true;
    std::uint32_t operatorPassword_ = 0;
    std::uint32_t adminPassword_ = 0;
    std::uint32_t thirdPassword_ = 0;
};

} // namespace oxdrv
