// What a protocol 2.x register says about itself, read against a scripted register.
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_register.h"
#include "utils/exception.h"
#include "utils/properties.h"
#include "utils/property.h"

using Rvk10::FiscalPrinter::Settings;
using Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter;
using Rvk10::Utils::Properties;
using P2x::Bytes;
using P2x::hex;

namespace {

// An output list that frees its parameters (a Properties list does not).
struct Outputs : Properties {
    ~Outputs() { reset(); }
};

// Status: operator 05, number 3, 2024-03-15 10:20:30, flags (fiscal, drawer contact, paper,
// storage registered), model 57, mode byte 01, receipt sum 123.45.
const char *STATUS = "44 05 03 24 03 15 10 20 30 4D 00 00 00 00 39 00 00 01 00 00 00 00 00 00 00 01 23 45";
// Information: model 57, version 3.1 build 5678, name "AB".
const char *INFO = "00 00 00 39 00 00 03 01 00 56 78 41 42";

struct Bench {
    explicit Bench(Settings settings = Settings())
    {
        port = new ScriptedPort();
        device = std::make_unique<OrbekFiscalPrinter>(nullptr, settings, port, P2x::fastTimings());
        port->open();
        link = std::make_unique<P2x::Register>(port);
        answers = {
            {hex("3F"), hex(STATUS)},
            {hex("A5"), hex(INFO)},
            {hex("45"), hex("55 01 00")},
            {hex("91 16 00 00"), hex("55 00 00 00 12 34 56")},
            {hex("91 18 00 00"), hex("55 00 48 05 76")},
            {hex("91 13 00 00"), hex("55 00 00 01 00 07 00 00 01 23")},
            {hex("91 12 00 01"), hex("55 00 01 16 03 24 10 20 30")},
            {hex("91 11 00 00"), hex("55 00 15 03 24 10 20 30")},
            {hex("91 15 00 00"), hex("55 00 00 41")},
            {hex("A4 30"), hex("55 00 00")},
        };
        link->answerCommands([this](const Bytes &command) {
            std::lock_guard<std::mutex> guard(mutex);
            ++asked[command];
            const auto found = answers.find(command);
            return found != answers.end() ? found->second : hex("55 00");
        });
    }
    ~Bench() { device.reset(); }
    void on(const char *command, const char *answer)
    {
        std::lock_guard<std::mutex> guard(mutex);
        answers[hex(command)] = hex(answer);
    }
    int timesAsked(const char *command)
    {
        std::lock_guard<std::mutex> guard(mutex);
        return asked[hex(command)];
    }

    std::mutex mutex;
    std::map<Bytes, Bytes> answers;
    std::map<Bytes, int> asked;
    ScriptedPort *port;
    std::unique_ptr<OrbekFiscalPrinter> device;
    std::unique_ptr<P2x::Register> link;
};

TEST(Orbek25Status, StatusOutputs)
{
    Bench bench;
    Outputs out;
    bench.device->getStatus(out);
    EXPECT_EQ(5u, out.get(LIBRVK_PARAM_OPERATOR_ID)->asInteger());
    EXPECT_EQ(3u, out.get(LIBRVK_PARAM_LOGICAL_NUMBER)->asInteger());
    EXPECT_NE(0, out.get(LIBRVK_PARAM_DATE_TIME)->asTime_t());
    EXPECT_TRUE(out.get(LIBRVK_PARAM_FISCAL)->asBool());
    EXPECT_FALSE(out.get(LIBRVK_PARAM_CASHDRAWER_OPENED)->asBool()) << "contact set: closed";
    EXPECT_TRUE(out.get(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT)->asBool());
    EXPECT_FALSE(out.get(LIBRVK_PARAM_COVER_OPENED)->asBool());
    EXPECT_TRUE(out.get(LIBRVK_PARAM_FN_FISCAL)->asBool());
    EXPECT_EQ(57u, out.get(LIBRVK_PARAM_MODEL)->asInteger());
    EXPECT_DOUBLE_EQ(123.45, out.get(LIBRVK_PARAM_RECEIPT_SUM)->asDouble());
    EXPECT_EQ(L"3.1.5678", out.get(LIBRVK_PARAM_UNIT_VERSION)->asString());
    EXPECT_EQ(L"AB", out.get(LIBRVK_PARAM_MODEL_NAME)->asString());
    EXPECT_EQ(1u, out.get(LIBRVK_PARAM_MODE)->asInteger());
    EXPECT_FALSE(out.get(LIBRVK_PARAM_BLOCKED)->asBool());
    EXPECT_EQ(L"0000123456", out.get(LIBRVK_PARAM_SERIAL_NUMBER)->asString());
    EXPECT_EQ(48u, out.get(LIBRVK_PARAM_RECEIPT_LINE_LENGTH)->asInteger());
    EXPECT_EQ(576u, out.get(LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX)->asInteger());
    EXPECT_EQ(1u, out.get(LIBRVK_PARAM_RECEIPT_TYPE)->asInteger());
    EXPECT_EQ(7u, out.get(LIBRVK_PARAM_RECEIPT_NUMBER)->asInteger());
    EXPECT_EQ(123u, out.get(LIBRVK_PARAM_DOCUMENT_NUMBER)->asInteger());
    EXPECT_EQ(static_cast<std::uint32_t>(LIBRVK_SS_OPENED), out.get(LIBRVK_PARAM_SHIFT_STATE)->asInteger());
    EXPECT_EQ(42u, out.get(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger());
    EXPECT_TRUE(out.get(LIBRVK_PARAM_FN_PRESENT)->asBool());
    EXPECT_FALSE(out.get(LIBRVK_PARAM_INVALID_FN)->asBool());
}

TEST(Orbek25Status, ZeroClockDrawerInversionAndBlockedRegister)
{
    Settings settings;
    settings.InvertCashDrawerStatus = true;
    Bench bench(settings);
    bench.on("3F", "44 05 03 00 00 00 00 00 00 04 00 00 00 00 39 00 00 57 00 00 00 00 00 00 00 00 00 00");
    bench.on("45", "55 57 00");
    bench.on("A4 30", "55 76");  // busy while blocked: the clock failed (179)
    Outputs out;
    bench.device->getStatus(out);
    EXPECT_EQ(0, out.get(LIBRVK_PARAM_DATE_TIME)->asTime_t());
    EXPECT_TRUE(out.get(LIBRVK_PARAM_CASHDRAWER_OPENED)->asBool());
    EXPECT_TRUE(out.get(LIBRVK_PARAM_BLOCKED)->asBool());
    EXPECT_EQ(static_cast<std::uint32_t>(LIBRVK_SS_EXPIRED), out.get(LIBRVK_PARAM_SHIFT_STATE)->asInteger());
    EXPECT_EQ(0u, out.get(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger());
    EXPECT_EQ(0, bench.timesAsked("91 12 00 01"));
    EXPECT_EQ(0, bench.timesAsked("91 15 00 00"));
    EXPECT_FALSE(out.get(LIBRVK_PARAM_FN_PRESENT)->asBool());
    EXPECT_EQ(L"0000123456", out.get(LIBRVK_PARAM_SERIAL_NUMBER)->asString()) << "the other outputs are still there";
}

struct ShiftCase {
    const char *name;
    const char *shift;
    int state;
    unsigned number;
};

TEST(Orbek25Status, ShiftStateAgainstTheRegistersClock)
{
    const ShiftCase cases[] = {
        {"closed", "55 00 00 00 00 00 00 00 00", LIBRVK_SS_CLOSED, 41},
        {"open, expiring tomorrow", "55 00 01 16 03 24 10 20 30", LIBRVK_SS_OPENED, 42},
        {"open, expired before the clock", "55 00 01 14 03 24 10 20 30", LIBRVK_SS_EXPIRED, 42},
        {"reported expired", "55 00 02 14 03 24 10 20 30", LIBRVK_SS_EXPIRED, 42},
    };
    for (const ShiftCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.on("91 12 00 01", c.shift);
        Outputs out;
        EXPECT_EQ(c.state, bench.device->getShiftState(out, true, true));
        EXPECT_EQ(c.number, out.get(LIBRVK_PARAM_SHIFT_NUMBER)->asInteger());
    }
}

TEST(Orbek25Status, ReceiptStateWithSums)
{
    const struct {
        const char *state;
        unsigned type;
        bool sums;
    } cases[] = {{"55 00 00 01 00 07 00 00 01 23", 1, true}, {"55 00 00 03 00 07 00 00 01 23", 0, false},
                 {"55 00 00 06 00 07 00 00 01 23", 0, false}, {"55 00 00 0A 00 07 00 00 01 23", 10, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        Bench bench;
        bench.on("91 13 00 00", c.state);
        bench.on("91 14 00 00", "55 00 00 00 00 10 00 00 00 00 20 00 00 00 00 00 50");
        Outputs out;
        EXPECT_EQ(static_cast<int>(c.type), bench.device->getReceiptState(out, true));
        EXPECT_EQ(c.sums, out.get(LIBRVK_PARAM_CHANGE) != nullptr);
        if (c.sums) {
            EXPECT_DOUBLE_EQ(10.0, out.get(LIBRVK_PARAM_RECEIPT_SUM)->asDouble());
            EXPECT_DOUBLE_EQ(20.0, out.get(LIBRVK_PARAM_REMAINDER)->asDouble());
            EXPECT_DOUBLE_EQ(0.5, out.get(LIBRVK_PARAM_CHANGE)->asDouble());
        }
    }
}

TEST(Orbek25Status, SmallReads)
{
    Bench bench;
    bench.on("90 05", "55 00 30 01 2C");
    bench.on("91 0A 00 00", "55 00 00 00 00 01 23 45 67");
    bench.on("9D 01", "55 00 03 01 00 56 78");
    int width = 0, height = 0;
    bench.device->getPictureInfo(5, &width, &height);
    EXPECT_EQ(384, width);
    EXPECT_EQ(300, height);
    EXPECT_DOUBLE_EQ(12345.67, bench.device->getCashSum().toDouble());
    EXPECT_EQ(L"3.1.5678", bench.device->getUnitVersion(1));
    EXPECT_EQ(L"5678", bench.device->getUnitVersionSimple(1));
    EXPECT_EQ(576, bench.device->getReceiptPixLineLength());
    EXPECT_EQ(576, bench.device->getReceiptPixLineLength());
    EXPECT_EQ(1, bench.timesAsked("91 18 00 00")) << "cached once both lengths are known";
    bench.device->updateModelMeta();
    EXPECT_EQ(57, bench.device->model());
    bench.on("A5", "00 00 00 07 00 00 03 01 00 56 78");
    bench.device->updateModelMeta();
    EXPECT_EQ(0, bench.device->model());
    bench.on("91 18 00 00", "55 00");
    EXPECT_EQ(LIBRVK_ERROR_INTERNAL, [&] {
        try {
            Outputs out;
            bench.device->getReceiptLineLength(out);
        } catch (const Rvk10::Utils::Exception &e) {
            return e.code();
        }
        return 0;
    }());
}

}
