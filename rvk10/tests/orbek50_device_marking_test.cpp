// Marking-code validation on a protocol 5.0 register through a recording marking engine: what
// the engine is asked (the type byte, the AI offsets, the attributes), a code accepted and one
// declined, the status outputs, and the refusals before the engine is asked.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Records what the device passes to the engine and returns results the test has set. The type byte
// starts at 99, a value no test expects, so a begin that never arrived cannot pass for type 0.
struct RecordingEngine : IMarkingImpl {
    unsigned typeByte = 99, offset91 = 0, offset92 = 0;
    Utils::CmdBuf code;
    std::vector<Utils::TLV> attributes;
    bool wait = false, notSend = false;
    std::uint32_t onlineError = 0, onlineResult = 15, offlineError = 0;
    // The order of calls that change the validation. Status queries are not logged, so asking for
    // the status does not disturb the expected sequence.
    std::vector<std::string> calls;

    void beginValidation(std::uint32_t type, const Utils::CmdBuf &bytes, bool waitForResult, bool notSendToServer,
                         std::uint32_t key, std::uint32_t check, const std::vector<Utils::TLV> &tlvs,
                         std::uint32_t &result, std::uint32_t &offline, int, bool) override
    {
        typeByte = type;
        code = bytes;
        wait = waitForResult;
        notSend = notSendToServer;
        offset91 = key;
        offset92 = check;
        attributes = tlvs;
        // Both outputs are set on each call: the result is a fixed 3, which the device must hand
        // on, and the offline error is whatever the test has chosen.
        result = 3;
        offline = offlineError;
        calls.push_back("begin");
    }
    void cancelValidation() override { calls.push_back("cancel"); }
    void getValidationStatus(bool &ready, bool &requestSent, std::uint32_t &error, std::uint32_t &result,
                             std::vector<Utils::TLV> &tlvs) override
    {
        ready = true;
        requestSent = true;
        error = onlineError;
        result = onlineResult;
        // Replaces the list instead of adding to it. The order of the two tags is visible to the
        // caller, as the device joins them into the text 2100;2106.
        tlvs = {Utils::TLV(2100, Utils::CmdBuf(std::vector<unsigned char>{2})),
                Utils::TLV(2106, Utils::CmdBuf(std::vector<unsigned char>{15}))};
    }
    void accept(std::uint32_t &result) override
    {
        result = onlineResult;
        calls.push_back("accept");
    }
    void decline() override { calls.push_back("decline"); }
    bool checkValidationsReady() const override { return true; }
    void clearValidationResult() override { calls.push_back("clear"); }
    void endValidations() override {}
    void pingMarkingServer() override { calls.push_back("ping"); }
    void getMarkingServerStatus(bool &ready, std::uint32_t &error, std::uint32_t &time) override
    {
        ready = true;
        error = 0;
        time = 120;
    }
};

struct MarkingBench {
    EmulatorDevice link;
    // An observing pointer. The device owns the engine, so this is valid while the link lives and
    // until another engine is set.
    RecordingEngine *engine = nullptr;
    MarkingBench()
    {
        auto owned = std::make_unique<RecordingEngine>();
        // Taken before the move, since owned is null afterwards; moving a unique_ptr does not move
        // the object, so the address stays right.
        engine = owned.get();
        link.device().setMarkingImpl(std::move(owned));
    }
    // The marking methods share one signature, so a pointer to member lets a test name the method
    // and get its error code back instead of an exception.
    int call(void (Orbek50FiscalPrinter::*method)(const Utils::Properties &, Utils::Properties &,
                                                  const Utils::Properties &),
             Parameters &input, Utils::Properties &output)
    {
        return errorOf([&] { (link.device().*method)(input.list, output, Utils::Properties()); });
    }
};

// The literals are split after each \x1d because a hex escape takes all the hex digits that
// follow: written in one piece, the 91 and the E's behind it would become part of the escape.
const std::wstring GS1_CODE = L"0104600000000001215abcde\x1d" L"91EE06\x1d" L"92" +
                              std::wstring(44, L'A');

}

TEST(Orbek50Marking, ACodeIsValidatedThenAcceptedOrDeclined)
{
    MarkingBench bench;
    Utils::Properties output;
    Parameters begin;
    begin.text(LIBRVK_PARAM_MARKING_CODE, L"\x1d" + GS1_CODE)
        .integer(LIBRVK_PARAM_MARKING_CODE_STATUS, 1)
        .integer(LIBRVK_PARAM_MARKING_PROCESSING_MODE, 0)
        .text(LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, L"1/2");
    ASSERT_EQ(bench.call(&Orbek50FiscalPrinter::beginMarkingCodeValidation, begin, output), 0);
    // the group separator in front is dropped; AI 92 of 44 characters that is no valid key: type 4
    EXPECT_EQ(bench.engine->code.size(), GS1_CODE.size());
    EXPECT_EQ(bench.engine->typeByte, 4u);
    // The exact offsets are left open. What matters is that both identifiers were found and that
    // 91 stands before 92.
    EXPECT_GT(bench.engine->offset91, 0u);
    EXPECT_GT(bench.engine->offset92, bench.engine->offset91);
    std::vector<int> tags;
    for (const Utils::TLV &tlv : bench.engine->attributes)
        tags.push_back(tlv.tag());
    // Compares order as well as content: the planned status, the processing mode and the fraction
    // each reach the engine as an attribute.
    EXPECT_EQ(tags, (std::vector<int>{2003, 2102, 1291}));
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_MARKING_CODE_VALIDATION_RESULT)->asInteger(), 3u);
    output.reset();

    Parameters none;
    // The code under validation is kept by the device between calls, so the status needs no input.
    ASSERT_EQ(bench.call(&Orbek50FiscalPrinter::getMarkingCodeValidationStatus, none, output), 0);
    EXPECT_TRUE(output.getLast(LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY)->asBool());
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT)->asInteger(), 15u);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_TLV_LIST)->asString(), L"2100;2106");
    ASSERT_NE(output.getLast(2100), nullptr);
    output.reset();
    ASSERT_EQ(bench.call(&Orbek50FiscalPrinter::acceptMarkingCode, none, output), 0);
    // The output was reset just before, so this 2106 was written by the acceptance and is not left
    // over from the status.
    EXPECT_EQ(output.getLast(2106)->asInteger(), 15u);
    output.reset();
    // Accepting is what puts the code into the device's marking table, where a later registration
    // looks for it.
    EXPECT_EQ(bench.link.device().markingTable().count(), 1u);

    // a second code declined: no code under validation afterwards
    Parameters second;
    // Length alone decides the type when no identifiers are found: 29 characters give type 1 here,
    // while 30 give 0 in the timeout test.
    second.text(LIBRVK_PARAM_MARKING_CODE, std::wstring(29, L'A'))
        .integer(LIBRVK_PARAM_MARKING_CODE_STATUS, 2)
        .integer(LIBRVK_PARAM_MARKING_PROCESSING_MODE, 0);
    ASSERT_EQ(bench.call(&Orbek50FiscalPrinter::beginMarkingCodeValidation, second, output), 0);
    EXPECT_EQ(bench.engine->typeByte, 1u) << "29 characters without identifiers";
    output.reset();
    ASSERT_EQ(bench.call(&Orbek50FiscalPrinter::declineMarkingCode, none, output), 0);
    // The first code is still in the marking table. The error means that no code is under
    // validation now, because the decline ended it.
    EXPECT_EQ(bench.call(&Orbek50FiscalPrinter::getMarkingCodeValidationStatus, none, output),
              LIBRVK_ERROR_NO_MARKING_CODE_IN_TABLE);
    // The refused status query and the resets left no trace, and the decline went to the engine
    // once.
    EXPECT_EQ(bench.engine->calls, (std::vector<std::string>{"begin", "accept", "begin", "decline"}));
}

TEST(Orbek50Marking, WrongInputsAreRefusedBeforeTheEngineIsAsked)
{
    // Each case spoils one input and leaves the others valid, so the expected error can have just
    // one cause.
    struct Case {
        const char *name;
        int status;
        int unit;  // -1: none
        const wchar_t *fraction;
        int type;  // -1: none
        int error;
    };
    const Case cases[] = {
        {"planned status 7", 7, -1, nullptr, -1, LIBRVK_ERROR_INVALID_MARKING_CODE_STATUS},
        {"measure unit 256", 1, 256, nullptr, -1, LIBRVK_ERROR_INVALID_MEASUREMENT_UNIT},
        {"fraction 2/2", 1, -1, L"2/2", -1, LIBRVK_ERROR_INVALID_QUANTITY},
        {"fraction 1/2/3", 1, -1, L"1/2/3", -1, LIBRVK_ERROR_INVALID_QUANTITY},
        {"type 7", 1, -1, nullptr, 7, LIBRVK_ERROR_INVALID_MARKING_CODE_TYPE},
    };
    MarkingBench bench;
    for (const Case &c : cases) {
        Parameters input;
        input.text(LIBRVK_PARAM_MARKING_CODE, std::wstring(30, L'B'))
            .integer(LIBRVK_PARAM_MARKING_CODE_STATUS, static_cast<std::uint32_t>(c.status))
            .integer(LIBRVK_PARAM_MARKING_PROCESSING_MODE, 0);
        // The optional inputs are left out altogether at -1 or null, since passing a placeholder
        // would itself be an input to be checked.
        if (c.unit >= 0)
            input.integer(LIBRVK_PARAM_MEASUREMENT_UNIT, static_cast<std::uint32_t>(c.unit));
        if (c.fraction)
            input.text(LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY, c.fraction);
        if (c.type >= 0)
            input.integer(LIBRVK_PARAM_MARKING_CODE_TYPE, static_cast<std::uint32_t>(c.type));
        Utils::Properties output;
        EXPECT_EQ(bench.call(&Orbek50FiscalPrinter::beginMarkingCodeValidation, input, output), c.error) << c.name;
        output.reset();
    }
    // Checked once after all the cases, which share the bench: a single refusal that came too late
    // would leave a begin in the log.
    EXPECT_TRUE(bench.engine->calls.empty());
    // without an engine the validation is not supported
    EmulatorDevice plain;
    plain.device().setMarkingImpl(nullptr);
    Parameters none;
    Utils::Properties output;
    EXPECT_EQ(errorOf([&] { plain.device().pingMarkingServer(none.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NOT_SUPPORTED);
}

TEST(Orbek50Marking, AnOfflineTimeoutFailsTheBeginningWhenATimeoutIsGiven)
{
    MarkingBench bench;
    // The engine itself returns normally; the failure is carried in its offline error. With a
    // timeout in the input the device turns 0x3636 into the expired-timeout error.
    bench.engine->offlineError = 0x3636;
    Parameters input;
    input.text(LIBRVK_PARAM_MARKING_CODE, std::wstring(30, L'C'))
        .integer(LIBRVK_PARAM_MARKING_CODE_STATUS, 1)
        .integer(LIBRVK_PARAM_MARKING_PROCESSING_MODE, 0)
        .integer(LIBRVK_PARAM_TIMEOUT, 5000);
    Utils::Properties output;
    EXPECT_EQ(bench.call(&Orbek50FiscalPrinter::beginMarkingCodeValidation, input, output),
              LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
    // The same input with another offline error: the beginning now succeeds, so the failure above
    // depends on the particular code and not on there being one.
    bench.engine->offlineError = 0x3432;
    EXPECT_EQ(bench.call(&Orbek50FiscalPrinter::beginMarkingCodeValidation, input, output), 0);
    // Unlike the clean validation in the first test, no result is given out, although the engine
    // still reported 3.
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(bench.engine->typeByte, 0u) << "30 characters without identifiers";
}
