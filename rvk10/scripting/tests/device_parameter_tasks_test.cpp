// The set-up tasks on the recording host: numbered settings read and written with their own
// failures told per entry, the settings layout, the clock, firmware and cliche pictures.
#include "task_script_fixture.h"

// The rows separate two kinds of failure: a setting that cannot be read or written is told in its
// own entry while the task answers 0, but a failing commitSettings fails the whole task.
TEST_F(TaskScripts, SetUpTasksAnswerPerSettingAndPerCall)
{
    // Values are raw JSON, so the setting is the string "17" and the picture number is a number.
    // The layout is JSON text inside a JSON string, which is why its quotes are escaped; the
    // answer must hold it parsed, as an array.
    const std::string outputs = "{" + output(LIBRVK_PARAM_SETTING_VALUE, "\"17\"") + ", " +
                                output(LIBRVK_PARAM_PICTURE_NUMBER, "3") + ", " +
                                output(LIBRVK_PARAM_MAPPING_VALUE, R"("[{\"section\": \"ОФД\", \"parameters\": []}]")") + "}";
    const struct {
        const char *type;
        std::string task;
        // Errors by call name. "after" is how many calls succeed first and "times" how many then
        // fail: after 1 spares key 1 and fails key 2, while after 0 with times 1 fails only the
        // first write. A bare number fails the call with that code.
        std::string failing;
        int error;
        // Empty means the result is not compared, not that it must be empty. Keys stand in
        // alphabetical order, as the JSON library keeps them, so "errorCode" comes before "key".
        std::string result;
        // Exact order and count: an empty key list makes no call, and commitSettings follows the
        // writes even when one of them failed.
        std::vector<std::string> calls;
    } cases[] = {
        {"getDeviceParameters", R"({"keys": []})", "{}", 0, R"({"deviceParameters":[]})", {}},
        {"getDeviceParameters", R"({"keys": [1, 2]})", R"({"readDeviceSetting": {"error": 44, "after": 1}})", 0,
         R"({"deviceParameters":[{"key":1,"value":"17"},{"errorCode":44,"errorDescription":"ошибка 44","key":2}]})",
         {"readDeviceSetting", "readDeviceSetting"}},
        {"setDeviceParameters", R"({"deviceParameters": [{"key": 1, "value": true}, {"key": 2, "value": "x"}]})",
         R"({"writeDeviceSetting": {"error": 44, "after": 0, "times": 1}})", 0,
         R"({"deviceParameters":[{"errorCode":44,"errorDescription":"ошибка 44","key":1,"value":true},{"key":2,"value":"x"}]})",
         {"writeDeviceSetting", "writeDeviceSetting", "commitSettings"}},
        {"setDeviceParameters", R"({"deviceParameters": [{"key": 1, "value": 5}]})", R"({"commitSettings": 44})", 44, "",
         {"writeDeviceSetting", "commitSettings"}},
        {"getParametersLayout", "{}", "{}", 0, R"([{"parameters":[],"section":"ОФД"}])", {"utilMapping"}},
        {"setDateTime", R"({"dateTime": "2024-03-15 10:20:30"})", "{}", 0, "", {"writeDateTime"}},
        {"flashFirmware", R"({"firmwareFile": "/tmp/fw.bin"})", R"({"flashFirmware": 44})", 44, "", {"flashFirmware"}},
        {"uploadPictureCliche", R"({"fileName": "/tmp/logo.png"})", "{}", 0, R"({"pictureNumber":3})", {"uploadPictureCliche"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.task);
        const Json::Value root = record("", c.type, c.task, c.failing, outputs);
        EXPECT_EQ(root["answer"]["error"].asInt(), c.error);
        EXPECT_EQ(callNames(root), c.calls);
        if (!c.result.empty()) {
            // The last character of the written text is dropped before comparing, since the
            // expected strings do not include it.
            std::string text = Rvk10::Utils::JsonUtils::jsonToCStringFast(root["answer"]["result"]);
            EXPECT_EQ(text.substr(0, text.size() - 1), c.result);
        }
    }
    // Calendar overflow is carried over: month 13 is January of the next year.
    const Json::Value clock = record("", "setDateTime", R"({"dateTime": "2024.13.15 10:20:30"})", "{}", outputs);
    // The table only proves that writeDateTime was called; this checks its value. Dots work as
    // date separators too, and 10:20:30 goes through without a time zone shift.
    EXPECT_TRUE(hasParam(paramsOf(clock, "writeDateTime"), LIBRVK_PARAM_DATE_TIME, "2025-01-15T10:20:30.000Z"));
    const Json::Value picture = record("", "uploadPictureCliche", R"({"fileName": "/tmp/logo.png"})", "{}", outputs);
    // One parameter in total, so an optional field absent from the task must not be sent, not even
    // with a default value.
    EXPECT_EQ(paramsOf(picture, "uploadPictureCliche").size(), 1u) << "the driver's defaults for the rest";
}

TEST_F(TaskScripts, SetUpTaskChecksNameTheField)
{
    // In several rows the first entry is valid and the second is not, so the index in the message
    // has to point at the failing one. The key 2.5 must not be cut down to 2, which would
    // overwrite that setting. An empty object as a value counts as absent, while an array is a
    // wrong type.
    const ParseErrorCase cases[] = {
        {"getDeviceParameters", R"({"keys": [1, "2"]})", "Поле \"keys[1]\" имеет неверный тип (ожидается \"number\")"},
        // A key that names no setting number is refused, not written to another setting.
        {"setDeviceParameters", R"({"deviceParameters": [{"key": 1e300, "value": 1}]})",
         "Некорректное значение поля \"deviceParameters[0].key\" (1e+300)"},
        {"setDeviceParameters", R"({"deviceParameters": [{"key": 2, "value": 1}, {"key": 2.5, "value": 1}]})",
         "Некорректное значение поля \"deviceParameters[1].key\" (2.5)"},
        {"getDeviceParameters", R"({"keys": [1, -1]})", "Некорректное значение поля \"keys[1]\" (-1)"},
        {"setDeviceParameters", R"({"deviceParameters": [{"key": 1, "value": {}}]})",
         "Поле \"deviceParameters[0].value\" отсутствует"},
        {"setDeviceParameters", R"({"deviceParameters": [{"key": 1, "value": [1]}]})",
         "Поле \"deviceParameters[0].value\" имеет неверный тип (ожидается \"number|string|boolean\")"},
        {"setDateTime", R"({"dateTime": "2024-03-15T10:20:30"})",
         "Некорректное значение поля \"dateTime\" (2024-03-15T10:20:30)"},
        {"uploadPictureCliche", R"({"fileName": "/tmp/logo.png", "overwrite": 1})",
         "Поле \"overwrite\" имеет неверный тип (ожидается \"boolean|undefined\")"},
    };
    // No calls at all: the whole list is checked before the first write, so a bad second entry
    // leaves the first setting unwritten.
    for (const auto &c : cases)
        EXPECT_TRUE(expectParseError(c)["calls"].empty()) << c.message;
}
