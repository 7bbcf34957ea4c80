// A buyer's personal data and every secret of a JSON task stay out of the driver's log (and of
// the system log, which copies the same lines).
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "librvk10.h"
#include "test_handle.h"
#include "utils/encodings.h"
#include "utils/json_log_mask.h"
#include "utils/os_utils.h"
#include "utils/secret_settings.h"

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
    // A secret setting's value: in a {"key", "value"} object, and in parameter entries that
    // name the setting; another setting's value stays.
    long long secret = 0;
    while (secret < 100000 && !Utils::SecretSettings::isSecret(secret))
        ++secret;
    ASSERT_TRUE(Utils::SecretSettings::isSecret(secret));
    const std::wstring number = std::to_wstring(secret);
    const std::wstring id = std::to_wstring(LIBRVK_PARAM_SETTING_ID);
    const std::wstring value = std::to_wstring(LIBRVK_PARAM_SETTING_VALUE);
    const Case settings[] = {
        {L"{\"key\":" + number + L",\"value\":\"s3cret\"}", L"{\"key\":" + number + L",\"value\":\"***\"}"},
        {L"{\"key\":" + std::to_wstring(secret + 100000) + L",\"value\":\"plain\"}",
         L"{\"key\":" + std::to_wstring(secret + 100000) + L",\"value\":\"plain\"}"},
        {L"[{\"n\":" + id + L",\"v\":" + number + L"},{\"n\":" + value + L",\"v\":\"s3cret\"}]",
         L"[{\"n\":" + id + L",\"v\":" + number + L"},{\"n\":" + value + L",\"v\":\"***\"}]"},
    };
    // A buyer's tag among parameter entries, and a JSON task carried as a parameter's text.
    const Case entries[] = {
        {LR"([{"n":1008,"v":"buyer@example.com"},{"n":1021,"v":"Cashier"}])",
         LR"([{"n":1008,"v":"***"},{"n":1021,"v":"Cashier"}])"},
        {LR"([{"id":1227,"value":"Anna Petrova"}])", LR"([{"id":1227,"value":"***"}])"},
        {LR"({"p":[{"n":65622,"v":"{\"type\":\"sell\",\"clientInfo\":{\"emailOrPhone\":\"+79001234567\"}}"}]})",
         LR"({"p":[{"n":65622,"v":"{\"clientInfo\":{\"emailOrPhone\":\"***\"},\"type\":\"sell\"}"}]})"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(settings), std::end(settings));
    all.insert(all.end(), std::begin(entries), std::end(entries));
    for (const Case &c : all) {
        EXPECT_EQ(Utils::JsonLogMask::masked(c.text), c.masked) << c.text.size();
        EXPECT_EQ(Utils::JsonLogMask::maskedUtf8(Utils::Encodings::to_char(c.text, Utils::Encodings::UTF8)),
                  Utils::Encodings::to_char(c.masked, Utils::Encodings::UTF8))
            << c.text.size();
    }
}

// The answer to a read of a secret setting does not name the setting: every setting value of it
// is masked when the caller says so, and the caller learns whether anything was masked.
TEST(LogMasking, AnAnswerToAReadOfASecretSettingIsMaskedAndSaysSo)
{
    const std::wstring value = std::to_wstring(LIBRVK_PARAM_SETTING_VALUE);
    const std::wstring answer = L"{\"p\":[{\"n\":" + value + L",\"v\":\"Wifi-Secret\"}]}";
    bool changed = false;
    EXPECT_EQ(Utils::JsonLogMask::masked(answer, true, changed), L"{\"p\":[{\"n\":" + value + L",\"v\":\"***\"}]}");
    EXPECT_TRUE(changed);
    EXPECT_EQ(Utils::JsonLogMask::masked(answer, false, changed), answer);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Utils::JsonLogMask::masked(L"{\"clientInfo\":{\"name\":\"Anna\"", false, changed),
              L"<текст с личными данными или паролями не показан>");
    EXPECT_TRUE(changed);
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
