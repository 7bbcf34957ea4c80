// A document's opening and closing wait long for their answers (45 s). An answer lost on the
// way, of a command the register has done, is asked for again as soon as the register's thread
// status tells that the command is done, not once that whole time has passed: the receipt is
// made once, with its answer, within the command's own answer time.
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/json_utils.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// The receipts the register holds (its "receipts" listing).
Json::Value receiptsOf(EmulatorProcess &emulator)
{
    const std::string answer = emulator.control("receipts");
    Json::Value list;
    if (answer.rfind("OK ", 0) != 0 || !Utils::JsonUtils::parse(answer.substr(3), list) || !list.isArray())
        ADD_FAILURE() << "no receipt listing: " << answer;
    return list;
}

}

TEST(Orbek50LostAnswer, ADocumentCommandWhoseAnswerIsLostIsAnsweredOnceTheRegisterHasDoneIt)
{
    struct Case {
        const char *what;
        const char *fault;
    };
    const Case cases[] = {
        {"the opening's answer lost", "drop-answer-to fiscal 6231"},
        {"the closing's answer lost", "drop-answer-to fiscal 6232"},
    };
    // No grace beyond a command's own answer time: a wait that ran out that time would end
    // the exchange without the answer.
    Orbek50Timings timings = testTimings();
    timings.exchangeGraceMs = 0;
    timings.longAnswerPollMs = 300;
    EmulatorDevice link(EmulatorDevice::Tcp, {}, timings);
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties output;
    bool shift = true;
    bool receipt = true;
    device.getStateForAssistant(shift, receipt);
    if (!shift) {
        Parameters open;
        ASSERT_EQ(errorOf([&] { device.openShift(open.list, output, Utils::Properties()); }), 0);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Json::ArrayIndex before = receiptsOf(link.emulator()).size();
        ASSERT_EQ(link.emulator().control(c.fault), "OK");
        Parameters sale;
        sale.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL);
        ASSERT_EQ(errorOf([&] { device.openReceipt(sale.list, output, Utils::Properties()); }), 0);
        Parameters tea;
        tea.text(LIBRVK_PARAM_COMMODITY_NAME, L"Tea")
            .real(LIBRVK_PARAM_PRICE, 100)
            .real(LIBRVK_PARAM_QUANTITY, 1)
            .integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
        ASSERT_EQ(errorOf([&] { device.registration(tea.list, output, Utils::Properties()); }), 0);
        Parameters cash;
        cash.real(LIBRVK_PARAM_PAYMENT_SUM, 100).integer(LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
        ASSERT_EQ(errorOf([&] { device.payment(cash.list, output, Utils::Properties()); }), 0);
        Parameters close;
        EXPECT_EQ(errorOf([&] { device.closeReceipt(close.list, output, Utils::Properties()); }), 0);
        const Json::Value receipts = receiptsOf(link.emulator());
        ASSERT_EQ(receipts.size(), before + 1);
        EXPECT_EQ(receipts[receipts.size() - 1]["stage"].asString(), "done");
        ASSERT_EQ(link.emulator().control("clear"), "OK");
    }
    output.reset();
}
