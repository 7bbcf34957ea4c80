// The verdicts of the marking-check answer interpreter (no network).
#include "dapi/dapi.h"
#include "support/DapiClient.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gathers what the driver logs. The user pointer given along with the callback has to be the
// address of this object, and has() looks for a piece of text in the kept lines without regard to
// their level.
struct Messages {
    std::vector<std::pair<int, std::string>> lines;
    static void callback(void* user, int level, const char* text, size_t length)
    {
        static_cast<Messages*>(user)->lines.emplace_back(level, std::string(text, length));
    }
    bool has(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.second.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// The context holds the address of messages, so messages is declared first: it exists before
// dapi_fr_init can log and is destroyed only after the destructor has run dapi_fr_deinit, which
// logs too. Keep an Fr in place; a copy would release the same context twice.
struct Fr {
    Messages messages;
    dapi_fr_context* context = dapi_fr_init(nullptr, &Messages::callback, &messages);
    ~Fr() { dapi_fr_deinit(context); }
};

// Asks about one code in one answer. -1000 means the answer was refused when the interpreter was
// made. 999 would mean the reason was never written, so neither can be taken for a verdict of the
// tables below. The call itself must return 0 even when the reason forbids the sale.
long long verdict(Fr& fr, const std::string& answer, const std::string& code, long long price = 0)
{
    auto* interpreter = dapi_crpt_interpreter_ctx_make(fr.context, answer.data(), answer.size());
    if (!interpreter)
        return -1000;
    long long reason = 999;
    EXPECT_EQ(dapi_crpt_interpreter_is_item_is_sellable(interpreter, code.data(), code.size(), price, &reason), 0);
    dapi_crpt_interpreter_ctx_clear(interpreter);
    return reason;
}

// The fields are pasted in as raw JSON: pairs separated by commas, with no braces. The cis is
// fixed, so the code asked about has to be C1.
std::string answerWith(const std::string& codeFields)
{
    return R"({"code":0,"codes":[{"cis":"C1",)" + codeFields + "}]}";
}

// Has no groupIds on purpose: a case adds its own, and kGood alone gives -1.
const std::string kGood = R"("found":true,"utilised":true,"verified":true,"sold":false,"isBlocked":false,"realizable":true)";

// A 29-character tobacco code whose characters 22 to 25 are A, A, B, A: price 80.
const std::string kTobacco = "000000000000000000000AABA0000";

} // namespace

struct VerdictCase {
    const char* name;
    std::string fields;
    long long expected;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, FollowTheRulesInOrder)
{
    Fr fr;
    EXPECT_EQ(verdict(fr, answerWith(GetParam().fields), "C1"), GetParam().expected) << GetParam().name;
}

// A case whose answer stops early shows that the later fields are not needed for its verdict: a
// lone "found":false already gives 1. The blocked case cuts kGood before isBlocked, so the key
// does not appear twice with different values.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdicts,
    ::testing::Values(VerdictCase{"sellable", kGood + R"(,"groupIds":[1])", 0},
                      VerdictCase{"not found, nothing else", R"("found":false)", 1},
                      VerdictCase{"not verified", R"("found":true,"utilised":true,"verified":false)", 2},
                      VerdictCase{"sold wins over blocked", R"("found":true,"utilised":true,"verified":true,"sold":true)", 3},
                      VerdictCase{"blocked", kGood.substr(0, kGood.find(",\"isBlocked\"")) + R"(,"isBlocked":true,"realizable":true,"groupIds":[1])", 4},
                      VerdictCase{"not realizable", R"("found":true,"utilised":true,"verified":true,"sold":false,"realizable":false,"groupIds":[1])", 5},
                      VerdictCase{"expired", kGood + R"(,"groupIds":[8],"expireDate":"2020-01-01T00:00:00.000Z")", 6},
                      VerdictCase{"missing expiry passes", kGood + R"(,"groupIds":[8,3])", 0},
                      VerdictCase{"groupIds missing", kGood, -1},
                      VerdictCase{"found not a boolean", R"("found":"yes","utilised":true)", -1}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must stay
        // unique after the replacement: "not found, nothing else" becomes
        // "not_found__nothing_else".
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(Interpreter, TobaccoPriceAndGrayZone)
{
    Fr fr;
    const std::string tobacco = R"({"code":0,"codes":[{"cis":")" + kTobacco +
                                R"(","found":true,"utilised":true,"verified":true,"sold":false,"realizable":false,"grayZone":true,"groupIds":[3]}]})";
    // Not realizable, yet sold: group 3 with grayZone set passes where the table's group 1 without
    // it gives 5. The price must then match the 80 of the code, so 81 gives 7.
    EXPECT_EQ(verdict(fr, tobacco, kTobacco, 80), 0);
    EXPECT_EQ(verdict(fr, tobacco, kTobacco, 81), 7);
}

TEST(Interpreter, RefusesUnusableAnswers)
{
    Fr fr;
    EXPECT_EQ(dapi_crpt_interpreter_ctx_make(fr.context, "[1]", 3), nullptr);
    EXPECT_TRUE(fr.messages.has("json is not an object"));
    const std::string bad = R"({"code":3,"description":"token expired"})";
    EXPECT_EQ(dapi_crpt_interpreter_ctx_make(fr.context, bad.data(), bad.size()), nullptr);
    EXPECT_TRUE(fr.messages.has("json is not valid: token expired"));
    EXPECT_EQ(dapi_crpt_interpreter_ctx_make(fr.context, "{\"code\":", 8), nullptr);
    // An object with code 0 is enough to make the interpreter; the missing codes show only in the
    // verdict, as -1 and not -1000.
    const std::string noCodes = R"({"code":0})";
    EXPECT_EQ(verdict(fr, noCodes, "C1"), -1);
    EXPECT_TRUE(fr.messages.has("wrong codes key"));
    EXPECT_STREQ(dapi_crpt_interpreter_explain_ban_reason(nullptr, -1), "Нет такого кода");
    EXPECT_STREQ(dapi_crpt_interpreter_explain_ban_reason(nullptr, 8), "Неизвестная причина");
}

TEST(DriverContext, ConfigurationAndItsTraceLine)
{
    Messages messages;
    // 4294967301 is 2^32 + 5, a value that does not fit 32 bits; the context is made all the same.
    auto* context = dapi_fr_init(R"({"fs_table":4294967301,"admin_password":31,"user_password":7})", &Messages::callback, &messages);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(messages.has("dapi_fr_init(config: "));
    // Neither password may appear in the trace. This is checked before the deinit, whose line
    // prints an address that could contain these digits by chance.
    EXPECT_FALSE(messages.has("31"));
    EXPECT_FALSE(messages.has(":7"));
    dapi_fr_deinit(context);
    EXPECT_TRUE(messages.has("dapi_fr_deinit(context: 0x"));
    dapi_fr_deinit(nullptr);
}

TEST(DriverContext, AnswersAreKeptPerContext)
{
    oxtest::DapiClient first, second;
    // Neither is connected: each keeps its own answer to its own request.
    const std::string a = R"({"command":"short_status"})", b = R"({"command":"no_such_command"})";
    // Both commands run before either answer is read, so an answer store shared by the contexts
    // would give the second answer twice. The command returns the size to reserve, the response
    // call the length to keep.
    const std::size_t na = dapi_fr_command(first.context(), a.data(), a.size());
    const std::size_t nb = dapi_fr_command(second.context(), b.data(), b.size());
    std::string ra(na, '\0'), rb(nb, '\0');
    ra.resize(dapi_fr_response(first.context(), ra.data(), ra.size()));
    rb.resize(dapi_fr_response(second.context(), rb.data(), rb.size()));
    EXPECT_NE(ra.find("\"code\":-1"), std::string::npos) << ra;
    EXPECT_NE(rb.find("\"code\":-9"), std::string::npos) << rb;
    EXPECT_NE(rb.find("command"), std::string::npos) << rb;
}
