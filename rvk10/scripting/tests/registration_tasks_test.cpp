// The registration tasks on the recording host: their checks (refused before the register is
// touched), the settings written before the fiscal-storage operation and written back when the
// register refuses it, the reason codes, the tags, and the closing of the archive.
#include <algorithm>

#include "task_script_fixture.h"

namespace {

// A registered register with a closed shift whose settings read "old".
std::string registered(const std::string &extra = "")
{
    return FISCAL_OUTPUTS.substr(0, FISCAL_OUTPUTS.size() - 1) + ", " +
           output(LIBRVK_PARAM_SHIFT_STATE, std::to_string(LIBRVK_SS_CLOSED)) + ", " +
           output(LIBRVK_PARAM_SETTING_VALUE, "\"old\"") + (extra.empty() ? "" : ", " + extra) + "}";
}

std::string task(const std::string &ffd, const std::string &extra = "", const std::string &device = "")
{
    return R"({"organization": {"name": "ООО Ромашка", "vatin": "7700000000", "taxationTypes": ["osn", "patent"],
        "agents": ["attorney"]}, "device": {"ffdVersion": ")" + ffd + R"(", "registrationNumber": "0000000001",
        "ofdChannel": "ethernet", "defaultTaxationType": "osn", "autoMode": true, "machineNumber": "A1")" + device + R"(},
        "ofd": {"name": "ОФД", "vatin": "7704211201", "host": "127.0.0.1", "port": 7777}, "ism": {"host": "127.0.0.2"})" +
           extra + "}";
}

std::vector<int> writtenSettings(const Json::Value &root)
{
    std::vector<int> ids;
    for (const Json::Value &call : root["calls"])
        if (call["call"].asString() == "writeDeviceSetting")
            for (const Json::Value &p : call["params"])
                if (p[0].asInt() == LIBRVK_PARAM_SETTING_ID)
                    ids.push_back(p[1].asInt());
    return ids;
}

}

TEST_F(TaskScripts, RegistrationChecksRefuseBeforeTheRegisterIsTouched)
{
    const ParseErrorCase cases[] = {
        {"registration", R"({"organization": {}, "device": {"ffdVersion": "1.2"}, "ofd": {}})",
         "Поле \"organization\" отсутствует"},
        {"registration", R"({"organization": {"taxationTypes": ["envd"]}, "device": {"ffdVersion": "1.2"}, "ofd": {"name": "x"}})",
         "Некорректное значение поля \"organization.taxationTypes[0]\" (envd)"},
        {"registration", R"({"organization": {"taxationTypes": ["osn"]}, "device": {"ffdVersion": "1.2",
            "defaultTaxationType": "patent"}, "ofd": {"name": "x"}})",
         "Некорректное значение поля \"device.defaultTaxationType\" (patent)"},
        {"registration", R"({"organization": {"name": "x"}, "device": {"ffdVersion": "1.2", "defaultTaxationType": "osn"},
            "ofd": {"name": "x"}})", "Некорректное значение поля \"device.defaultTaxationType\" (osn)"},
        {"registration", R"({"organization": {"name": "x"}, "device": {"ffdVersion": "1.0"}, "ofd": {"name": "x"}})",
         "Некорректное значение поля \"device.ffdVersion\" (1.0)"},
        {"registration", R"({"organization": {"name": "x"}, "device": {"ffdVersion": "1.2"}, "ofd": {"host": 5}})",
         "Поле \"ofd.host\" имеет неверный тип (ожидается \"string|undefined\")"},
        {"fnChange", task("1.2", R"(, "changeInfoReasons": [1, "2"])"),
         "Поле \"changeInfoReasons[1]\" имеет неверный тип (ожидается \"number\")"},
        // A format 1.05 re-registration without a known reason changes no setting first.
        {"changeRegistrationParameters", task("1.05"), "Некорректное значение поля \"reason\" (undefined)"},
        {"changeRegistrationParameters", task("1.05", R"(, "reason": "moved")"), "Некорректное значение поля \"reason\" (moved)"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(expectParseError(c, "{}", registered())["calls"].empty()) << c.message;
}

TEST_F(TaskScripts, RegistrationWritesTheSettingsThenRunsTheOperation)
{
    const Json::Value root = record("", "registration", task("1.2"), "{}", registered());
    EXPECT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
    EXPECT_EQ(root["answer"]["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);
    std::vector<std::string> names = callNames(root);
    names.erase(std::find(names.begin(), names.end(), "fnOperation") + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"continuePrint", "cancelReceipt", "queryData", "readDeviceSetting",
                                               "writeDeviceSetting", "readDeviceSetting", "writeDeviceSetting",
                                               "readDeviceSetting", "writeDeviceSetting", "readDeviceSetting",
                                               "writeDeviceSetting", "readDeviceSetting", "writeDeviceSetting",
                                               "commitSettings", "fnOperation"}));
    EXPECT_EQ(writtenSettings(root), (std::vector<int>{273, 274, 276, 1000, 50}));
    const Json::Value operation = paramsOf(root, "fnOperation");
    EXPECT_TRUE(hasParam(operation, LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_REGISTRATION));
    EXPECT_TRUE(hasParam(operation, 1205, 0));
    EXPECT_TRUE(hasParam(operation, 1037, "0000000001"));
    EXPECT_TRUE(hasParam(operation, 1017, "7704211201"));
    EXPECT_TRUE(hasParam(operation, 1036, "A1"));
    EXPECT_TRUE(hasParam(operation, 1209, LIBRVK_FFD_1_2));
    EXPECT_TRUE(hasParam(operation, 1062, LIBRVK_TT_OSN | LIBRVK_TT_PATENT));
    EXPECT_FALSE(hasId(operation, 1057)) << "no agent sign on format 1.2";

    // Before format 1.2: the agent sign, tag 1101 and no marking server settings.
    const Json::Value old = record("", "registration", task("1.05"), "{}", registered());
    EXPECT_TRUE(hasParam(paramsOf(old, "fnOperation"), 1057, LIBRVK_AT_ATTORNEY));
    EXPECT_TRUE(hasParam(paramsOf(old, "fnOperation"), 1101, 0));
    EXPECT_EQ(writtenSettings(old), (std::vector<int>{273, 274, 276, 50}));
}

TEST_F(TaskScripts, ReRegistrationReasonsAndTheOfflineMode)
{
    const struct {
        const char *name;
        const char *type;
        std::string task;
        int tag;
        Json::Value value;
    } cases[] = {
        {"a new storage with reason 3", "fnChange", task("1.2", R"(, "changeInfoReasons": [3])"), 1205, 9},
        {"a new storage without reasons", "fnChange", task("1.2"), 1205, 1},
        {"changed data with reasons 0 and 31", "changeRegistrationParameters",
         task("1.1", R"(, "changeInfoReasons": [0, 31])"), 1205, Json::Int64(2147483649LL)},
        {"format 1.05 settings change", "changeRegistrationParameters", task("1.05", R"(, "reason": "settingsChange")"),
         1101, 4},
        {"format 1.05 new storage", "fnChange", task("1.05"), 1101, 1},
        {"offline: no operator number", "registration", task("1.2", "", R"(, "offlineMode": true)"), 1017, "000000000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("", c.type, c.task, "{}", registered());
        EXPECT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
        EXPECT_TRUE(hasParam(paramsOf(root, "fnOperation"), c.tag, c.value));
    }
    // Offline, failed writes of the exchange settings do not stop the registration; online they do,
    // and the default taxation system's always does.
    const std::string exchangeFails = R"({"writeDeviceSetting": {"error": 44, "after": 0, "times": 4}})";
    EXPECT_EQ(record("", "registration", task("1.2", "", R"(, "offlineMode": true)"), exchangeFails,
                     registered())["answer"]["error"].asInt(), 0);
    EXPECT_EQ(record("", "registration", task("1.2"), exchangeFails, registered())["answer"]["error"].asInt(), 44);
    EXPECT_EQ(record("", "registration", task("1.2", "", R"(, "offlineMode": true)"), R"({"writeDeviceSetting": 44})",
                     registered())["answer"]["error"].asInt(), 44);
    EXPECT_EQ(record("", "registration", task("1.2"), R"({"writeDeviceSetting": 11})", registered())["answer"]["error"].asInt(),
              0) << "a setting the register does not have";
}

TEST_F(TaskScripts, ARefusedRegistrationChangeLeavesTheRegisterAsItWas)
{
    const std::vector<int> all = {273, 274, 276, 1000, 50};
    const struct {
        const char *name;
        const char *type;
        std::string failing;
        std::string outputs;
        int error;
        std::vector<int> settings;   // every setting written, those written back included
    } cases[] = {
        {"an open shift", "registration", "{}", registered(output(LIBRVK_PARAM_SHIFT_STATE, std::to_string(LIBRVK_SS_OPENED))),
         LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT, {}},
        {"not registered", "fnChange", "{}", registered(output(LIBRVK_PARAM_FISCAL, "false")),
         LIBRVK_ERROR_FISCAL_PRINTER_NOT_ACTIVATED, {}},
        {"the operation refused", "changeRegistrationParameters", R"({"fnOperation": 44})",
         registered(output(LIBRVK_PARAM_DOCUMENT_CLOSED, "false")), 44, {273, 274, 276, 1000, 50, 50, 1000, 276, 274, 273}},
        {"the third setting refused", "registration", R"({"writeDeviceSetting": {"error": 44, "after": 2}})", registered(),
         44, {273, 274, 276, 274, 273}},
        {"the operation refused but its document closed", "registration", R"({"fnOperation": 44})", registered(), 0, all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("", c.type, task("1.2"), c.failing, c.outputs);
        EXPECT_EQ(root["answer"]["error"].asInt(), c.error);
        EXPECT_EQ(writtenSettings(root), c.settings);
        if (c.settings.size() <= all.size())
            continue;
        // Written back with the values read before, and committed.
        EXPECT_TRUE(hasParam(paramsOf(root, "writeDeviceSetting", static_cast<int>(c.settings.size()) - 1),
                             LIBRVK_PARAM_SETTING_VALUE, "old"));
        EXPECT_EQ(callNames(root).back(), "commitSettings");
    }
}

TEST_F(TaskScripts, TheArchiveClosesWithItsDocument)
{
    const Json::Value root = record("", "closeArchive", R"({"operator": {"name": "Кассир"}, "address": "ул. Мира 1"})", "{}",
                                    registered());
    std::vector<std::string> names = callNames(root);
    names.erase(std::find(names.begin(), names.end(), "fnOperation") + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cancelReceipt", "operatorLogin", "fnOperation"}));
    EXPECT_TRUE(hasParam(paramsOf(root, "fnOperation"), LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_CLOSE_ARCHIVE));
    EXPECT_TRUE(hasParam(paramsOf(root, "fnOperation"), 1009, "ул. Мира 1"));
    EXPECT_EQ(root["answer"]["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);
    EXPECT_EQ(record("", "closeArchive", "{}", R"({"fnOperation": 73})", registered())["answer"]["error"].asInt(),
              LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT);
}
