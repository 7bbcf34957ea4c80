// Sums and quantities through a whole receipt, as a caller writes them: every
// JSON number form (integer, decimal, exponent, the same as text) reaches the
// register as the exact decimal, and a value beyond what the register takes is
// refused with a clear error before anything of it is registered.
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace oxtest;

namespace {

class ReceiptAmounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator = std::make_unique<Emulator>("tcp", std::vector<std::string>{"--session", "open"});
        ASSERT_NE(configureDriver(*emulator, "v2").find("completed"), std::string::npos);
        emulator->control->send("clear-paper");
    }

    // A sale of one item paid in cash; the answer text.
    std::string sell(const std::string& quantity, const std::string& price, const std::string& cash)
    {
        return runTask(R"({"type":"sell","password":1,"items":[{"type":"position","name":"Мука","price":)" + price +
                       R"(,"quantity":)" + quantity +
                       R"(,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"none"}}],"payments":[{"type":"cash","sum":)" +
                       cash + "}]}");
    }
    // The item line the register printed: "<name> <millionths> x <price> = <sum>".
    std::string itemLine()
    {
        const auto lines = emulator->control->send("paper");
        emulator->control->send("clear-paper");
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.find("Мука ") != std::string::npos; });
        return found == lines.end() ? std::string() : found->substr(found->find("Мука "));
    }
    bool receiptOpen()
    {
        for (const auto& line : emulator->control->send("state"))
            if (line.rfind("receipt=", 0) == 0)
                return line != "receipt=none" && line != "receipt=closed" && line != "receipt=";
        return false;
    }

    std::unique_ptr<Emulator> emulator;
};

TEST_F(ReceiptAmounts, EveryNumberFormIsExact)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* cash;
        const char* printed;
    };
    const Case cases[] = {
        {"100000", "1", "100000", "Мука 100000000000 x 1.00 = 100000.00"},
        {"100000.0", "1", "100000.0", "Мука 100000000000 x 1.00 = 100000.00"},
        {"1e5", "1", "1E5", "Мука 100000000000 x 1.00 = 100000.00"},
        {"1e+05", "1.0e0", "1e+05", "Мука 100000000000 x 1.00 = 100000.00"},
        {R"("1e+05")", R"("1")", R"("100000")", "Мука 100000000000 x 1.00 = 100000.00"},
        {"1", "100000.0", "1e+05", "Мука 1000000 x 100000.00 = 100000.00"},
        {"2.5e-1", "0.29", "0.07", "Мука 250000 x 0.29 = 0.07"},
        {"3", "0.1", "0.3", "Мука 3000000 x 0.10 = 0.30"},
        {"999999.999999", "0.01", "10000", "Мука 999999999999 x 0.01 = 10000.00"},
        {"1.5", R"("12.345")", "20", "Мука 1500000 x 12.35 = 18.53"},
        {"0.001", "1E3", "1", "Мука 1000 x 1000.00 = 1.00"},
    };
    for (const Case& c : cases) {
        const std::string answer = sell(c.quantity, c.price, c.cash);
        EXPECT_NE(answer.find("fiscalParams"), std::string::npos) << c.quantity << " " << c.price << ": " << answer;
        EXPECT_EQ(itemLine(), c.printed) << c.quantity << " " << c.price;
    }
}

TEST_F(ReceiptAmounts, ValuesBeyondTheRegistersRangeAreRefused)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* cash;
        const char* logged;
        const char* answer;
    };
    const Case cases[] = {
        {"1e6", "1", "1", "quantity is out of range", "failed to print positions"},
        {"1000000", "1", "1", "quantity is out of range", "failed to print positions"},
        {R"("1e30")", "1", "1", "quantity is out of range", "failed to print positions"},
        {"1", "1e30", "1", "price is out of range", "failed to print positions"},
        {"1", "11000000000.00", "1", "price is out of range", "failed to print positions"},
        {"1", "1", "1e20", "", "payment sum is out of range"},
    };
    for (const Case& c : cases) {
        LogCapture::clear();
        const std::string answer = sell(c.quantity, c.price, c.cash);
        EXPECT_EQ(answer, std::string(R"({"code":32769,"message":")") + c.answer + R"(","status":"failed"})")
            << c.quantity << " " << c.price << " " << c.cash;
        const std::string printed = itemLine();
        if (*c.logged) {
            EXPECT_TRUE(LogCapture::contains(c.logged)) << c.quantity << " " << c.price;
            EXPECT_EQ(printed, "") << "nothing of the item was registered: " << c.quantity << " " << c.price;
        }
        EXPECT_FALSE(receiptOpen()) << c.quantity << " " << c.price;
    }
    EXPECT_EQ(runTask(R"({"type":"cashIn","password":1,"cashSum":1e13})"),
              R"({"code":32769,"message":"cashSum is out of range","status":"failed"})");
    EXPECT_EQ(runTask(R"({"type":"cashIn","password":1,"cashSum":1e+03})"), R"({"counters":{"cashSum":1000.0}})");
}

} // namespace
