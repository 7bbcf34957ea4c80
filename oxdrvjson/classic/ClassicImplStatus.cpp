// The register's long status, model, money registers and model parameters
// spread over properties; the print-flag byte; waiting until printing ends.
#include "classic/ClassicImpl.h"

#include "classic/DeviceTime.h"
#include "classic/TypeInRange.h"
#include "messages/Localizer.h"
#include "printerprotocol/StatusCommands.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

namespace kkt_driver {

using Impl = classic_interface::Impl;

namespace {

// All 48 bits set stand for a number that has not been entered; GetECRStatus then shows a text in
// place of digits.
constexpr std::uint64_t kInnNotEntered = 0xFFFFFFFFFFFFull;
constexpr int kModelParamLast = 83;

// The time parts are left unset, not zero, so localDeviceTime can tell a bare date from midnight.
oxdrv::DeviceTimeFields dateOnly(const oxdrv::DeviceDate& d)
{
    return {d.year, d.month, d.day, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

// Packs the print options into the byte sent with lines, feeds and graphics. Receipt ribbon plus
// CarryStrings gives 0x02 | 0x40 = 0x42. The bits 0x10 and 0x20 are not used here.
std::uint8_t Impl::printingFlags() const
{
    std::uint8_t flags = 0;
    flags |= UseJournalRibbon.get() ? 0x01 : 0;
    flags |= UseReceiptRibbon.get() ? 0x02 : 0;
    flags |= UseSlipDocument.get() ? 0x04 : 0;
    flags |= UseSlipCheck.get() ? 0x08 : 0;
    flags |= CarryStrings.get() ? 0x40 : 0;
    flags |= DelayedPrint.get() ? 0x80 : 0;
    return flags;
}

// Spreads the 16 flag bits over properties, bit 0 being the lowest. A value of 0x0802 sets
// ReceiptRibbonIsPresent and IsDrawerOpen.
void Impl::fillPrinterFlagsProperties(std::uint16_t flags)
{
    const auto bit = [flags](int n) { return ((flags >> n) & 1) != 0; };
    JournalRibbonIsPresent.set(bit(0));
    ReceiptRibbonIsPresent.set(bit(1));
    SlipDocumentIsMoving.set(bit(2));
    SlipDocumentIsPresent.set(bit(3));
    PointPosition.set(bit(4));
    EKLZIsPresent.set(bit(5));
    JournalRibbonOpticalSensor.set(bit(6));
    ReceiptRibbonOpticalSensor.set(bit(7));
    JournalRibbonLever.set(bit(8));
    ReceiptRibbonLever.set(bit(9));
    LidPositionSensor.set(bit(10));
    IsDrawerOpen.set(bit(11));
    // Bits 12 and 13 each feed two properties, so flags of 0x1000 turn on both
    // IsPrinterRightSensorFailure and PresenterIn. The bits alone do not tell which reading
    // applies.
    IsPrinterRightSensorFailure.set(bit(12));
    PresenterIn.set(bit(12));
    IsPrinterLeftSensorFailure.set(bit(13));
    PresenterOut.set(bit(13));
    IsEKLZOverflow.set(bit(14));
    QuantityPointPosition.set(bit(15));
}

// One long status request fills all these properties. They are a snapshot that changes only with
// the next call, apart from those that other queries write too, such as Date, SerialNumber and
// SessionNumber.
void Impl::GetECRStatus()
{
    const auto a = run<oxdrv::ReadLongStatusCommand>();
    const auto lang = oxdrv::Localizer::currentLang();
    OperatorNumber.set(a.operatorNumber);
    ECRSoftVersion.set(oxtools::Encodings::cp1251_to_utf8(oxtools::as_codepage<oxtools::_cp1251_char_traits>(a.ecrSoftVersion)));
    ECRBuild.set(a.ecrBuild);
    ECRSoftDate.set(oxdrv::localDeviceTime(dateOnly(a.ecrSoftDate)));
    LogicalNumber.set(a.logicalNumber);
    OpenDocumentNumber.set(a.openDocumentNumber);
    ECRFlags.set(a.ecrFlags);
    fillPrinterFlagsProperties(a.ecrFlags);
    // The mode byte holds two numbers: 0x28 gives ECRMode 8 and a status of 2. The description is
    // looked up with the whole byte because the status can be part of the name.
    ECRMode.set(a.ecrMode & 0x0F);
    ECRModeDescription.set(oxdrv::Localizer::deviceModeName(a.ecrMode, lang));
    ECRMode8Status.set(a.ecrMode >> 4);
    // Same value as ECRMode8Status; both properties have to be kept equal.
    ECRModeStatus.set(a.ecrMode >> 4);
    ECRAdvancedMode.set(a.ecrAdvancedMode);
    ECRAdvancedModeDescription.set(oxdrv::Localizer::deviceSubModeName(a.ecrAdvancedMode, lang));
    PortNumber.set(a.portNumber);
    FMSoftVersion.set(oxtools::Encodings::cp1251_to_utf8(oxtools::as_codepage<oxtools::_cp1251_char_traits>(a.fmSoftVersion)));
    FMBuild.set(a.fmBuild);
    FMSoftDate.set(oxdrv::localDeviceTime(dateOnly(a.fmSoftDate)));
    const std::int64_t now =
        oxdrv::localDeviceTime({a.date.year, a.date.month, a.date.day, a.time.hours, a.time.minutes, a.time.seconds});
    Time.set(now);
    Date.set(now);
    TimeStr.set(fmt::format("{:02d}:{:02d}:{:02d}", a.time.hours, a.time.minutes, a.time.seconds));
    FMFlags.set(a.fmFlags);
    const auto bit = [&a](int n) { return ((a.fmFlags >> n) & 1) != 0; };
    // Bit 2 has no property of its own and can be read only from FMFlags.
    FM1IsPresent.set(bit(0));
    FM2IsPresent.set(bit(1));
    FMOverflow.set(bit(3));
    IsBatteryLow.set(bit(4));
    IsLastFMRecordCorrupted.set(bit(5));
    IsFMSessionOpen.set(bit(6));
    IsFM24HoursOver.set(bit(7));
    SerialNumber.set(std::to_string(a.serialNumber));
    SessionNumber.set(a.sessionNumber);
    FreeRecordInFM.set(a.freeRecordInFm);
    RegistrationNumber.set(a.registrationNumber);
    FreeRegistration.set(a.freeRegistration);
    INN.set(a.inn == kInnNotEntered ? std::string("не введен") : std::to_string(a.inn));
}

void Impl::GetDeviceMetrics()
{
    const auto a = send(oxdrv::GetDeviceModelCommand());
    UMajorProtocolVersion.set(a.majorProtocolVersion);
    UMinorProtocolVersion.set(a.minorProtocolVersion);
    UMajorType.set(a.majorType);
    UMinorType.set(a.minorType);
    UModel.set(a.model);
    UCodePage.set(a.codePage);
    UDescription.set(oxtools::Encodings::cp1251_to_utf8(a.description));
    // True from protocol version 1.2 on: 1.1 gives false, 1.2 and 2.0 give true.
    CapGetShortECRStatus.set(a.majorProtocolVersion >= 2 || (a.majorProtocolVersion == 1 && a.minorProtocolVersion > 1));
}

void Impl::GetCashReg()
{
    const std::uint8_t number = oxdrv::byteInRange(RegisterNumber, "RegisterNumber");
    // The register number is limited to one byte by the check above and widened only because the
    // command takes 16 bits.
    const auto a = run<oxdrv::CashRegisterRequestCommand>(std::uint16_t{number});
    OperatorNumber.set(a.operatorNumber);
    ContentsOfCashRegister.set(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.value)));
    NameCashReg.set(oxdrv::Localizer::cashRegisterName(RegisterNumber.get(), oxdrv::Localizer::currentLang()));
}

// Gives one model parameter as a number: 0 to 63 are single bits of the property flags, 64 to 83
// are separate fields. Nothing is asked of the register by a command here; the values come from
// the device properties.
void Impl::ReadModelParamValue()
{
    const int n = ModelParamNumber.get();
    if (n < 0 || n > kModelParamLast)
        invalidArg("ModelParamNumber");
    const oxdrv::DeviceProperties& p = device->properties();
    int value = 0;
    switch (n) {
    // The cast to a signed byte makes 255 read as -1. The same is done for the other parameters up
    // to 70.
    case 64: value = static_cast<std::int8_t>(p.font1Width); break;
    case 65: value = static_cast<std::int8_t>(p.font2Width); break;
    case 66: value = static_cast<std::int8_t>(p.firstDrawLine); break;
    case 67: value = static_cast<std::int8_t>(p.innDigitCount); break;
    case 68: value = static_cast<std::int8_t>(p.rnmDigitCount); break;
    case 69: value = static_cast<std::int8_t>(p.longRnmDigitCount); break;
    case 70: value = static_cast<std::int8_t>(p.longSerialDigitCount); break;
    case 71: value = static_cast<int>(p.defaultTaxPassword); break;
    case 72: value = static_cast<int>(p.defaultAdminPassword); break;
    case 73: value = p.bluetoothTableNumber; break;
    case 74: value = p.taxFieldNumber; break;
    case 75: value = p.maxCmdLength; break;
    case 76: value = p.maxDrawLineWidth; break;
    case 77: value = p.maxDrawLineWidth512; break;
    case 78: value = p.maxDrawLineCount512; break;
    case 79: value = p.FsTableNmb; break;
    case 80: value = p.OfdTableNmb; break;
    case 81: value = p.embeddedTableNmb == 0 ? 24 : p.embeddedTableNmb; break;
    case 82: value = p.FFDVersionTableNumber; break;
    case 83: value = p.FFDVersionFieldNumber; break;
    // Only 0 to 63 get here, as the check above and the cases take the rest, so the mask leaves
    // the number unchanged and keeps the shift within 64 bits. With bit 5 set in the flags,
    // parameter 5 gives 1.
    default: value = static_cast<int>((p.flags >> (static_cast<unsigned>(n) & 63u)) & 1u); break;
    }
    ModelParamValue.set(value);
}

// Polls the short status until the register is free, sending the continue command itself when
// needed. It returns normally when printing is over and throws on a register error, on submodes 1
// and 2, or when WaitForPrintingTimeout runs out.
void Impl::WaitForPrinting()
{
    using Clock = std::chrono::steady_clock;
    const std::int64_t connectionTimeout = ConnectionTimeout.get();
    const std::int64_t delay = WaitForPrintingDelay.get();
    const std::int64_t overall = WaitForPrintingTimeout.get();
    // The steady clock is not affected by changes of the system time, which could otherwise cut
    // the wait short or stretch it.
    const auto start = Clock::now();
    const auto elapsed = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    const auto pause = [delay] {
        if (delay >= 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    };
    // Only models without long lines that are not of kind 1 are also asked whether they are
    // printing; for the others submode 0 is enough.
    const bool askPrinter = !device->properties().usesLongLinesOrKind1();
    // Full report, journal report printing, waiting for a slip: still busy.
    const auto stillBusy = [](std::uint8_t mode) { return mode == 11 || mode == 12 || mode == 14; };

    for (bool first = true;; first = false) {
        // The limit is not tested on the first pass, so the status is read at least once even with
        // a timeout of 0.
        if (!first && elapsed() >= overall)
            break;
        // Uses executeCommand because a negative code must be examined, and perhaps tolerated,
        // before checkResult turns it into an error.
        const auto status = link().executeCommand<oxdrv::ReadShortStatusCommand>();
        if (status.resultCode < 0) {
            // A lost connection is tolerated until ConnectionTimeout has passed since the wait
            // began, not since the first failed answer. With 5000 ms, a failure after 2 seconds is
            // retried and one after 6 seconds is reported.
            if (elapsed() > connectionTimeout)
                checkResult(status);
            pause();
            continue;
        }
        // A positive code is an answer from the register itself, so it is reported at once and not
        // retried.
        if (status.resultCode > 0)
            checkResult(status);
        switch (status.ecrAdvancedMode) {
        case 0:
            if (!askPrinter || !device->isPrintingNow())
                return;
            pause();
            break;
        case 1:
        case 2:
            throw oxdrv::BadCommandResultException(-34);
        case 3:
            OperatorNumber.set(run<oxdrv::ContinuePrintCommand>().operatorNumber);
            break;
        case 4:
        case 5:
            pause();
            // Goes straight to the next status request. A break would reach the mode test below,
            // which could end the wait while the register is still in this submode.
            continue;
        default:
            break;
        }
        if (!stillBusy(status.ecrMode))
            return;
        pause();
    }
    // Reached only through the timeout test at the top of the loop; the normal end is a return
    // inside it.
    logger->warn("WaitForPrinting returned because of logical timeout, try to increase WaitForPrintingTimeout property");
    throw oxdrv::BadCommandResultException(oxdrv::errc::OperationTimeout);
}

} // namespace kkt_driver
