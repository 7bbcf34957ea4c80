// Sessions (shifts), the session reports and the fiscal storage queries;
// the register's device tables.
#include "classic/ClassicImpl.h"

#include "classic/ClassicLog.h"
#include "classic/DeviceTime.h"
#include "classic/TypeInRange.h"
#include "printerprotocol/ByteStream.h"
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/Tables.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace kkt_driver {

using Impl = classic_interface::Impl;

namespace {

constexpr std::uint8_t kDriverInfoTable = 25;
// Compared with the low four bits of the mode byte only.
constexpr int kSessionClosedMode = 4;

std::string utf8Of1251(const std::string& bytes)
{
    return oxtools::Encodings::cp1251_to_utf8(oxtools::as_codepage<oxtools::_cp1251_char_traits>(bytes));
}

} // namespace

// Tries to note the driver version and the time in a table, then opens the session. The note is
// optional: any failure there is logged as a warning and the opening goes ahead.
void Impl::OpenSession()
{
    try {
        const oxdrv::DeviceProperties& p = device->properties();
        // The note is skipped for models with long lines and for model type 1.
        if (!(p.flags & oxdrv::DeviceProperties::kFlagLongLines) && oxdrv::DeviceProperties::modelType(p.model) != 1) {
            const std::time_t now = std::time(nullptr);
            std::tm utc{};
            gmtime_r(&now, &utc);
            // Built from UTC, which the trailing Z states, for example 2024-05-01T09:30:00Z after
            // the version.
            const std::string text = fmt::format("oxdrv {} {:%FT%TZ}", oxdrv::kClassicDriverVersion, utc);
            device->tables().setTableFieldValue(kDriverInfoTable, 1, 1, oxtools::Encodings::utf8_to_cp1251(text),
                                                oxdrv::DeviceContext::ExecModeAdmin);
        }
    } catch (const std::exception& e) {
        // This handler and the one below end the exception here. Without them, a register that
        // refuses the table write could not open a session.
        logger->warn("unable to write driver info to tables: {}", e.what());
    } catch (...) {
        logger->warn("unable to write driver info to tables: {}", "unknown reason");
    }
    OperatorNumber.set(run<oxdrv::OpenSessionCommand>().operatorNumber);
}

void Impl::FNBeginOpenSession()
{
    run<oxdrv::FsBeginOpenSessionCommand>();
}

void Impl::FNBeginCloseSession()
{
    run<oxdrv::FsBeginCloseSessionCommand>();
}

void Impl::FNCloseSession()
{
    OperatorNumber.set(run<oxdrv::ZReportCommand>().operatorNumber);
}

void Impl::PrintReportWithoutCleaning()
{
    OperatorNumber.set(run<oxdrv::XReportCommand>().operatorNumber);
}

// Shares properties with other queries: SerialNumber receives the storage's number here and the
// register's own in GetECRStatus, so its meaning depends on which was called last.
void Impl::FNGetStatus()
{
    const auto a = run<oxdrv::GetFsStatusCommand>();
    FNLifeState.set(a.fnLifeState);
    FNCurrentDocument.set(a.fnCurrentDocument);
    FNDocumentData.set(a.fnDocumentData);
    FNSessionState.set(a.fnSessionState);
    FNWarningFlags.set(a.fnWarningFlags);
    const auto& t = a.dateTime;
    const std::int64_t when = oxdrv::localDeviceTime({t.year, t.month, t.day, t.hour, t.minute, 0});
    Time.set(when);
    Date.set(when);
    SerialNumber.set(utf8Of1251(a.fnNumber));
    DocumentNumber.set(a.documentNumber);
}

void Impl::FNGetVersion()
{
    const auto a = run<oxdrv::GetFsVersionInfoCommand>();
    FNSoftVersion.set(utf8Of1251(a.softVersion));
    FNSoftType.set(a.softType);
}

void Impl::FNGetExpirationTime()
{
    const auto a = run<oxdrv::GetFsDurationCommand>();
    // Only a date is delivered, so the moment is midnight of that day. Date is shared with the
    // status queries and is overwritten.
    Date.set(oxdrv::localDeviceTime({a.expiryDate.year, a.expiryDate.month, a.expiryDate.day, 0, 0, 0}));
    FreeRegistration.set(a.freeRegistration);
    RegistrationNumber.set(a.registrationNumber);
}

void Impl::FNGetCurrentSessionParams()
{
    const auto a = run<oxdrv::GetSessionParametrsCommand>();
    FNSessionState.set(a.fnSessionState);
    SessionNumber.set(a.sessionNumber);
    ReceiptNumber.set(a.receiptNumber);
}

void Impl::FNGetImplementation()
{
    const auto a = run<oxdrv::FSImplementationCommand>();
    // This answer is decoded from CP866, unlike the storage's other texts, which are CP1251.
    std::string text = oxtools::Encodings::cp866_to_utf8(a.implementation);
    FNImplementation.set(oxdrv::Util::trim(text));
}

// Called first by the receipt methods. It does nothing unless AutoOpenSession is set and the
// register reports a closed session; otherwise it opens one and waits for printing to end before
// the caller sends its own command.
void Impl::autoOpenSession()
{
    if (!AutoOpenSession.get())
        return;
    const auto status = run<oxdrv::ReadShortStatusCommand>();
    OperatorNumber.set(status.operatorNumber);
    // The high four bits hold a mode status and are masked off: 0x24 counts as mode 4. In any
    // other mode no opening is attempted.
    if ((status.ecrMode & 0x0F) != kSessionClosedMode)
        return;
    logger->debug("OpenSession because of AutoOpenSession is true");
    try {
        OpenSession();
    } catch (const oxdrv::Exception& e) {
        // A model without this command may go on to the receipt. Other errors are logged and
        // passed on, which stops the calling method.
        if (e.code() != oxdrv::errc::DeviceNotSupported) {
            logger->error("auto OpenSession failed");
            throw;
        }
        logger->warn("OpenSession is not supported");
    }
    // Also reached when the opening was not supported, as that case falls out of the handler.
    WaitForPrinting();
}

namespace {

// The cell of TableNumber, RowNumber and FieldNumber with its field's structure.
struct TableCell {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
    // Points to the description returned by the device's tables and does not own it; ReadTable and
    // WriteTable use it at once and do not keep it.
    const oxdrv::FiscalPrinterTableField* structure;
};

// Checks the numbers and looks up the field's description, which ReadTable and WriteTable need to
// choose between number and text. Table and field are checked before the lookup and the row after
// it.
TableCell tableCell(Impl& impl)
{
    const std::uint8_t table = oxdrv::byteInRange(impl.TableNumber, "TableNumber");
    const std::uint8_t field = oxdrv::byteInRange(impl.FieldNumber, "FieldNumber");
    const oxdrv::FiscalPrinterTableField& structure = impl.device->tables().tableField(table, field);
    return {table, oxdrv::wordInRange(impl.RowNumber, "RowNumber"), field, &structure};
}

} // namespace

void Impl::ReadTable()
{
    const TableCell c = tableCell(*this);
    oxdrv::Tables& tables = device->tables();
    constexpr auto admin = oxdrv::DeviceContext::ExecModeAdmin;
    if (c.structure->isNumber()) {
        const auto value = tables.getTableFieldValue<unsigned long long>(c.table, c.row, c.field, admin);
        // Only the low 32 bits fit the property, so 4294967295 is shown as -1. ValueOfFieldString
        // keeps its old content for a numeric field, and the reverse holds for a text field.
        ValueOfFieldInteger.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    } else {
        ValueOfFieldString.set(tables.getTableFieldValue<std::string>(c.table, c.row, c.field, admin));
    }
}

// The field's type decides which property is written: ValueOfFieldInteger for numbers,
// ValueOfFieldString for text. The other one is ignored, so filling the wrong one sends whatever
// the right one still holds.
void Impl::WriteTable()
{
    const TableCell c = tableCell(*this);
    oxdrv::Tables& tables = device->tables();
    constexpr auto admin = oxdrv::DeviceContext::ExecModeAdmin;
    if (c.structure->isNumber())
        tables.setTableFieldValue(c.table, c.row, c.field,
                                  static_cast<std::uint64_t>(static_cast<std::uint32_t>(ValueOfFieldInteger.get())), admin);
    else
        tables.setTableFieldValue(c.table, c.row, c.field, oxtools::Encodings::utf8_to_cp1251(ValueOfFieldString.get()),
                                  admin);
}

} // namespace kkt_driver
