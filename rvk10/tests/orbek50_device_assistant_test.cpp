// What the local assistant reads of a handle open on a protocol 5.0 register, over the
// assistant link on 127.0.0.1: the register's state as its status tells it.
#include <cstdlib>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>

#include "assistant_service.h"
#include "built_in_detector.h"
#include "emulator_process.h"
#include "fiscal_printer/assistant_routine.h"
#include "librvk10.h"
#include "test_handle.h"
#include "utils/encodings.h"

using Rvk10::FiscalPrinter::AssistantRoutine;

class Orbek50Assistant : public BuiltInDetector {};

// Whether the register and its fiscal storage are fiscal, in the assistant's answer: read by
// the opening, then by every status read. The storage is fiscal while the status shows it
// neither missing (state flag 6) nor with its archive closed (state flag 5); the register is
// fiscal by state flag 1.
TEST_F(Orbek50Assistant, TheAnswerTellsWhetherTheRegisterAndItsFiscalStorageAreFiscal)
{
    EmulatorProcess emulator;
    AssistantService service;
    AssistantRoutine::setTimings(10, 60000);
    setenv("RVK10_ASSISTANT_PORT", std::to_string(service.port()).c_str(), 1);
    TestHandle handle;
    unsetenv("RVK10_ASSISTANT_PORT");
    ASSERT_TRUE(service.accept()) << "the handle's link does not connect";
    const std::wstring settings = Rvk10::Utils::Encodings::to_wchar(emulator.tcpSettings(69), Rvk10::Utils::Encodings::UTF8);
    ASSERT_EQ(librvk_set_settings(handle, settings.c_str()), 0);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    const std::string request = R"({"Request": "GetDeviceStatusVariables"})";

    Json::Value answer = service.ask(request);
    EXPECT_EQ(answer["Result"].asInt(), 0);
    EXPECT_EQ(answer["SerialNumber"].asString(), "0149000000000001");
    EXPECT_TRUE(answer["IsFiscal"].asBool());
    EXPECT_TRUE(answer["IsFnFiscal"].asBool()) << "the emulator's storage is fiscal";

    struct Case {
        const char *what;
        unsigned stateFlags;
        bool fiscal;
        bool fnFiscal;
    };
    const Case cases[] = {
        {"the storage's archive closed", 0x22, true, false},
        {"no fiscal storage", 0x42, true, false},
        {"a register not registered, its storage not closed", 0x00, false, true},
        {"registered again with a new storage", 0x02, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(emulator.control("answer fiscal 3031 - 3030 0;" + std::to_string(c.stateFlags) + ";0;0;0;"), "OK");
        librvk_set_param_int(handle, LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS);
        ASSERT_EQ(librvk_query_data(handle), 0) << handle.code();
        EXPECT_EQ(librvk_get_param_bool(handle, LIBRVK_PARAM_FN_FISCAL), c.fnFiscal ? 1 : 0) << "the status itself";
        answer = service.ask(request);
        EXPECT_EQ(answer["Result"].asInt(), 0);
        EXPECT_EQ(answer["IsFiscal"].asBool(), c.fiscal);
        EXPECT_EQ(answer["IsFnFiscal"].asBool(), c.fnFiscal);
    }
    AssistantRoutine::setTimings(2000, 5000);
}
