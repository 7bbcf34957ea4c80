// The receipt accumulator and the record readers.
#include <gtest/gtest.h>
#include <memory>

#include "fiscal_printer/kkt_parameter.h"
#include "fiscal_printer/receipt/item_barcode.h"
#include "fiscal_printer/receipt/item_position.h"
#include "fiscal_printer/receipt/item_text.h"
#include "fiscal_printer/receipt/receipt.h"
#include "fiscal_printer/report/complex_attribute_report.h"
#include "fiscal_printer/report/download_firmware_report.h"
#include "fiscal_printer/report/fn_sum_counters_report.h"
#include "fiscal_printer/report/run_command_report.h"
#include "fiscal_printer/report/settings_report.h"
#include "fiscal_printer/settings.h"
#include "fiscal_printer/stub_device.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/tlv.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Receipt;
using Rvk10::Utils::Number;

namespace {

// Runs the action and returns the code of the Utils::Exception it throws, or 0 when it returns
// normally, so a test can compare success and failure as plain numbers. An exception of another
// type is not caught here and fails the test by itself.
int failureCode(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Utils::Exception &e) {
        return e.code();
    }
    return 0;
}

// Returns a raw pointer that somebody has to own: the tests pass it straight to addItem, or hold
// it in a unique_ptr where the receipt is expected to refuse it.
ItemPosition *position(const char *sum)
{
    auto *item = new ItemPosition();
    item->setSum(Number::fromString(sum));
    return item;
}

Payment payment(librvk_payment_type type, int sum)
{
    Payment p;
    p.type = type;
    p.sum = Number(sum);
    return p;
}

}

TEST(Receipt, PositionsTotalsAndPayments)
{
    Receipt receipt(LIBRVK_RT_SELL);
    receipt.addItem(position("30"));
    receipt.addItem(position("40"));
    // No setTotal was called, so the total comes from the positions: 30 + 40 = 70.
    EXPECT_EQ(receipt.getTotal(), Number(70));
    receipt.addPayment(payment(LIBRVK_PT_CASH, 70));
    EXPECT_EQ(receipt.getTotal(), Number(70));
    // Once a payment is in, another position is refused with code 12. The refused item stays with
    // the test, so the unique_ptr keeps ownership and addItem gets only late.get().
    std::unique_ptr<ItemPosition> late(position("1"));
    EXPECT_EQ(failureCode([&] { receipt.addItem(late.get()); }), 12);
    // A text item is still accepted after the payment. The count of 3 is two positions plus this
    // text, which also shows that the refused position was not stored.
    receipt.addItem(new ItemText());
    EXPECT_EQ(receipt.getItems().size(), 3u);

    // Each row is paid against a total of 100. Cash 150 is accepted with 50 of change, and the
    // cash 1 after it is refused with 54. Electronic 150 is refused with 52, as it exceeds the
    // total and brings no change. 60 + 40 covers the total exactly, zero cash payments do not
    // block a later one, and 10 + 5 + 20 = 35 leaves 65 to pay.
    const struct {
        std::vector<Payment> payments;
        int refusedCode;
        int change;
        int remainder;
    } cases[] = {
        {{payment(LIBRVK_PT_CASH, 150), payment(LIBRVK_PT_CASH, 1)}, 54, 50, 0},
        {{payment(LIBRVK_PT_ELECTRONICALLY, 150)}, 52, 0, 0},
        {{payment(LIBRVK_PT_CASH, 60), payment(LIBRVK_PT_ELECTRONICALLY, 40)}, 0, 0, 0},
        {{payment(LIBRVK_PT_CASH, 0), payment(LIBRVK_PT_CASH, 0), payment(LIBRVK_PT_CASH, 150)}, 0, 50, 0},
        {{payment(LIBRVK_PT_CASH, 10), payment(LIBRVK_PT_CASH, 5), payment(LIBRVK_PT_ELECTRONICALLY, 20)}, 0, 0, 65},
    };
    for (const auto &c : cases) {
        // A fresh receipt for each row, with the total set directly instead of summed from
        // positions, so payments of one row cannot affect the next.
        Receipt total(LIBRVK_RT_SELL);
        total.setTotal(Number(100));
        int refused = 0;
        for (const Payment &p : c.payments) {
            // Only a nonzero code is kept, so an accepted payment does not erase an earlier
            // refusal.
            const int code = failureCode([&] { total.addPayment(p); });
            if (code)
                refused = code;
        }
        EXPECT_EQ(refused, c.refusedCode);
        EXPECT_EQ(total.getChange(), Number(c.change));
        EXPECT_EQ(total.getRemainder(), Number(c.remainder));
        EXPECT_EQ(total.getTotal(), Number(100));
    }
    Receipt mixed(LIBRVK_RT_SELL);
    mixed.setTotal(Number(100));
    for (const Payment &p : {payment(LIBRVK_PT_CASH, 10), payment(LIBRVK_PT_CASH, 5), payment(LIBRVK_PT_ELECTRONICALLY, 20)})
        mixed.addPayment(p);
    // Only the two cash payments count here, 10 + 5 = 15, while the full sum below adds the
    // electronic 20 and gives 35.
    EXPECT_EQ(mixed.getPaymentsCashSum(), Number(15));
    EXPECT_EQ(mixed.getPaymentsSum(), Number(35));
    // The types are given as raw numbers: 7 to 10 are corrections, these five are not. Values 3
    // and 6 are not checked.
    for (int type : {0, 1, 2, 4, 5})
        EXPECT_FALSE(Receipt(static_cast<librvk_receipt_type>(type)).isCorrection());
    for (int type : {7, 8, 9, 10})
        EXPECT_TRUE(Receipt(static_cast<librvk_receipt_type>(type)).isCorrection());
}

TEST(Receipt, FiscalPropertiesAndItems)
{
    ItemPosition item;
    Utils::Properties first;
    first.push_back(new Utils::IntegerProperty(65536, 1));
    first.push_back(new Utils::IntegerProperty(65537, 2));
    Utils::Properties second;
    second.push_back(new Utils::IntegerProperty(1212, 3));
    item.setFiscalProperties(first);
    // Two properties were set, but the item is expected to hold one.
    EXPECT_EQ(item.getFiscalProperties().size(), 1u);
    // A second call replaces the list instead of adding to it: the size stays 1 and the property
    // left is 1212.
    item.setFiscalProperties(second);
    ASSERT_EQ(item.getFiscalProperties().size(), 1u);
    EXPECT_EQ(item.getFiscalProperties()[0]->id(), 1212);
    first.reset();
    second.reset();

    Receipt receipt(LIBRVK_RT_SELL);
    // Both properties live on the stack and are destroyed before the receipt declared above them,
    // so the receipt must neither delete these pointers nor use them in its destructor.
    Utils::StringProperty a(1008, L"a");
    Utils::StringProperty b(1008, L"b");
    receipt.addFiscalProperty(&a);
    receipt.addFiscalProperty(&b);
    // With two properties of the same id, the lookup returns the one added first.
    EXPECT_EQ(receipt.getFiscalProperty(1008)->asString(), L"a");

    ItemBarcode barcode;
    ItemText text;
    text.setText(L"over");
    barcode.addOverlayText(text);
    // Changing the text after it was added must not reach the barcode, which has to hold its own
    // copy.
    text.setText(L"changed");
    EXPECT_EQ(barcode.overlayText().front().getText(), L"over");
    // Nothing set the type or the alignment, so these two checks pin the defaults of a new
    // barcode.
    EXPECT_EQ(barcode.getBarcodeType(), LIBRVK_BT_UPC_A);
    EXPECT_EQ(barcode.getAlignment(), LIBRVK_ALIGNMENT_CENTER);
}

namespace {

class ImageReport : public FiscalPrinter::DownloadFirmwareReport {
public:
    // The chunk size goes to the base class; the image size is kept for readAll, which supplies a
    // buffer of that many bytes in place of a real firmware image.
    ImageReport(unsigned chunk, std::size_t size) : DownloadFirmwareReport(chunk), m_size(size) {}

protected:
    void readAll() override { data() = Utils::CmdBuf(static_cast<int>(m_size)); }

private:
    std::size_t m_size;
};

class CountersReport : public FiscalPrinter::FnSumCountersReport {
public:
    CountersReport() : FnSumCountersReport(LIBRVK_FNCT_SHIFT) {}

protected:
    void readAll() override
    {
        // The test reads these back through beginReport: 12 as the shift number and 1 as the
        // corrections count.
        header() = {12, 3, 1};
        FiscalPrinter::SumCounterRecord record;
        record.receiptType = LIBRVK_RT_SELL;
        record.receiptsSum = Number::fromString("123.45");
        records().push_back(record);
    }
};

class FailedCommand : public FiscalPrinter::RunCommandReport {
public:
    FailedCommand() : RunCommandReport(1, 2, 3, Utils::Properties()) {}

protected:
    // Reading only records the code 0x30; the exception comes from throwError, which stays silent
    // for code 0.
    void readAll() override { setErrorCode(0x30); }
    void throwError(int code) override
    {
        if (code)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_MODE, code, std::wstring());
    }
};

// A device whose settings table answers one setting and refuses the others.
class SettingsDevice : public FiscalPrinter::StubDevice {
public:
    SettingsDevice() : StubDevice(nullptr, ::Rvk10::FiscalPrinter::Settings()) {}
    const ::Rvk10::FiscalPrinter::KKTParameter *getParameters() const override
    {
        // The table is static because the caller receives a pointer to it, and the row with id -1
        // closes it.
        static const ::Rvk10::FiscalPrinter::KKTParameter table[] = {
            {1, L"Яркость", "int", false}, {2, L"Скрытая", "bool", true}, {3, L"Клише", "cliche", false}, {-1, nullptr, nullptr, false}};
        return table;
    }
    void readDeviceSetting(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &) override
    {
        // Only setting 1 has a value. The test expects the report to pass over the other rows and
        // end with 30, so this refusal must not reach the caller of nextRecord.
        if (input.get(LIBRVK_PARAM_SETTING_ID)->asInteger() != 1)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_TABLE_NUMBER, std::wstring());
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, 7));
    }
};

}

TEST(Reports, RecordsOneAtATime)
{
    Utils::Properties out;
    ImageReport image(256, 600);
    image.beginReport(out);
    std::vector<std::size_t> chunks;
    // Reads until the report says there is no more data: 600 bytes in chunks of 256 give 256, 256
    // and a last one of 88.
    for (;;) {
        if (failureCode([&] { image.nextRecord(out); }) == LIBRVK_ERROR_NO_MORE_DATA)
            break;
        chunks.push_back(out.get(LIBRVK_PARAM_FIRMWARE_CHUNK_DATA)->asArray().size());
    }
    EXPECT_EQ(chunks, (std::vector<std::size_t>{256, 256, 88}));
    // The end is lasting: one more call fails again instead of starting over.
    EXPECT_EQ(failureCode([&] { image.nextRecord(out); }), 30);
    image.endReport();
    // An empty image begins normally and ends at the first nextRecord, without a chunk of zero
    // length.
    ImageReport empty(256, 0);
    empty.beginReport(out);
    EXPECT_EQ(failureCode([&] { empty.nextRecord(out); }), 30);
    // A chunk size of 0 is refused by the constructor, before any reading.
    EXPECT_EQ(failureCode([] { ImageReport(0, 10); }), LIBRVK_ERROR_INVALID_PARAM);

    // Three TLV records and a stray byte: a time, a number, a tag with no value, and 0x01, which
    // is too short to be a record. The bytes 0x10 0x27 are 0x2710 = 10000 in little-endian order
    // and come out as 100.0, that is, with two decimal places.
    Utils::CmdBuf nested = Utils::TLV(1012, Utils::CmdBuf(4)).encode();
    nested.append(Utils::TLV(1020, Utils::CmdBuf(std::vector<unsigned char>{0x10, 0x27})).encode());
    nested.append(Utils::TLV(7777, Utils::CmdBuf()).encode());
    nested.push_back(0x01);
    FiscalPrinter::ComplexAttributeReport complex(nested);
    complex.beginReport(out);
    complex.nextRecord(out);
    EXPECT_EQ(out.get(LIBRVK_PARAM_TAG_VALUE)->subType(), 1);
    EXPECT_EQ(out.get(LIBRVK_PARAM_TAG_TYPE)->asInteger(), static_cast<unsigned>(LIBRVK_TAG_TYPE_UNIX_TIME));
    complex.nextRecord(out);
    EXPECT_EQ(out.get(LIBRVK_PARAM_TAG_VALUE)->subType(), 3);
    EXPECT_DOUBLE_EQ(out.get(LIBRVK_PARAM_TAG_VALUE)->asDouble(), 100.0);
    complex.nextRecord(out);
    // For tag 7777 the report still gives a record, with an empty name, type 2 and no complex
    // flag, instead of failing.
    EXPECT_EQ(out.get(LIBRVK_PARAM_TAG_NAME)->asString(), L"");
    EXPECT_EQ(out.get(LIBRVK_PARAM_TAG_TYPE)->asInteger(), 2u);
    EXPECT_FALSE(out.get(LIBRVK_PARAM_TAG_IS_COMPLEX)->asBool());
    // Six parameters after three records: each record replaces the previous one in the list
    // instead of adding to it.
    EXPECT_EQ(out.size(), 6u);
    // The stray byte at the end yields neither a fourth record nor an error of its own, just the
    // usual end of data.
    EXPECT_EQ(failureCode([&] { complex.nextRecord(out); }), 30);
    out.reset();

    CountersReport counters;
    counters.beginReport(out);
    EXPECT_EQ(out.get(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger(), 12u);
    EXPECT_EQ(out.get(LIBRVK_PARAM_CORRECTIONS_COUNT)->asInteger(), 1u);
    counters.nextRecord(out);
    EXPECT_DOUBLE_EQ(out.get(LIBRVK_PARAM_RECEIPTS_SUM)->asDouble(), 123.45);
    EXPECT_EQ(out.size(), 16u);
    out.reset();

    FailedCommand command;
    EXPECT_EQ(failureCode([&] { command.beginReport(out); }), LIBRVK_ERROR_INVALID_MODE);
    // beginReport threw, yet the error code is already in the output, so it has to be written
    // before the exception is raised.
    EXPECT_EQ(out.get(LIBRVK_PARAM_ERROR_CODE)->asInteger(), 0x30u);
    out.reset();

    SettingsDevice device;
    FiscalPrinter::SettingsReport settings(&device);
    settings.beginReport(out);
    settings.nextRecord(out);
    EXPECT_EQ(out.get(LIBRVK_PARAM_SETTING_NAME)->asString(), L"Яркость");
    EXPECT_EQ(out.get(LIBRVK_PARAM_SETTING_VALUE)->asInteger(), 7u);
    EXPECT_EQ(out.get(LIBRVK_PARAM_SETTING_TYPE)->asInteger(), 0u);
    EXPECT_EQ(failureCode([&] { settings.nextRecord(out); }), 30);
    settings.endReport();
    out.reset();
}
