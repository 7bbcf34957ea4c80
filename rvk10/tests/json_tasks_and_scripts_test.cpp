// JSON tasks and driver scripts through the seams of the script engine: a stand-in engine
// shows what the driver core does around the tasks and scripts it runs.
#include <gtest/gtest.h>
#include <json/value.h>
#include <map>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/script_context.h"
#include "fiscal_printer/task.h"
#include "test_handle.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/invalid_json_value_exception.h"
#include "utils/json_utils.h"
#include "utils/property.h"

using namespace Rvk10;

namespace {

// Runs the driver through its C calls while scripts and tasks are served by small classes that
// only note what was asked of them. The fixture installs factories for both before it opens the
// handle; the core then creates contexts and tasks by itself, and the tests judge it by the shared
// record, the error state and the output parameters. The factories are global, so TearDown has to
// remove them: the last test needs a driver with no engine.
struct EngineRecord {
    int contexts = 0;
    int executed = 0;
    std::map<std::wstring, std::string> jsonScripts;
    std::wstring settingsScript;
};

// Global because the core makes the contexts and tasks, and the tests never hold them. SetUp
// resets it, so counts start from zero in each fixture test.
EngineRecord engine;

class StandInContext : public Scripts::Context {
public:
    // Left empty: the tests' JSON tasks are answered by StandInTask, which never calls its
    // context.
    void callJsonScript(const std::wstring &, const Json::Value &, std::wstring &, bool &, bool &) override {}
    void callJsonScriptValidate(const std::wstring &, const Json::Value &, bool) override {}
    void execScript(const std::wstring &code, const std::wstring &params, std::wstring &result) override
    {
        // Filled in before the throw below, so a test can see that the result of a failed script
        // still reaches the caller.
        result = L"ran " + code + L" with " + (params.empty() ? L"{}" : params);
        if (code == L"fail")
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L"Ошибка выполнения скрипта: fail");
    }
    void execScriptByID(const std::wstring &name, const std::wstring &, std::wstring &result) override
    {
        if (name != L"stored")
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, std::wstring());
        result = L"stored ran";
    }
    void setSettingsScript(const std::string &utf8) override { engine.settingsScript = Utils::Encodings::to_wchar(utf8, Utils::Encodings::UTF8); }
    void uploadJsonScript(const std::wstring &name, const std::string &utf8) override { engine.jsonScripts[name] = utf8; }
    void uploadExecutableScript(const std::wstring &, const std::wstring &) override {}
    void uploadLibraryScript(const std::wstring &, const std::string &) override {}
};

// A scripted task that answers {"done": type}; "fail" fails on the device, "shift" opens the
// shift on the way, "user" is served by a user script, "unknown" has no script.
class StandInTask : public FiscalPrinter::Tasks::Task {
public:
    void parse(const Json::Value &task, bool) override
    {
        // The type decides everything execute does later. A throw here ends up in the error
        // description with the field's name and value.
        m_type = Utils::JsonUtils::parseString(task, L"type");
        if (m_type == L"unknown")
            throw Utils::InvalidJsonValueException(L"type", m_type);
    }
    void execute(void *) override
    {
        // Counted first, so a failing task counts as executed too.
        ++engine.executed;
        setShiftWasOpened(m_type == L"shift");
        setUserScript(m_type == L"user");
        m_result = L"{\"done\":\"" + m_type + L"\"}";
        if (m_type == L"fail") {
            // Replaces the normal answer before the throw; the core is expected to hand out this
            // partial result together with the error.
            m_result = L"{\"partial\":true}";
            throw Utils::Exception(LIBRVK_ERROR_NO_PAPER, std::wstring());
        }
    }
    std::wstring result() override { return m_result; }

private:
    std::wstring m_type;
    std::wstring m_result;
};

}

class ScriptEngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        engine = EngineRecord();
        Scripts::Context::setFactory([](void *, const std::wstring &, int) {
            ++engine.contexts;
            return new StandInContext();
        });
        FiscalPrinter::Tasks::Task::setFactories(nullptr, [](Scripts::Context *) { return new StandInTask(); });
        ASSERT_EQ(librvk_open(handle), 0);
    }
    void TearDown() override
    {
        Scripts::Context::setFactory(nullptr);
        FiscalPrinter::Tasks::Task::setFactories(nullptr, nullptr);
    }

    // Returns the C result, 0 or -1; the reason for a failure is then read from the handle.
    int run(const std::wstring &text)
    {
        handle.setText(LIBRVK_PARAM_JSON_DATA, text);
        return librvk_process_json(handle);
    }

    // A batch leaves several output properties with the same id, one per answer, so the list is
    // collected from the driver object in the order of the tasks. A single read by id could not
    // show them all.
    std::vector<std::wstring> answers() const
    {
        std::vector<std::wstring> list;
        auto *driver = FiscalPrinter::FiscalPrinterHandle::fromRegistered(handle.get());
        for (const Utils::Property *p : driver->outputProperties())
            if (p->id() == LIBRVK_PARAM_JSON_DATA)
                list.push_back(p->asString());
        return list;
    }

    TestHandle handle;
};

TEST_F(ScriptEngineFixture, TasksOneOrManyWithTheirAnswers)
{
    ASSERT_EQ(run(L"{\"type\": \"openShift\"}"), 0);
    EXPECT_EQ(answers(), (std::vector<std::wstring>{L"{\"done\":\"openShift\"}"}));
    // An array of one task gives the same plain answer as the bare object, with no array around
    // it.
    ASSERT_EQ(run(L"[{\"type\": \"openShift\"}]"), 0);
    EXPECT_EQ(answers(), (std::vector<std::wstring>{L"{\"done\":\"openShift\"}"}));
    ASSERT_EQ(run(L"[{\"type\": \"a\"}, {\"type\": \"shift\"}]"), 0);
    EXPECT_EQ(answers(), (std::vector<std::wstring>{L"{\"done\":\"a\"}", L"{\"done\":\"shift\"}"}));
    EXPECT_EQ(librvk_get_param_bool(handle, LIBRVK_PARAM_SHIFT_AUTO_OPENED), 1);
    // Without a user script the parameter is absent, not present with a false value.
    EXPECT_EQ(librvk_is_param_available(handle, LIBRVK_PARAM_IS_USER_SCRIPT), 0);
    // Three calls ran 1 + 1 + 2 = 4 tasks, so the tasks of a batch share a context.
    EXPECT_EQ(engine.contexts, 3) << "one script context per call";

    // The batch stops at the first failure: the answer before it stays, the failed task adds its
    // partial one, and the third task leaves nothing.
    ASSERT_EQ(run(L"[{\"type\": \"a\"}, {\"type\": \"fail\"}, {\"type\": \"never\"}]"), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_NO_PAPER);
    EXPECT_EQ(answers(), (std::vector<std::wstring>{L"{\"done\":\"a\"}", L"{\"partial\":true}"}));
    // An empty batch succeeds, and the answers of the failed call before it must be gone.
    ASSERT_EQ(run(L"[]"), 0);
    EXPECT_TRUE(answers().empty());
}

TEST_F(ScriptEngineFixture, BadTasks)
{
    // A root that is no object or array has its own message. An array item that is no object, or a
    // type that is no string, is reported as a missing type.
    const struct {
        std::wstring text;
        int code;
        std::wstring description;
    } cases[] = {
        {L"5", 501, L"JSON-задание должно иметь вид JSON-объекта"},
        {L"{\"x\": 1}", 501, L"Ошибка парсинга запроса (поле \"type\" отсутствует)"},
        {L"[7]", 501, L"Ошибка парсинга запроса (поле \"type\" отсутствует)"},
        {L"{\"type\": [1]}", 501, L"Ошибка парсинга запроса (поле \"type\" отсутствует)"},
        {L"{\"type\": \"unknown\"}", 501, L"Ошибка парсинга запроса (некорректное значение поля \"type\" (unknown))"},
        {L"{\"type\": \"methodCall\", \"methodName\": \"beep\"}", 11, L"Не поддерживается в данной версии"},
    };
    // All cases share one handle, so each call must replace the code and description left by the
    // one before.
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.text), -1) << c.text.size();
        EXPECT_EQ(handle.code(), c.code);
        EXPECT_EQ(handle.description(), c.description);
    }
    handle.setText(LIBRVK_PARAM_JSON_DATA, L"{\"type\" 1}");
    EXPECT_EQ(librvk_validate_json(handle), -1);
    EXPECT_EQ(handle.code(), 501);
    // Only the start is compared, because the rest is the parser's own wording; rfind from
    // position 0 gives 0 just when the text begins with it.
    EXPECT_EQ(handle.description().rfind(L"Ошибка парсинга запроса (", 0), 0u);
}

TEST_F(ScriptEngineFixture, ValidationRunsNothing)
{
    handle.setText(LIBRVK_PARAM_JSON_DATA, L"[{\"type\": \"a\"}, {\"type\": \"b\"}]");
    EXPECT_EQ(librvk_validate_json(handle), 0);
    EXPECT_EQ(engine.executed, 0);
    // Unlike processing, which uses one context for the whole batch, validation makes one for each
    // of the two tasks.
    EXPECT_EQ(engine.contexts, 2) << "a fresh context per task";
    EXPECT_TRUE(answers().empty());
}

TEST_F(ScriptEngineFixture, DriverScripts)
{
    handle.setText(LIBRVK_PARAM_SCRIPT_CODE, L"code");
    EXPECT_EQ(librvk_exec_driver_script(handle), 0);
    EXPECT_EQ(handle.text(LIBRVK_PARAM_SCRIPT_RESULT), L"ran code with {}");
    handle.setText(LIBRVK_PARAM_SCRIPT_CODE, L"fail");
    handle.setText(LIBRVK_PARAM_SCRIPT_PARAMS, L"{\"a\":1}");
    EXPECT_EQ(librvk_exec_driver_script(handle), -1);
    EXPECT_EQ(handle.code(), 503);
    EXPECT_EQ(handle.text(LIBRVK_PARAM_SCRIPT_RESULT), L"ran fail with {\"a\":1}");

    // The two rows with type 5 fix the order of the checks: without a name the missing parameter
    // (8) is reported before the unsupported type (233). A settings script needs no name.
    const struct {
        int type;
        const wchar_t *name;
        int code;
        std::wstring description;
    } uploads[] = {
        {LIBRVK_SCRIPT_JSON, L"sell", 0, L""},
        {LIBRVK_SCRIPT_SETTINGS, nullptr, 0, L""},
        {5, L"x", 233, L"Неподдерживаемый тип скрипта"},
        {5, nullptr, 8, L"Не найден обязательный параметр (LIBRVK_PARAM_SCRIPT_NAME)"},
        {LIBRVK_SCRIPT_EXECUTABLE, nullptr, 8, L"Не найден обязательный параметр (LIBRVK_PARAM_SCRIPT_NAME)"},
    };
    for (const auto &u : uploads) {
        librvk_set_param_int(handle, LIBRVK_PARAM_SCRIPT_TYPE, static_cast<unsigned>(u.type));
        handle.setText(LIBRVK_PARAM_SCRIPT_CODE, L"function(){}");
        // A null name is left unset. The fourth row expects error 8 although the third had set
        // "x", so inputs must not carry over to the next call.
        if (u.name)
            handle.setText(LIBRVK_PARAM_SCRIPT_NAME, u.name);
        EXPECT_EQ(librvk_upload_driver_script(handle), u.code ? -1 : 0);
        EXPECT_EQ(handle.code(), u.code);
        if (u.code) {
            EXPECT_EQ(handle.description(), u.description);
        }
    }
    handle.setText(LIBRVK_PARAM_SCRIPT_NAME, L"stored");
    EXPECT_EQ(librvk_exec_driver_script_by_id(handle), 0);
    EXPECT_EQ(handle.text(LIBRVK_PARAM_SCRIPT_RESULT), L"stored ran");
    // The uploads have to arrive in the engine and not merely return 0. The refused rows stored
    // nothing under this name.
    EXPECT_EQ(engine.jsonScripts.count(L"sell"), 1u);
    EXPECT_EQ(engine.settingsScript, L"function(){}");
}

// A plain TEST with its own handle, so no factory is set. Opening still works; running a script
// and validating a task both fail with the same message.
TEST(ScriptEngine, WithoutAnEngineScriptsAreRefusedClearly)
{
    TestHandle handle;
    ASSERT_EQ(librvk_open(handle), 0);
    handle.setText(LIBRVK_PARAM_SCRIPT_CODE, L"1");
    EXPECT_EQ(librvk_exec_driver_script(handle), -1);
    EXPECT_EQ(handle.code(), 6);
    EXPECT_EQ(handle.description(), L"Не удалось инициализировать скриптовый движок");
    handle.setText(LIBRVK_PARAM_JSON_DATA, L"{\"type\": \"sell\"}");
    EXPECT_EQ(librvk_validate_json(handle), -1);
    EXPECT_EQ(handle.description(), L"Не удалось инициализировать скриптовый движок");
}
