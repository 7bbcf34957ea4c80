// Positions merged on the printed receipt: the buffer folds equal positions into the first of
// them, and the device registers each position at once for the fiscal storage only and the
// merged lines for the paper only, before the first payment.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "scripting/receipt_items.h"
#include "utils/checksums.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;
using Rvk10::Scripting::ReceiptItem;
using Rvk10::Scripting::ReceiptItems;

namespace {

struct Line {
    const wchar_t *name;
    double quantity;
    double sum;
    const wchar_t *code;   // a marking code, or null
};

ReceiptItem *itemOf(const Line &line, const MarkingTable *table)
{
    Parameters in;
    in.text(LIBRVK_PARAM_COMMODITY_NAME, line.name)
        .real(LIBRVK_PARAM_PRICE, 100)
        .real(LIBRVK_PARAM_QUANTITY, line.quantity)
        .real(LIBRVK_PARAM_POSITION_SUM, line.sum)
        .real(LIBRVK_PARAM_TAX_SUM, 5)
        .integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20);
    if (line.code)
        in.text(LIBRVK_PARAM_MARKING_CODE, line.code);
    return new ReceiptItem(in.list, Utils::Properties(), table);
}

std::string shown(const ReceiptItems &items)
{
    std::string text;
    for (unsigned i = 0; i < items.count(); ++i) {
        const Utils::Properties &in = items.get(i)->getIn();
        const std::wstring name = in.get(LIBRVK_PARAM_COMMODITY_NAME)->asString();
        char line[128];
        std::snprintf(line, sizeof line, "%s x%.10g =%.10g tax %.10g%s%s;", std::string(name.begin(), name.end()).c_str(),
                      in.get(LIBRVK_PARAM_QUANTITY)->asDouble(), in.get(LIBRVK_PARAM_POSITION_SUM)->asDouble(),
                      in.get(LIBRVK_PARAM_TAX_SUM)->asDouble(), items.get(i)->isMerge() ? " merged" : "",
                      in.isExists(LIBRVK_PARAM_MARKING_CODE) ? " code" : "");
        text += line;
    }
    return text;
}

void addCode(MarkingTable &table, const std::string &code, int result)
{
    MarkingCode entry;
    entry.code = Utils::CmdBuf(code.data(), code.size());
    table.append(entry);
    table.accept(result);
}

}

TEST(Orbek50Merge, EqualPositionsFoldIntoTheFirst)
{
    MarkingTable table;
    addCode(table, "CODE-A", 15);
    addCode(table, "CODE-B", 15);
    addCode(table, "CODE-C", 1);
    struct Case {
        const char *name;
        std::vector<Line> lines;
        bool all;
        std::string merged;
    };
    const Case cases[] = {
        {"quantities and sums add up, the tax is the register's",
         {{L"Tea", 1, 100, nullptr}, {L"Tea", 2, 200, nullptr}}, true, "Tea x3 =300 tax 0 merged;"},
        {"a fractional quantity stays apart", {{L"Tea", 1.5, 150, nullptr}, {L"Tea", 1.5, 150, nullptr}}, true,
         "Tea x1.5 =150 tax 5;Tea x1.5 =150 tax 5;"},
        {"2.000001 counts as whole", {{L"Tea", 2.000001, 200, nullptr}, {L"Tea", 1, 100, nullptr}}, true,
         "Tea x3.000001 =300 tax 0 merged;"},
        {"three equal ones among others",
         {{L"Tea", 1, 100, nullptr}, {L"Cake", 1, 100, nullptr}, {L"Tea", 1, 100, nullptr}, {L"Pie", 1, 100, nullptr},
          {L"Tea", 1, 100, nullptr}},
         true, "Tea x3 =300 tax 0 merged;Cake x1 =100 tax 5;Pie x1 =100 tax 5;"},
        {"marked only: unmarked positions stay apart", {{L"Tea", 1, 100, nullptr}, {L"Tea", 1, 100, nullptr}}, false,
         "Tea x1 =100 tax 5;Tea x1 =100 tax 5;"},
        {"marked only: codes differ, print forms agree",
         {{L"Milk", 1, 100, L"CODE-A"}, {L"Milk", 1, 100, L"CODE-B"}}, false, "Milk x2 =200 tax 0 merged code;"},
        {"print forms differ: no marking data", {{L"Milk", 1, 100, L"CODE-A"}, {L"Milk", 1, 100, L"CODE-C"}}, true,
         "Milk x2 =200 tax 0 merged;"},
        {"a code the table does not hold prints without it", {{L"Milk", 1, 100, L"CODE-X"}}, true,
         "Milk x1 =100 tax 5;"},
        {"marked sums must agree", {{L"Milk", 1, 100, L"CODE-A"}, {L"Milk", 1, 90, L"CODE-B"}}, true,
         "Milk x1 =100 tax 5 code;Milk x1 =90 tax 5 code;"},
    };
    for (const Case &c : cases) {
        ReceiptItems items;
        for (const Line &line : c.lines)
            items.add(itemOf(line, &table));
        items.merge(c.all);
        EXPECT_EQ(shown(items), c.merged) << c.name;
    }
    EXPECT_EQ(ReceiptItem::calcMarkingPrintForm(15), 1);
    EXPECT_EQ(ReceiptItem::calcMarkingPrintForm(17), 2);
    EXPECT_EQ(ReceiptItem::calcMarkingPrintForm(-1), 3);
    EXPECT_EQ(ReceiptItem::calcMarkingPrintForm(32), 0);
}

// Each position goes to the fiscal storage at once (electronic only); before the first
// payment the merged line is registered for the paper only.
TEST(Orbek50Merge, TheDeviceRegistersPositionsOnceForTheStorageAndMergedForThePaper)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    putRows(link, {
        "fiscal 3031 - 3030 0;7;0;0;",
        "fiscal 4231 * 3030",
        "fiscal 6231 1;0;1; 3030",
        "fiscal 6141 * 3030",
        "fiscal 6241 4; 3030",
        "fiscal 6242 Tea;50;1;50;6;50;4; 3030",
        "fiscal 6241 8; 3030",
        "fiscal 6242 Tea;50;3;150;6;150;4; 3030",
        "fiscal 6244 0;150; 3030",
    });
    Utils::Properties output;
    Parameters open;
    open.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).integer(1055, 1).flag(LIBRVK_PARAM_MERGE_POSITIONS, true);
    EXPECT_EQ(errorOf([&] { device.openReceipt(open.list, output, Utils::Properties()); }), 0);
    for (int i = 0; i < 3; ++i) {
        Parameters tea;
        tea.text(LIBRVK_PARAM_COMMODITY_NAME, L"Tea").real(LIBRVK_PARAM_PRICE, 50).real(LIBRVK_PARAM_QUANTITY, 1);
        EXPECT_EQ(errorOf([&] { device.registration(tea.list, output, Utils::Properties()); }), 0) << i;
    }
    EXPECT_EQ(device.bufferedPositions(), 3u);
    Parameters cash;
    cash.real(LIBRVK_PARAM_PAYMENT_SUM, 150).integer(LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH);
    EXPECT_EQ(errorOf([&] { device.payment(cash.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(device.bufferedPositions(), 0u);
    output.reset();
}
