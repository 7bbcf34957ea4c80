// A buyer's personal data and every secret of a JSON task stay out of the driver's log (and of
// the system log, which copies the same lines).
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "librvk10.h"
#include "test_handle.h"
#include "utils/json_log_mask.h"
#include "utils/os_utils.h"

using namespace Rvk10;

TEST(LogMasking, PersonalDataAndSecretsOfAJsonTextAreMasked)
{
    struct Case {
        std::wstring text;
        std::wstring masked;
    };
    const Case cases[] = {
        {LR"({"type":"sell","clientInfo":{"name":"Anna Petrova","emailOrPhone":"+79001234567","vatin":"7701234567"}})",
         LR"({"clientInfo":{"emailOrPhone":"***","name":"***","vatin":"***"},"type":"sell"})"},
        {LR"([{"type":"openShift","operator":{"name":"Cashier"},"AccessPassword":"31415"}])",
         LR"([{"AccessPassword":"***","operator":{"name":"Cashier"},"type":"openShift"}])"},
        {LR"({"items":[{"name":"Tea","buyer":{"address":"Main st 1","birthDate":"01.01.1990"}}],"pin":"1234"})",
         LR"({"items":[{"buyer":{"address":"***","birthDate":"***"},"name":"Tea"}],"pin":"***"})"},
        {LR"({"token":{"a":1},"userPassword":5,"identityDocumentData":"4510 123456"})",
         LR"({"identityDocumentData":"***","token":"***","userPassword":"***"})"},
        {LR"({"type":"sell","items":[]})", LR"({"items":[],"type":"sell"})"},
        {LR"({"clientInfo":{"name":"Anna")", L"<текст с личными данными или паролями не показан>"},
        {L"not json at all", L"not json at all"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Utils::JsonLogMask::masked(c.text), c.masked) << c.text.size();
}

TEST(LogMasking, AJsonTaskAndBuyerParametersReachTheLogMasked)
{
    TestHandle handle;
    handle.setText(LIBRVK_PARAM_JSON_DATA,
                   LR"({"type":"sell","clientInfo":{"name":"Zoya Kuznetsova-Lm","emailOrPhone":"zoya-lm@example.com"},)"
                   LR"("password":"Secret-Lm-271"})");
    handle.setText(1227, L"Zoya Kuznetsova-Lm");
    handle.setText(1008, L"zoya-lm@example.com");
    librvk_process_json(handle);
    std::ifstream in(Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("clientInfo"), std::string::npos) << "the task is logged";
    for (const char *secret : {"Zoya Kuznetsova-Lm", "zoya-lm@example.com", "Secret-Lm-271"})
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
}
