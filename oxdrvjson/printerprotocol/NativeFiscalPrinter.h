#pragma once
// The command executor: owns the framed protocol of one register and the
// password that every password command carries; builds each command with it.

#include "io/Encodings.h"
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/MarkingCommands.h"
#include "printerprotocol/PrintTableCommands.h"
#include "printerprotocol/PrinterProtocol.h"
#include "printerprotocol/ReceiptCommands.h"
#include "printerprotocol/StatusCommands.h"

#include <array>
#include <memory>
#include <mutex>

namespace oxdrv {

class NativeFiscalPrinter {
public:
    static constexpr const char* kDefaultUri = "serial://COM1?timeout=30000&baudrate=115200";

    NativeFiscalPrinter(std::unique_ptr<PrinterProtocol> protocol, bool connect);
    NativeFiscalPrinter();
    ~NativeFiscalPrinter();
    NativeFiscalPrinter(const NativeFiscalPrinter&) = delete;
    NativeFiscalPrinter& operator=(const NativeFiscalPrinter&) = delete;

    PrinterProtocol& protocol() { return *protocol_; }
    void setPassword(std::uint32_t password);
    std::uint32_t password();

    // Runs one password command built as Command(password, args...).
    template <class Command, class... Args>
    typename Command::Fields executeCommand(Args&&... args)
    {
        std::lock_guard lock(protocol_->mutex);
        const Command command(password_, std::forward<Args>(args)...);
        return protocol_->execute(command);
    }

    // The forms that take UTF-8 text and send it in code page 1251.
    PrintBasicLineWithFontCommand::Fields printLine(std::uint8_t flags, std::uint8_t font, const std::string& text);
    PrintBasicLineWithFontCommand::Fields printLine(std::uint8_t flags, std::uint8_t font, const oxtools::cp1251_string& text);
    OperateV2Command::Fields operate(FsOperation operation, std::uint64_t quantity, std::uint64_t price, std::uint64_t summ,
                                     std::uint64_t taxValue, std::uint8_t tax, std::uint8_t department,
                                     std::uint8_t paymentTypeSign, std::uint8_t paymentItemSign, const std::string& name);
    CloseFsCheckExCommand::Fields closeCheck(const std::array<std::uint64_t, 16>& sums, std::uint8_t roundingSumm,
                                             const std::array<std::uint64_t, 10>& taxValues, std::uint8_t taxType,
                                             const std::string& text, bool addTaxes);
    AssignMarkCommand::Fields assignMark(const std::string& markingCode, bool mcoSuSign);

    TableStructureCommand::Fields tableStructure(std::uint8_t table);
    GetErrorDescriptionCommand::Fields getLastErrorDescription();

    static oxtools::cp1251_string toDevice(const std::string& utf8);

private:
    std::unique_ptr<PrinterProtocol> protocol_;
    std::uint32_t password_;
    std::shared_ptr<spdlog::logger> logger_;
};

// Holds the protocol lock and runs the commands of its life under another
// role's password; the previous password comes back when it ends.
class PasswordHolder {
public:
    PasswordHolder(NativeFiscalPrinter& printer, std::uint32_t password);
    ~PasswordHolder();
    PasswordHolder(const PasswordHolder&) = delete;
    PasswordHolder& operator=(const PasswordHolder&) = delete;

private:
    NativeFiscalPrinter& printer_;
    std::unique_lock<std::recursive_mutex> lock_;
    std::uint32_t saved_;
};

} // namespace oxdrv
