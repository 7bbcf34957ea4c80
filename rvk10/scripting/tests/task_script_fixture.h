#pragma once

// The task scripts on a recording stand-in for the driver (recording_host.js) inside the real
// engine: each driver call is recorded with the parameters set before it instead of run.
#include <fstream>
#include <gtest/gtest.h>
#include <json/value.h>
#include <sstream>
#include <string>
#include <vector>

#include "librvk10.h"
#include "script_engine_fixture.h"
#include "scripting/builtin_scripts.h"
#include "utils/json_utils.h"

inline std::wstring recordingHost()
{
    std::ifstream file(RVK10_SCRIPTING_TEST_DIR "/recording_host.js");
    std::stringstream text;
    text << file.rdbuf();
    return wide(text.str());
}

class TaskScripts : public ScriptEngineFixture {
protected:
    // Runs an entry of a module (or the execute entry of a task script) on the recording host;
    // answers {calls, answer}.
    // With validated, the module's validate entry checks that task first.
    Json::Value record(const std::string &module, const std::string &entry, const std::string &task,
                       const std::string &failing = "{}", const std::string &outputs = "{}",
                       const std::string &validated = std::string(), const std::string &more = std::string())
    {
        const std::string script = module.empty() ? Rvk10::Scripts::getInternalJsonScript(entry) : std::string();
        std::string target = module.empty() ? std::string() : "\"module\": \"" + module + "\", \"entry\": \"" + entry + "\", ";
        if (!validated.empty())
            target += "\"validated\": " + validated + ", ";
        if (!more.empty())
            target += more + ", ";
        const std::string params = "{" + target + "\"task\": " + task + ", \"failing\": " + failing +
                                   ", \"outputs\": " + outputs + "}";
        EXPECT_EQ(exec(wide(script) + L"\n" + recordingHost(), wide(params)), 0) << utf8(handle.description());
        Json::Value root;
        EXPECT_TRUE(Rvk10::Utils::JsonUtils::parse(utf8(scriptResult()), root));
        return root;
    }

    // A task refused by its checks: the task script of the type, the task, the message.
    struct ParseErrorCase {
        const char *type;
        std::string task;
        std::string message;
    };

    // Runs the case and checks its parse error; answers {calls, answer}.
    Json::Value expectParseError(const ParseErrorCase &c, const std::string &failing = "{}",
                                 const std::string &outputs = "{}")
    {
        SCOPED_TRACE(c.message);
        const Json::Value root = record("", c.type, c.task, failing, outputs);
        EXPECT_EQ(root["answer"]["error"].asInt(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
        EXPECT_EQ(root["answer"]["errorDescription"].asString(), c.message);
        return root;
    }

    static std::vector<std::string> callNames(const Json::Value &root)
    {
        std::vector<std::string> names;
        for (const Json::Value &call : root["calls"])
            names.push_back(call["call"].asString());
        return names;
    }

    // The parameters set before the n-th call of that name.
    static Json::Value paramsOf(const Json::Value &root, const std::string &name, int n = 0)
    {
        for (const Json::Value &call : root["calls"])
            if (call["call"].asString() == name && n-- == 0)
                return call["params"];
        return Json::Value();
    }

    static bool hasId(const Json::Value &params, int id)
    {
        for (const Json::Value &p : params)
            if (p[0].isInt() && p[0].asInt() == id)
                return true;
        return false;
    }

    // How many times a recorded run read the tag from the fiscal storage.
    static int storageReadsOfTag(const Json::Value &root, int tag)
    {
        int reads = 0;
        for (const Json::Value &call : root["calls"])
            if (call["call"].asString() == "fnQueryData" && hasParam(call["params"], LIBRVK_PARAM_TAG_NUMBER, tag))
                ++reads;
        return reads;
    }

    static bool hasParam(const Json::Value &params, int id, const Json::Value &value)
    {
        for (const Json::Value &p : params)
            if (p[0].isInt() && p[0].asInt() == id && p[1] == value)
                return true;
        return false;
    }
};

inline std::string output(int id, const std::string &value) { return "\"" + std::to_string(id) + "\": " + value; }

// A fiscal register whose last document 12 is a receipt of 150.5, the fourth of shift 3.
inline const std::string FISCAL_OUTPUTS = "{" + output(LIBRVK_PARAM_FISCAL, "true") + ", " +
                                   output(LIBRVK_PARAM_DOCUMENT_CLOSED, "true") + ", " +
                                   output(LIBRVK_PARAM_DOCUMENT_PRINTED, "true") + ", " +
                                   output(LIBRVK_PARAM_DOCUMENT_NUMBER, "12") + ", " +
                                   output(LIBRVK_PARAM_SHIFT_NUMBER, "3") + ", " +
                                   output(LIBRVK_PARAM_RECEIPT_NUMBER, "4") + ", " +
                                   output(LIBRVK_PARAM_RECEIPT_SUM, "150.5") + ", " + output(1020, "150.5") + ", " +
                                   output(LIBRVK_PARAM_SUM, "112.5") + ", " +
                                   output(LIBRVK_PARAM_SHIFT_AUTO_OPENED, "true") + ", " +
                                   output(LIBRVK_PARAM_FFD_VERSION, "120") + ", " +
                                   output(LIBRVK_PARAM_FN_DOCUMENT_TYPE, std::to_string(LIBRVK_FN_DOC_RECEIPT)) + "}";
