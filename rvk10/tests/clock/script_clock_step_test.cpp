// The task scripts' own waits (a marking code's check, the marking server's ping) across steps
// of the wall clock, on the recording host inside the real engine: the register is ready at
// the second look, and the wait must last until then.
#include <algorithm>
#include <json/value.h>
#include <string>
#include <vector>

#include "stepped_wall_clock.h"
#include "task_script_fixture.h"

namespace {

class ScriptWaits : public TaskScripts {
protected:
    void TearDown() override
    {
        SteppedWallClock::reset();
        TaskScripts::TearDown();
    }
};

}

TEST_F(ScriptWaits, LastTheirOwnTimeWhileTheWallClockIsStepped)
{
    const std::string code = R"({"imc": "AQID", "itemEstimatedStatus": "itemPieceSold", "imcModeProcessing": 0})";
    const struct {
        const char *task;
        int readyParameter;
        std::string body;
    } cases[] = {
        {"validateMarks", LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY, R"({"params": [)" + code + "]}"},
        {"pingIsm", LIBRVK_PARAM_CHECK_MARKING_SERVER_READY, "{}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.task);
        // Not ready at the first look, ready at the second.
        const std::string readyAtSecondLook = "var readyLooks = 0;\nObject.defineProperty(__scriptParams.outputs, '" +
                                              std::to_string(c.readyParameter) +
                                              "', {get: function () { return ++readyLooks > 1; }});\n";
        const std::string params = R"({"task": )" + c.body + R"(, "failing": {}, "outputs": {}})";
        SteppedWallClock::stepAfterEachReading(3600 * 1000);
        const int result = exec(wide(readyAtSecondLook + Rvk10::Scripts::getInternalJsonScript(c.task) + "\n") +
                                    recordingHost(),
                                wide(params));
        SteppedWallClock::reset();
        ASSERT_EQ(result, 0) << utf8(handle.description());
        Json::Value root;
        ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(utf8(scriptResult()), root));
        const Json::Value &answer = root["answer"]["result"];
        const Json::Value &error = answer.isArray() ? answer[0]["driverError"] : answer["driverError"];
        EXPECT_NE(error["code"].asInt(), LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED) << "the step ended the wait";
        const std::vector<std::string> calls = callNames(root);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("sleep")), 1)
            << "one pause, then the second look found it ready";
    }
}
