// Receipts and cash: opening (plain, after the 20 % VAT switch, corrections),
// items, subtotal, closing with payments and taxes, cancelling, cash in and
// out, and the registration results of the fiscal storage.
#include "classic/ClassicImpl.h"

#include "classic/DeviceTime.h"
#include "classic/TypeInRange.h"
#include "printerprotocol/Decimal.h"
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/ReceiptCommands.h"

#include <array>
#include <string>

namespace kkt_driver {

using Impl = classic_interface::Impl;

namespace {

constexpr std::uint8_t kVatSettingsTable = 17;
constexpr std::uint8_t kVat20Field = 69;
// Combined by OR with CheckType to open a correction: type 2 is sent as 0x82.
constexpr std::uint8_t kCorrectionFlag = 0x80;
// The tax byte of an item for Tax1 = 0 to 10.
constexpr std::array<std::uint8_t, 11> kTaxBytes = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x81, 0x82, 0x84, 0x88};
// "[М] " in UTF-8: put in front of the name of a marked item.
const std::string kMarkedPrefix = "\x5B\xD0\x9C\x5D\x20";

// Reads a money property with a range check. The property's own name goes into the check, so
// callers that loop over Summ1 to Summ16 need not pass one.
std::uint64_t sum(const oxdrv::Property<std::int64_t>& p)
{
    return oxdrv::sumInRange(p, std::string(p.name()).c_str());
}

// Turns a quantity into whole millionths, the unit the item command takes: 1.5 becomes 1500000. A
// value that Decimal cannot express gives 0.
std::uint64_t quantityMillionths(double value)
{
    const auto scaled = oxdrv::Decimal::millionths(value);
    return scaled ? static_cast<std::uint64_t>(*scaled) : 0;
}

} // namespace

namespace {

// The receipt opening shared by the plain and the VAT-switch variants: an
// answer 55 (not supported) ends it quietly.
void openReceipt(Impl& impl)
{
    impl.link();
    const std::uint8_t type = oxdrv::byteInRange(impl.CheckType, "CheckType");
    // Goes through executeCommand so that the result code can be examined before checkResult.
    // OperatorNumber keeps its old value when the register answers that the command is not
    // supported.
    const auto a = impl.link().executeCommand<oxdrv::OpenCheckCommand>(type);
    if (a.resultCode == oxdrv::errc::DeviceNotSupported)
        return;
    impl.checkResult(a);
    impl.OperatorNumber.set(a.operatorNumber);
}

// Writes 1 into table 17, row 1, field 69: the register's 20 % VAT set.
void vatSwitch(Impl& impl)
{
    // WriteTable takes its target from properties, so TableNumber, RowNumber, FieldNumber and
    // ValueOfFieldInteger are overwritten for the caller and stay changed afterwards.
    impl.TableNumber.set(kVatSettingsTable);
    impl.RowNumber.set(1);
    impl.FieldNumber.set(kVat20Field);
    impl.ValueOfFieldInteger.set(1);
    impl.WriteTable();
}

} // namespace

void Impl::OpenCheck()
{
    autoOpenSession();
    openReceipt(*this);
}

// The table is written after the session step and before the receipt opens. If the write throws,
// no receipt has been opened.
void Impl::OpenCheckNDS20()
{
    autoOpenSession();
    vatSwitch(*this);
    openReceipt(*this);
}

// Sends the same command as a plain opening with the correction flag in the type byte. It does not
// use openReceipt, so there is no quiet way out here for an unsupported command.
void Impl::FNOpenCheckCorrection()
{
    autoOpenSession();
    const std::uint8_t type = oxdrv::byteInRange(CheckType, "CheckType");
    OperatorNumber.set(run<oxdrv::OpenCheckCommand>(static_cast<std::uint8_t>(type | kCorrectionFlag)).operatorNumber);
}

void Impl::FNOpenCheckCorrectionNDS20()
{
    autoOpenSession();
    vatSwitch(*this);
    const std::uint8_t type = oxdrv::byteInRange(CheckType, "CheckType");
    OperatorNumber.set(run<oxdrv::OpenCheckCommand>(static_cast<std::uint8_t>(type | kCorrectionFlag)).operatorNumber);
}

// Registers one item from the properties: translate the tax, open a session if asked, send the
// measure tags, send the item. The place of the tag step depends on the model. An error at any
// step leaves the later ones undone.
void Impl::FNOperation()
{
    // The holder is created before Tax1 is overwritten, because the next lines replace the
    // caller's tax number with the byte for the register.
    TypeHolder<oxdrv::Property<std::int32_t>> taxRestore(Tax1);
    const int tax = Tax1.get();
    // Tax1 is used as an index: 4 gives 0x08 and 7 gives 0x81. Numbers outside 0 to 10 are sent as
    // 0 and not refused; the test also protects the array access.
    Tax1.set(tax < 0 || tax > 10 ? 0 : kTaxBytes[static_cast<std::size_t>(tax)]);

    const bool longLines = (device->properties().flags & oxdrv::DeviceProperties::kFlagLongLines) != 0;
    // The name prefix needs all three: the compatibility option, a model with long lines, and an
    // item flagged as marked.
    const bool marked = EnableDivurizeMarkCompatibility.get() && longLines && markedItem;
    // A divisional item is registered with quantity 1, since its real share is given by Numerator
    // and Denominator in the tags. Quantity is not read in that case.
    const double quantity = DivisionalQuantity.get()
        ? oxdrv::to_FloatTypeInRange(1.0, 0, oxdrv::kMaxQuantity, "1")
        : oxdrv::to_FloatTypeInRange(Quantity.get(), 0, oxdrv::kMaxQuantity, "Quantity");

    // Sends the tags that belong to the item. Half of a package with MeasureUnit 0 sends tag 1293
    // with 1 and tag 1294 with 2, and no 2108. TagNumber, TagType and TagValueInt are overwritten
    // on the way.
    const auto measureStep = [this] {
        if (MeasureUnit.get() != 0) {
            TagNumber.set(2108);
            TagType.set(ttByte);
            TagValueInt.set(static_cast<std::uint64_t>(MeasureUnit.get()));
            FNSendTagOperation();
        }
        if (DivisionalQuantity.get()) {
            TagNumber.set(1293);
            TagType.set(ttVLN);
            TagValueInt.set(Numerator.get());
            FNSendTagOperation();
            TagNumber.set(1294);
            TagType.set(ttVLN);
            TagValueInt.set(Denominator.get());
            FNSendTagOperation();
        }
    };

    autoOpenSession();
    // Models with long lines get the tags before the item, the others after it, so measureStep
    // runs exactly once on a successful call.
    if (longLines)
        measureStep();
    link();
    const auto operation = oxdrv::to_TypeInRange<std::uint8_t, std::int32_t, 1, 4>(CheckType.get(), "CheckType");
    const std::uint64_t price = sum(Price);
    // A sum that is not enabled is replaced by kSumByRegister, and the property's own value is
    // neither read nor checked. The tax value below follows the same rule.
    const std::uint64_t summ = Summ1Enabled.get() ? sum(Summ1) : oxdrv::kSumByRegister;
    const std::uint64_t taxValue = TaxValueEnabled.get() ? sum(TaxValue) : oxdrv::kSumByRegister;
    // Tax1 holds the translated byte by now, not the number the caller set.
    const std::uint8_t taxByte = oxdrv::byteInRange(Tax1, "Tax1");
    const std::uint8_t department = oxdrv::byteInRange(Department, "Department");
    const std::uint8_t paymentTypeSign = oxdrv::byteInRange(PaymentTypeSign, "PaymentTypeSign");
    const std::uint8_t paymentItemSign = oxdrv::byteInRange(PaymentItemSign, "PaymentItemSign");
    std::string name = StringForPrinting.get();
    // Compares only the first five bytes, so a name that already carries the prefix does not get
    // it twice. A shorter name simply compares as different.
    if (marked && name.compare(0, kMarkedPrefix.size(), kMarkedPrefix) != 0)
        name = kMarkedPrefix + name;
    const auto a = link().operate(static_cast<oxdrv::FsOperation>(operation), quantityMillionths(quantity), price, summ,
                                  taxValue, taxByte, department, paymentTypeSign, paymentItemSign, name);
    checkResult(a);
    // Cleared only once the register has accepted the item, so a rejected item can be sent again
    // and still counts as marked.
    markedItem = false;
    if (!longLines)
        measureStep();
}

void Impl::CheckSubTotal()
{
    const auto a = run<oxdrv::SubTotalCommand>();
    OperatorNumber.set(a.operatorNumber);
    // The subtotal lands in Summ1, which FNCloseCheckEx reads as the first payment and CashIncome
    // and CashOutcome as their amount. Set Summ1 again before those calls if another sum is meant.
    Summ1.set(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.subTotal)));
}

// All sums are read and checked before the closing command is sent, so a value out of range leaves
// the receipt open. The results are stored only after checkResult has passed.
void Impl::FNCloseCheckEx()
{
    link();
    // The order of the pointers is the order in which the payments are sent; the tax list below
    // works the same way.
    const std::array<const oxdrv::Property<std::int64_t>*, 16> payments = {
        &Summ1, &Summ2, &Summ3, &Summ4, &Summ5, &Summ6, &Summ7, &Summ8,
        &Summ9, &Summ10, &Summ11, &Summ12, &Summ13, &Summ14, &Summ15, &Summ16};
    const std::array<const oxdrv::Property<std::int64_t>*, 10> taxes = {
        &TaxValue1, &TaxValue2, &TaxValue3, &TaxValue4, &TaxValue5, &TaxValue6, &TaxValue7, &TaxValue8, &TaxValue9, &TaxValue10};
    std::array<std::uint64_t, 16> sums{};
    for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] = sum(*payments[i]);
    const std::uint8_t rounding = oxdrv::byteInRange(RoundingSumm, "RoundingSumm");
    std::array<std::uint64_t, 10> taxSums{};
    for (std::size_t i = 0; i < taxSums.size(); ++i)
        taxSums[i] = sum(*taxes[i]);
    const std::uint8_t taxType = oxdrv::byteInRange(TaxType, "TaxType");
    const auto a = link().closeCheck(sums, rounding, taxSums, taxType, StringForPrinting.get(), AddTaxesEnabled.get());
    checkResult(a);
    Change.set(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.change)));
    DocumentNumber.set(a.documentNumber);
    // The sign can need all 32 bits and turns negative in the signed property: 3000000000 reads as
    // -1294967296. FiscalSignAsString keeps the unsigned number.
    FiscalSign.set(static_cast<std::int32_t>(a.fiscalSign));
    FiscalSignAsString.set(std::to_string(a.fiscalSign));
    markedItem = false;
    codeCheckAnswers.clear();
}

void Impl::CancelCheck()
{
    OperatorNumber.set(run<oxdrv::CancelCheckCommand>().operatorNumber);
    // Reached only after a successful cancel, so that the mark of a dropped item does not pass to
    // the first item of the next receipt.
    markedItem = false;
}

void Impl::CashIncome()
{
    link();
    const auto a = run<oxdrv::CashInCommand>(sum(Summ1));
    OperatorNumber.set(a.operatorNumber);
    OpenDocumentNumber.set(a.documentNumber);
}

void Impl::CashOutcome()
{
    link();
    const auto a = run<oxdrv::CashOutCommand>(sum(Summ1));
    OperatorNumber.set(a.operatorNumber);
    OpenDocumentNumber.set(a.documentNumber);
}

// Reads the registration data of the fiscal storage. It overwrites TaxType, which FNCloseCheckEx
// sends, as well as DocumentNumber and FiscalSign, which that method fills.
void Impl::FNGetFiscalizationResult()
{
    const auto a = run<oxdrv::FsFiscalResultsCommand>();
    const auto& t = a.dateTime;
    // The answer has no seconds, so 0 is used. Time and Date both receive the same full moment.
    const std::int64_t when = oxdrv::localDeviceTime({t.year, t.month, t.day, t.hour, t.minute, 0});
    Time.set(when);
    Date.set(when);
    const auto utf8 = [](const std::string& bytes) {
        return oxtools::Encodings::cp1251_to_utf8(oxtools::as_codepage<oxtools::_cp1251_char_traits>(bytes));
    };
    INN.set(utf8(a.inn));
    KKTRegistrationNumber.set(utf8(a.rnm));
    TaxType.set(a.taxType);
    WorkMode.set(a.workMode);
    RegistrationReasonCode.set(a.registrationReasonCode);
    DocumentNumber.set(a.documentNumber);
    FiscalSign.set(static_cast<std::int32_t>(a.fiscalSign));
    FiscalSignAsString.set(std::to_string(a.fiscalSign));
    INNOFD.set(utf8(a.ofdInn));
    WorkModeEx.set(a.workModeEx);
    RegistrationReasonCodeEx.set(static_cast<std::int32_t>(a.registrationReasonCodeEx));
}

} // namespace kkt_driver
