// The fiscal storage answers of a register in non-fiscal mode.
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "services/fake_orbek50_device.h"
#include "services/orbek50_nonfiscal_emulator.h"

using namespace ServicesTest;
using Rvk10::FiscalPrinter::Orbek::Orbek50NonFiscalEmulator;

namespace {

// Runs one table of storage queries twice against the emulator: with device flags equal to 0x40
// each row must give its own error and parameter ids, and with other flags the same rows must be
// refused with nothing written. A row's input function fills a parameter list, query() passes it
// to an emulator built on a fake device and turns a normal return or a thrown driver exception
// into an Outcome. The last test reads the values themselves, through the output list that stays
// with the caller. Flags, model and clock are set on the device before the first query that
// depends on them.
constexpr unsigned NON_FISCAL = 0x40;

// Starts as success with no parameters. The ids sit in a vector, so comparing two outcomes checks
// their order and number as well as their presence.
struct Outcome {
    int error = 0;
    std::vector<int> ids;
};

// The caller owns the output list and can read values from it after the call; the input and user
// lists live just for this one query.
Outcome query(FakeOrbek50Device &device, const std::function<void(Params &)> &input, Params &output)
{
    // A new emulator for each query means that nothing but the device can carry state from one
    // query to the next.
    Orbek50NonFiscalEmulator emulator(&device);
    Params in, user;
    input(in);
    Outcome outcome;
    try {
        emulator.fnQueryData(in.list, output.list, user.list);
    } catch (const Rvk10::Utils::Exception &error) {
        // Just the driver's own exception becomes an error code; another exception type would
        // leave query() and fail the test.
        outcome.error = error.code();
    }
    // Read after the catch on purpose: parameters written before a throw would show up here, and
    // the failing rows expect an empty list.
    outcome.ids = output.ids();
    return outcome;
}

// The type is captured by value because the returned function is stored in CASES and called long
// after this function's argument is gone.
std::function<void(Params &)> dataType(int type)
{
    return [type](Params &p) { p.integer(LIBRVK_PARAM_FN_DATA_TYPE, type); };
}

std::function<void(Params &)> tagQuery(int type, int tag)
{
    return [type, tag](Params &p) { p.integer(LIBRVK_PARAM_FN_DATA_TYPE, type).integer(LIBRVK_PARAM_TAG_NUMBER, tag); };
}

// Defined above CASES because that table copies it while it is being initialised, and objects of
// one source file are initialised in the order of their definitions.
const std::vector<int> TAG_ANSWER = {LIBRVK_PARAM_TAG_VALUE, LIBRVK_PARAM_TAG_TYPE, LIBRVK_PARAM_TAG_NAME,
                                     LIBRVK_PARAM_TAG_IS_COMPLEX, LIBRVK_PARAM_TAG_IS_REPEATABLE};

struct Case {
    const char *name;
    std::function<void(Params &)> input;
    Outcome expected;
};

// Rows pair an input with the exact answer. Some differ in one detail: a document query without a
// number is a missing parameter, while with number 5 it reports no more data. The last row gives
// two data types, the first unsupported and the second answered, so its single id proves that the
// later one wins.
const std::vector<Case> CASES = {
    {"tag value", tagQuery(LIBRVK_FNDT_TAG_VALUE, 1062), {0, TAG_ANSWER}},
    {"registration TLV answers as tag value", tagQuery(LIBRVK_FNDT_REGISTRATION_TLV, 1209), {0, TAG_ANSWER}},
    {"tag the emulator lacks", tagQuery(LIBRVK_FNDT_TAG_VALUE, 1040), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"tag value without a tag number", dataType(LIBRVK_FNDT_TAG_VALUE), {LIBRVK_ERROR_NO_REQUIRED_PARAM, {}}},
    {"no data type", [](Params &p) { p.integer(LIBRVK_PARAM_TAG_NUMBER, 1062); }, {LIBRVK_ERROR_NO_REQUIRED_PARAM, {}}},
    {"exchange status", dataType(LIBRVK_FNDT_OFD_EXCHANGE_STATUS),
     {0, {LIBRVK_PARAM_OFD_EXCHANGE_STATUS, LIBRVK_PARAM_OFD_MESSAGE_READ, LIBRVK_PARAM_DOCUMENTS_COUNT,
          LIBRVK_PARAM_DOCUMENT_NUMBER, LIBRVK_PARAM_DATE_TIME}}},
    {"storage info", dataType(LIBRVK_FNDT_FN_INFO),
     {0, {LIBRVK_PARAM_FN_FLAGS, LIBRVK_PARAM_FN_STATE, LIBRVK_PARAM_FN_NEED_REPLACEMENT,
          LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED, LIBRVK_PARAM_FN_MEMORY_OVERFLOW, LIBRVK_PARAM_FN_OFD_TIMEOUT,
          LIBRVK_PARAM_FN_CRITICAL_ERROR, LIBRVK_PARAM_SERIAL_NUMBER, LIBRVK_PARAM_FN_VERSION, LIBRVK_PARAM_FN_TYPE,
          LIBRVK_PARAM_FN_EXECUTION, LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI}}},
    {"last registration", dataType(LIBRVK_FNDT_LAST_REGISTRATION),
     {0, {LIBRVK_PARAM_REGISTRATIONS_COUNT, LIBRVK_PARAM_DATE_TIME, LIBRVK_PARAM_DOCUMENT_NUMBER}}},
    {"last receipt", dataType(LIBRVK_FNDT_LAST_RECEIPT), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"last document", dataType(LIBRVK_FNDT_LAST_DOCUMENT), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"shift", dataType(LIBRVK_FNDT_SHIFT), {0, {LIBRVK_PARAM_SHIFT_NUMBER, LIBRVK_PARAM_RECEIPT_NUMBER}}},
    {"FFD versions", dataType(LIBRVK_FNDT_FFD_VERSIONS),
     {0, {LIBRVK_PARAM_DEVICE_FFD_VERSION, LIBRVK_PARAM_FN_FFD_VERSION, LIBRVK_PARAM_FFD_VERSION,
          LIBRVK_PARAM_DATE_TIME, LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION,
          LIBRVK_PARAM_VERSION, LIBRVK_PARAM_FN_MAX_FFD_VERSION}}},
    {"validity", dataType(LIBRVK_FNDT_VALIDITY),
     {0, {LIBRVK_PARAM_REGISTRATIONS_REMAIN, LIBRVK_PARAM_REGISTRATIONS_COUNT, LIBRVK_PARAM_DATE_TIME}}},
    {"registration info", dataType(LIBRVK_FNDT_REG_INFO),
     {0, {1060, 1009, 1017, 1018, 1046, 1048, 1117, 1187, 1037, 1036, 1062, 1209, 1001, 1057, 1002, 1056, 1108,
          1109, 1110, 1126, 1193, 1207}}},
    {"documents in shift", dataType(LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"errors", dataType(LIBRVK_FNDT_ERRORS),
     {0, {LIBRVK_PARAM_DATE_TIME, LIBRVK_PARAM_NETWORK_ERROR, LIBRVK_PARAM_NETWORK_ERROR_TEXT, LIBRVK_PARAM_OFD_ERROR,
          LIBRVK_PARAM_OFD_ERROR_TEXT, LIBRVK_PARAM_FN_ERROR, LIBRVK_PARAM_FN_ERROR_TEXT}}},
    {"ticket", dataType(LIBRVK_FNDT_TICKET_BY_DOC_NUMBER), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"document by number without a number", dataType(LIBRVK_FNDT_DOCUMENT_BY_NUMBER),
     {LIBRVK_ERROR_NO_REQUIRED_PARAM, {}}},
    {"document by number: none is kept",
     [](Params &p) { p.integer(LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_DOCUMENT_BY_NUMBER).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 5); },
     {LIBRVK_ERROR_FN_NO_MORE_DATA, {}}},
    {"error detail", dataType(LIBRVK_FNDT_ERROR_DETAIL), {0, {LIBRVK_PARAM_FN_ERROR_DATA}}},
    {"days remaining", dataType(LIBRVK_FNDT_VALIDITY_DAYS), {0, {LIBRVK_PARAM_FN_DAYS_REMAIN}}},
    {"free memory", dataType(LIBRVK_FNDT_FREE_MEMORY), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"totals", dataType(LIBRVK_FNDT_TOTALS), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"marking errors", dataType(LIBRVK_FNDT_ISM_ERRORS), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"marking exchange", dataType(LIBRVK_FNDT_ISM_EXCHANGE_STATUS), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"marking mode", dataType(LIBRVK_FNDT_MARKING_MODE_STATUS), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"mark check time", dataType(LIBRVK_FNDT_CHECK_MARK_TIME), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"receipt size", dataType(LIBRVK_FNDT_RECEIPT_SIZE), {0, {LIBRVK_PARAM_RECEIPT_SIZE}}},
    {"notifications", dataType(LIBRVK_FNDT_NOTIFICATION_STATUS), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"past the last data type", dataType(25), {LIBRVK_ERROR_NOT_SUPPORTED, {}}},
    {"the later of two data types",
     [](Params &p) { p.integer(LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_LAST_RECEIPT).integer(LIBRVK_PARAM_FN_DATA_TYPE, LIBRVK_FNDT_VALIDITY_DAYS); },
     {0, {LIBRVK_PARAM_FN_DAYS_REMAIN}}},
};

}

TEST(NonFiscalEmulator, AnswersEachDataTypeInNonFiscalMode)
{
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.name);
        // The device is built anew for each row, so no answer can depend on the rows before it.
        FakeOrbek50Device device;
        device.flags = NON_FISCAL;
        Params output;
        const Outcome outcome = query(device, c.input, output);
        EXPECT_EQ(outcome.error, c.expected.error);
        EXPECT_EQ(outcome.ids, c.expected.ids);
    }
}

// Walks the same table but ignores the expected outcomes: rows that succeed or lack a parameter in
// the test above must give the not-supported error here too, so the mode has to be checked before
// the input.
TEST(NonFiscalEmulator, LeavesRegisteredAndFiscalModeDevicesToTheirStorage)
{
    // 0x42 contains the 0x40 bit as well as 0x02, so testing for 0x40 alone would wrongly answer
    // in the third round.
    for (unsigned flags : {0x00u, 0x02u, 0x42u}) {
        for (const Case &c : CASES) {
            SCOPED_TRACE(c.name);
            FakeOrbek50Device device;
            device.flags = flags;
            Params output;
            EXPECT_EQ(query(device, c.input, output).error, LIBRVK_ERROR_NOT_SUPPORTED) << flags;
            // A refusal must leave the output untouched.
            EXPECT_TRUE(output.ids().empty());
        }
    }
}

TEST(NonFiscalEmulator, PlaceholderValues)
{
    FakeOrbek50Device device;
    device.flags = NON_FISCAL;
    // Comes back below as LIBRVK_PARAM_VERSION.
    device.model = 76;
    device.clock = 1712345678;

    Params tag;
    // ASSERT rather than EXPECT: after a failed query the parameters read next might be absent,
    // and their pointers are dereferenced.
    ASSERT_EQ(query(device, tagQuery(LIBRVK_FNDT_TAG_VALUE, 1062), tag).error, 0);
    // A tag query gives this value as raw bytes: 0x37 is 55, the number the registration info
    // below reports for the same tag 1062.
    EXPECT_EQ(tag.get(LIBRVK_PARAM_TAG_VALUE)->asArray(), hex({0x37}));
    EXPECT_EQ(static_cast<int>(tag.get(LIBRVK_PARAM_TAG_TYPE)->asInteger()), LIBRVK_TAG_TYPE_BYTE);
    EXPECT_FALSE(tag.get(LIBRVK_PARAM_TAG_IS_COMPLEX)->asBool());
    Params ffd;
    ASSERT_EQ(query(device, tagQuery(LIBRVK_FNDT_REGISTRATION_TLV, 1209), ffd).error, 0);
    // Here the two answers differ: the tag query gives the raw byte 3 for tag 1209, the
    // registration info the number 110.
    EXPECT_EQ(ffd.get(LIBRVK_PARAM_TAG_VALUE)->asArray(), hex({0x03}));
    Params address;
    ASSERT_EQ(query(device, tagQuery(LIBRVK_FNDT_TAG_VALUE, 1009), address).error, 0);
    // The form of the value follows the tag: text for 1009, a byte array for 1062 and 1209.
    EXPECT_EQ(address.get(LIBRVK_PARAM_TAG_VALUE)->asString(), L"Адрес расчетов");

    Params info;
    ASSERT_EQ(query(device, dataType(LIBRVK_FNDT_REG_INFO), info).error, 0);
    EXPECT_EQ(info.get(1209)->asInteger(), 110u);
    EXPECT_EQ(info.get(1062)->asInteger(), 55u);
    EXPECT_EQ(info.get(1048)->asString(), L"Пользователь");
    EXPECT_EQ(info.get(1037)->asString(), L"0000000001007644");
    EXPECT_EQ(info.get(1060)->asString(), L"www.nalog.gov.ru");

    Params versions;
    ASSERT_EQ(query(device, dataType(LIBRVK_FNDT_FFD_VERSIONS), versions).error, 0);
    EXPECT_EQ(versions.get(LIBRVK_PARAM_VERSION)->asInteger(), 76u);
    // A fixed moment, midnight UTC (17246 times 86400 seconds), that does not follow the device
    // clock set above.
    EXPECT_EQ(versions.get(LIBRVK_PARAM_DATE_TIME)->asTime_t(), 1490054400);

    Params errors;
    ASSERT_EQ(query(device, dataType(LIBRVK_FNDT_ERRORS), errors).error, 0);
    // Unlike the date of the versions answer, this one is the device clock.
    EXPECT_EQ(errors.get(LIBRVK_PARAM_DATE_TIME)->asTime_t(), 1712345678);
    EXPECT_EQ(errors.get(LIBRVK_PARAM_FN_ERROR_TEXT)->asString(), L"Ошибок нет");
    EXPECT_EQ(errors.get(LIBRVK_PARAM_NETWORK_ERROR_TEXT)->asString(), L"Ошибок нет");

    Params storage;
    ASSERT_EQ(query(device, dataType(LIBRVK_FNDT_FN_INFO), storage).error, 0);
    EXPECT_EQ(storage.get(LIBRVK_PARAM_SERIAL_NUMBER)->asString(), L"0000000000000000");
    EXPECT_EQ(storage.get(LIBRVK_PARAM_FN_STATE)->asInteger(), 3u);
}
