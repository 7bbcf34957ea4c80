// The settings script: device settings read and written through readSetting and writeSetting
// of the uploaded script or of "settings.js" in the scripts folder, in an engine without the
// device-setting calls of Rvk.
#include <gtest/gtest.h>
#include <json/value.h>
#include <memory>
#include <string>

#include "fiscal_printer/script_context.h"
#include "script_engine_fixture.h"
#include "utils/exception.h"
#include "utils/json_utils.h"

namespace {

using Rvk10::Scripts::Context;

const char *const SETTINGS = R"JS(
var answers = {
    1: 5, 2: 'текст', 3: true, 4: null, 5: new Uint8Array([1, 171]), 6: {a: [1, 'б']},
    7: Rvk.ok({x: 2}), 8: Rvk.result(1001, 'отказ'), 9: undefined, 11: function () {}, 12: Rvk.ok(),
    13: typeof Rvk.readDeviceSetting + ' ' + typeof Rvk.writeDeviceSetting
};
function readSetting(id) {
    if (id === 10)
        throw new Error('сбой');
    return answers[id];
}
// Every written value comes back as the error text of a refusal, so the test sees what the
// script got.
function writeSetting(id, value) {
    if (id === 1)
        return Rvk.ok();
    var seen = value;
    if (value instanceof Date)
        seen = 'date ' + value.getTime();
    else if (typeof value === 'object' && value !== null && typeof value.length === 'number') {
        seen = [];
        for (var i = 0; i < value.length; ++i)
            seen.push(value[i]);
    }
    return Rvk.result(1000, JSON.stringify([id, typeof value, seen]));
}
)JS";

class SettingsScriptFixture : public ScriptEngineFixture {
protected:
    std::unique_ptr<Context> settingsContext()
    {
        return std::unique_ptr<Context>(Context::create(handle, wide(folder()), Context::NoDeviceSettings));
    }

    // The code and text of the failure of a call, or 0 when it succeeds.
    template <typename Call> std::pair<int, std::wstring> failure(Call call)
    {
        try {
            call();
        } catch (const Rvk10::Utils::Exception &e) {
            return {e.code(), e.description()};
        }
        return {0, std::wstring()};
    }
};

std::pair<int, std::wstring> refusal(int code, const std::wstring &text) { return {code, text}; }

std::string compact(const Json::Value &value) { return Rvk10::Utils::JsonUtils::jsonToCStringFast(value); }

}

TEST_F(SettingsScriptFixture, ReadsAnswerTheScriptsValues)
{
    writeScript("settings.js", SETTINGS);
    const std::unique_ptr<Context> context = settingsContext();
    ASSERT_TRUE(context);
    const struct {
        unsigned id;
        std::string json;
    } cases[] = {
        {1, "5.0"}, {2, "\"текст\""}, {3, "true"}, {4, "null"},
        {5, "{\"__array\":\"Aas=\",\"__type\":\"buffer\"}"}, {6, "{\"a\":[1,\"б\"]}"}, {7, "{\"x\":2}"},
        {9, "null"}, {12, "null"}, {13, "\"undefined undefined\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Json::Value value;
        EXPECT_EQ(failure([&] { value = context->readSetting(c.id); }).first, 0);
        Json::Value expected;
        ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(c.json, expected));
        EXPECT_EQ(value, expected) << compact(value);
    }
    EXPECT_EQ(failure([&] { context->readSetting(8); }), refusal(1001, std::wstring(L"отказ")));
    const auto thrown = failure([&] { context->readSetting(10); });
    EXPECT_EQ(thrown.first, LIBRVK_ERROR_DRIVER_SCRIPT_ERROR);
    EXPECT_EQ(thrown.second.rfind(L"Ошибка выполнения метода \"readSetting()\" скрипта: Error: сбой", 0), 0u)
        << utf8(thrown.second);
    EXPECT_EQ(failure([&] { context->readSetting(11); }),
              refusal(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, std::wstring(L"Неизвестный тип настройки")));
}

TEST_F(SettingsScriptFixture, WritesHandTheValueByItsKind)
{
    writeScript("settings.js", SETTINGS);
    const std::unique_ptr<Context> context = settingsContext();
    ASSERT_TRUE(context);
    Json::Value bytes(Json::arrayValue);
    bytes.append(1);
    bytes.append(171);
    bytes.append(257);
    bytes.append(-1);
    bytes.append(Json::Value(Json::UInt64(18446744073709551615ull)));
    bytes.append(513.7);
    const struct {
        Json::Value value;
        std::wstring seen;
    } cases[] = {
        {Json::Value(-3), L"[2,\"number\",-3]"},
        {Json::Value(4000000000u), L"[2,\"number\",4000000000]"},
        {Json::Value(2.5), L"[2,\"number\",2.5]"},
        {Json::Value("текст"), L"[2,\"string\",\"текст\"]"},
        {Json::Value(true), L"[2,\"boolean\",true]"},
        {bytes, L"[2,\"object\",[1,171,1,255,255,1]]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.seen));
        EXPECT_EQ(failure([&] { context->writeSetting(2, c.value); }), refusal(1000, c.seen));
    }
    EXPECT_EQ(failure([&] { context->writeSetting(1, Json::Value(1)); }).first, 0);
    for (const Json::Value &refused : {Json::Value(), Json::Value(Json::objectValue)}) {
        EXPECT_EQ(failure([&] { context->writeSetting(2, refused); }),
                  refusal(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, std::wstring(L"Неизвестный тип настройки")));
    }
    EXPECT_EQ(failure([&] { context->writeSettingDateTime(3, 1700000000); }),
              refusal(1000, std::wstring(L"[3,\"object\",\"date 1700000000000\"]")));
}

TEST_F(SettingsScriptFixture, UploadedScriptFirstThenTheFolderOnly)
{
    // Without an uploaded script or "settings.js" every access is refused.
    {
        const std::unique_ptr<Context> context = settingsContext();
        ASSERT_TRUE(context);
        const std::pair<int, std::wstring> missing = refusal(LIBRVK_ERROR_INVALID_SCRIPT_NAME, L"Скрипт не найден");
        EXPECT_EQ(failure([&] { context->readSetting(1); }), missing);
        EXPECT_EQ(failure([&] { context->writeSetting(1, Json::Value(1)); }), missing);
        EXPECT_EQ(failure([&] { context->writeSettingDateTime(1, 0); }), missing);
    }
    // A context without a scripts folder never reads the working folder.
    {
        writeScript("settings.js", SETTINGS);
        const std::unique_ptr<Context> context(Context::create(handle, std::wstring(), Context::NoDeviceSettings));
        ASSERT_TRUE(context);
        EXPECT_EQ(failure([&] { context->readSetting(1); }).first, LIBRVK_ERROR_INVALID_SCRIPT_NAME);
    }
    const std::unique_ptr<Context> context = settingsContext();
    ASSERT_TRUE(context);
    context->setSettingsScript("function readSetting(id) { return 'загружен ' + id; }");
    EXPECT_EQ(context->readSetting(4), Json::Value("загружен 4"));
    EXPECT_EQ(failure([&] { context->writeSetting(1, Json::Value(1)); }),
              refusal(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, std::wstring(L"Не найден метод \"writeSetting()\"")));
}
