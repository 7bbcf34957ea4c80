// Method-call tasks: a C entry by name with typed parameters, its output parameters as the
// answer, and the file parameter that carries a file's content both ways.
#include <gtest/gtest.h>

#include "script_engine_fixture.h"

using MethodCalls = ScriptEngineFixture;

TEST_F(MethodCalls, TypedParametersReachTheEntryAndOutputsComeBack)
{
    const struct {
        const wchar_t *params;
        std::wstring answer;
    } cases[] = {
        {L"[{\"id\": 1008, \"type\": 3, \"value\": \"a@b\"}]",
         L"{\"params\":[{\"id\":65624,\"type\":4,\"value\":[240,3,3,0,97,64,98]}]}"},
        // Bytes are taken modulo 256; an unknown type is skipped.
        {L"[{\"id\": 1162, \"type\": 4, \"value\": [256, 300, 1]}, {\"id\": 1008, \"type\": 7, \"value\": \"x\"}]",
         L"{\"params\":[{\"id\":65624,\"type\":4,\"value\":[138,4,3,0,0,44,1]}]}"},
        {L"[{\"id\": 1057, \"type\": 0, \"value\": 2}]", L"{\"params\":[{\"id\":65624,\"type\":4,\"value\":[33,4,1,0,2]}]}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.params));
        ASSERT_EQ(run(std::wstring(L"{\"type\": \"methodCall\", \"methodName\": \"librvk_util_form_tlv\", \"params\": ") +
                      c.params + L"}"),
                  0)
            << utf8(handle.description());
        EXPECT_EQ(answer(), c.answer);
    }
}

TEST_F(MethodCalls, FailuresKeepTheAnswerAndNamesAreChecked)
{
    // A failing entry: its error, and its answer (no output parameter: empty).
    EXPECT_EQ(run(L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\"}"), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(answer(), L"");
    for (const wchar_t *name : {L"librvk_open", L"librvk_set_param_int", L"beep", L""}) {
        SCOPED_TRACE(utf8(name));
        EXPECT_EQ(run(std::wstring(L"{\"type\": \"methodCall\", \"methodName\": \"") + name + L"\"}"), -1);
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
        EXPECT_EQ(handle.description(),
                  std::wstring(L"Ошибка парсинга запроса (некорректное значение поля \"methodName\" (") + name + L"))");
    }
}

TEST_F(MethodCalls, TheFileParameterCarriesContentBothWays)
{
    // Without "write" the content is written to the driver's file before the call; with it the
    // file's content comes back after the call.
    EXPECT_EQ(run(L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\", "
                  L"\"params\": [{\"id\": 65585, \"value\": \"aGVsbG8=\"}]}"),
              -1);
    EXPECT_EQ(answer(), L"");
    EXPECT_EQ(run(L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\", "
                  L"\"params\": [{\"id\": 65585, \"write\": true}]}"),
              -1);
    EXPECT_EQ(answer(), L"{\"params\":[{\"id\":65585,\"type\":3,\"value\":\"aGVsbG8=\"}]}");
    EXPECT_EQ(run(L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\", "
                  L"\"params\": [{\"id\": 65585, \"value\": \"\"}]}"),
              -1);
    EXPECT_EQ(run(L"{\"type\": \"methodCall\", \"methodName\": \"librvk_beep\", "
                  L"\"params\": [{\"id\": 65585, \"write\": true}]}"),
              -1);
    EXPECT_EQ(answer(), L"") << "an empty file is not sent back";
}
