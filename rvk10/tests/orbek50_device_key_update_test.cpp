// The key update report at shift opening: when the fiscal storage asks for new marking-code
// keys, or they are 15 days old, the register renews them and a non-fiscal printout (whose
// lines are also given back as text) tells the outcome.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

TEST(Orbek50KeyUpdate, TheReportTellsWhetherTheKeysWereRenewed)
{
    // A case is a set of emulator answers and the exact report text they must lead to. An empty
    // text means that no update was reported.
    struct Case {
        const char *name;
        std::vector<std::string> rows;
        std::wstring report;
    };
    const std::wstring title = L"СОСТОЯНИЕ ОБНОВЛЕНИЯ КЛЮЧЕЙ ПРОВЕРКИ\n";
    const std::wstring failed = L"Обновление ключей проверки не выполнено\n";
    // Dates are day, month, year, then time. With the last update at 010124120000, a clock of
    // 150124110000 is 14 days and 23 hours later and starts nothing, while 160124120000 is exactly
    // 15 days later and does. An error inside a 5553 answer is decimal: 13362 is 0x3432 and 13410
    // is 0x3462, the same codes that the last two cases give directly, so the texts match.
    const Case cases[] = {
        {"no update needed", {"fiscal 34D7 \\x00; 3030 \\x00;"}, L""},
        {"asked by the storage",
         {"fiscal 34D7 \\x00; 3030 \\x01;", "fiscal 5552 - 3030", "fiscal 5553 0; 3030 1;0;",
          "fiscal 3038 - 3030 0;010124120000;"},
         title + L"Ключи проверки успешно обновлены\n"},
        {"14 days and 23 hours old",
         {"fiscal 34D7 \\x00; 3030 \\x03;", "fiscal 4131 - 3030 150124110000;", "fiscal 5552 - 4233"}, L""},
        {"a clock behind the last update", {"fiscal 4131 - 3030 311223110000;"}, L""},
        {"15 days old, the register refuses",
         {"fiscal 4131 - 3030 160124120000;", "fiscal 5552 - 3030", "fiscal 5553 0; 3030 1;13362;"},
         title + failed + L"Ключи проверки не обновлялись\nболее 15 дней (дня)\nПоследнее успешное обновление:\n"
                          L"2024.01.01 12:00:00\nНеверное состояние ФН\n"},
        {"never renewed, then denied by the update",
         {"fiscal 3038 - 3030 0;000000000000;", "fiscal 5553 0; 3030 1;13410;"},
         title + failed + L"Запрещена работа с маркированными товарами\n"},
        {"the storage is in the wrong state", {"fiscal 34D7 \\x00; 3432"},
         title + failed + L"Неверное состояние ФН\n"},
        {"marked goods are denied", {"fiscal 34D7 \\x00; 3462"}, title + L"Запрещена работа с маркированными товарами\n"},
    };
    // One emulator serves all cases, so their order matters. The last-update date printed by the
    // 15-day case is set by the row of the second case, and several cases name just the answers
    // that change.
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    for (const Case &c : cases) {
        for (const std::string &row : c.rows)
            ASSERT_EQ(link.emulator().control("answer " + row), "OK") << c.name << ": " << row;
        std::wstring report;
        // The call succeeds in each case, even when the storage refuses: a failed update is told
        // in the report and does not come back as an error.
        EXPECT_EQ(errorOf([&] { device.doReportUpdateFnmKeys(report); }), 0) << c.name;
        EXPECT_EQ(report, c.report) << c.name;
    }
}

// The register's own update as a driver method: its finishing error is an output, not a failure.
TEST(Orbek50KeyUpdate, TheRegistersUpdateGivesItsErrorAsOutput)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    // These rows answer 5553 with the argument 1, in a call that has the print flag set; the
    // report test answers it with 0. The finishing error 13410 must come out as the
    // marking-work-denied code.
    putRows(link, {"fiscal 5552 - 3030", "fiscal 5553 1; 3030 1;13410;"});
    Parameters input;
    input.flag(LIBRVK_PARAM_PRINT_UPDATE_FNM_KEYS_REPORT, true);
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { device.updateFnmKeys(input.list, output, Utils::Properties()); }), 0);
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(output.getLast(LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE), nullptr);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE)->asInteger(),
              static_cast<unsigned>(LIBRVK_ERROR_MARKING_WORK_DENIED));
    // Clears the error of the first call, which getLast could otherwise still find when the
    // second, clean update is checked for having none.
    output.reset();
    putRows(link, {"fiscal 5553 1; 3030 1;0;"});
    EXPECT_EQ(errorOf([&] { device.updateFnmKeys(input.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE), nullptr);
    output.reset();
}
