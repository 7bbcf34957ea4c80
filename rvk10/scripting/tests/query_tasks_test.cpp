// The query tasks on the recording host: their answers key by key, the counters a register does
// not keep, the registration in both formats, a stored document in its full and short forms,
// the exchange reports, and the marking server's ping.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "task_script_fixture.h"

namespace {

// Builds the JSON object text that the recording host takes as its outputs. A value goes in as
// JSON source, so a text needs its own quotes: "1" becomes a number, "\"r1\"" a string.
std::string outputsOf(std::initializer_list<std::pair<int, std::string>> values)
{
    std::string text = "{";
    // The text starts as a lone brace of size 1, so the first entry gets no comma and later ones
    // do. An empty list ends up as "{}".
    for (const auto &[id, value] : values)
        text += (text.size() > 1 ? ", " : "") + output(id, value);
    return text + "}";
}

// Expected texts compared with this must have no spaces and must list an object's keys
// alphabetically, because Json::Value keeps its members sorted.
std::string compact(const Json::Value &value)
{
    std::string text = Rvk10::Utils::JsonUtils::jsonToCStringFast(value);
    // Drops the writer's last character, which therefore has to be a line end and not part of the
    // value. With a writer that adds none, the closing brace would be cut and the comparisons
    // would fail.
    return text.substr(0, text.size() - 1);
}

}

TEST_F(TaskScripts, QueriesAnswerTheRegistersValues)
{
    // One set of outputs serves all the cases below. The ISM error (7) and the OFD error (8)
    // differ on purpose, so that an answer which took the wrong one shows up.
    const std::string outputs = outputsOf({
        {LIBRVK_PARAM_FN_CHECK_MARK_TIME, "1"}, {LIBRVK_PARAM_SENDING_MARK_TIME, "2"},
        {LIBRVK_PARAM_MARKING_SERVER_EXCHANGE_TIME, "3"}, {LIBRVK_PARAM_FULL_SENDING_MARK_TIME, "6"},
        {LIBRVK_PARAM_MARKING_MODE_CHECKING_STATUS, std::to_string(LIBRVK_MCS_NO_MARK_FOR_CHECK)},
        {LIBRVK_PARAM_NOTICE_FREE_MEMORY, "99"}, {LIBRVK_PARAM_MARK_CHECKING_COUNT, "4"},
        {LIBRVK_PARAM_MARK_CHECKING_STAGE_IN_CASH, std::to_string(LIBRVK_MCST_SENDING)},
        {LIBRVK_PARAM_DOCUMENTS_COUNT, "2"}, {LIBRVK_PARAM_DOCUMENT_NUMBER, "40"}, {LIBRVK_PARAM_FN_ERROR, "5"},
        {LIBRVK_PARAM_FN_ERROR_TEXT, "\"нет связи\""}, {LIBRVK_PARAM_ISM_ERROR, "7"}, {LIBRVK_PARAM_OFD_ERROR, "8"},
        {LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY, "true"}, {LIBRVK_PARAM_SUM, "12.5"},
        {LIBRVK_PARAM_CHECK_MARKING_SERVER_READY, "true"}, {LIBRVK_PARAM_MARKING_SERVER_RESPONSE_TIME, "250"}});
    // With a nonzero error only the code is compared. A null key compares the whole result,
    // otherwise that one member, and an empty value means only success is checked here. The
    // pingIsm rows show two kinds of failure: a timeout or a refused call leaves the task's error
    // at 0 and appears as driverError inside the result, while a timeout given as text is refused
    // with a parse error.
    const struct {
        const char *type;
        std::string task;
        // Maps a host method to the error it returns. In the form with "after", that many calls
        // succeed first: {"error": 44, "after": 7} lets seven queryData calls pass and fails the
        // eighth.
        std::string failing;
        int error;
        const char *key;
        std::string value;
    } cases[] = {
        {"checkImcTime", "{}", R"({"fnQueryData": 11})", 0, nullptr,
         R"({"fmCheckTime":1,"fullTime":6,"sendingTime":2,"serverExchangeTime":3})"},
        {"checkImcWorkState", "{}", "{}", 0, "fm",
         R"({"checkingCount":4,"noticeFreeMemory":"","noticeIsBegin":false,"noticeUnsentCount":0,"soldImcCount":0,"status":"noImcForCheck"})"},
        {"checkImcWorkState", "{}", "{}", 0, "ecr", R"({"stage":"send","status":"notExecuted","type":"modeStandAlone"})"},
        {"ofdExchangeStatus", "{}", "{}", 0, "warnings", R"({"dataForSendIsEmpty":true})"},
        {"ofdExchangeStatus", "{}", R"({"fnQueryData": {"error": 44, "after": 1}})", 44, nullptr, ""},
        {"ismExchangeStatus", "{}", "{}", 0, "errors", ""},
        {"getDepartmentSum", "{}", "{}", 0, "departmentSum", ""},
        {"getDepartmentSum", "{}", R"({"queryData": {"error": 44, "after": 7}})", 44, nullptr, ""},
        {"pingIsm", "{}", "{}", 0, nullptr, R"({"ready":true,"time":250})"},
        {"pingIsm", R"({"timeout": 0})", "{}", 0, nullptr,
         R"({"driverError":{"code":421,"description":"Превышен таймаут ожидания ответа от сервера","error":"responseTimeout"}})"},
        {"pingIsm", "{}", R"({"pingMarkingServer": 11})", 0, nullptr,
         R"({"driverError":{"code":11,"description":"ошибка 11"}})"},
        {"pingIsm", "{}", R"({"getMarkingServerStatus": 422})", 0, nullptr,
         R"({"driverError":{"code":422,"description":"ошибка 422","error":"noImcInTable"}})"},
        {"pingIsm", R"({"timeout": "5"})", "{}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR, nullptr, ""},
    };
    for (const auto &c : cases) {
        // The type alone would not identify a case, as pingIsm has five of them, so the task and
        // the failing calls are added to the trace.
        SCOPED_TRACE(std::string(c.type) + " " + c.task + " " + c.failing);
        const Json::Value root = record("", c.type, c.task, c.failing, outputs);
        const Json::Value &answer = root["answer"];
        EXPECT_EQ(answer["error"].asInt(), c.error);
        if (c.error)
            continue;
        // The const operator[] returns a null value for a missing member and does not insert it,
        // so an absent key shows up as "null" in the comparison.
        const Json::Value &result = c.key ? answer["result"][c.key] : answer["result"];
        if (!c.value.empty()) {
            EXPECT_EQ(compact(result), c.value);
        }
    }
    // The answers whose value was left empty in the table are looked at member by member from here
    // on.
    const Json::Value ism = record("", "ismExchangeStatus", "{}", "{}", outputs)["answer"]["result"];
    EXPECT_EQ(ism["errors"]["ism"]["code"].asInt(), 7);
    // The outputs hold an OFD error too, so its absence shows that the ISM answer reports only its
    // own exchange.
    EXPECT_FALSE(ism["errors"].isMember("ofd"));
    EXPECT_EQ(ism["status"]["notSentFirstNoticeNumber"].asInt(), 40);
    const Json::Value ofd = record("", "ofdExchangeStatus", "{}", "{}", outputs)["answer"]["result"];
    EXPECT_EQ(ofd["errors"]["ofd"]["code"].asInt(), 8);
    EXPECT_EQ(ofd["errors"]["fn"]["description"].asString(), "нет связи");
    EXPECT_EQ(ofd["status"]["notSentCount"].asInt(), 2);
    EXPECT_TRUE(ofd["status"].isMember("lastSuccessKeysUpdate"));
    const Json::Value departments = record("", "getDepartmentSum", "{}", "{}", outputs)["answer"]["result"]["departmentSum"];
    EXPECT_EQ(departments.size(), 5u);
    // The last department and the last receipt type stand for the whole walk over the sums; 12.5
    // is the one sum the host gives.
    EXPECT_DOUBLE_EQ(departments["department5"]["buyReturn"].asDouble(), 12.5);
}

TEST_F(TaskScripts, TotalsLeaveOutWhatTheRegisterDoesNotKeep)
{
    // The payments count of 8 decides how many payment kinds the shift totals ask for.
    const std::string outputs = outputsOf({{LIBRVK_PARAM_CAP_PAYMENTS_COUNT, "8"}, {LIBRVK_PARAM_SUM, "10"},
                                           {LIBRVK_PARAM_DOCUMENTS_COUNT, "3"}, {LIBRVK_PARAM_SHIFT_NUMBER, "9"}});
    const Json::Value shift = record("", "getShiftTotals", "{}", "{}", outputs)["answer"];
    EXPECT_EQ(shift["error"].asInt(), 0);
    const Json::Value &sell = shift["result"]["shiftTotals"]["receipts"]["sell"];
    EXPECT_EQ(sell["count"].asInt(), 3);
    // Eight kinds make five named ones and three numbered from 5, that is 5, 6 and 7. The names
    // come back sorted, so the expected list is alphabetical and not in the register's order.
    EXPECT_EQ(sell["payments"].getMemberNames(),
              (std::vector<std::string>{"cash", "credit", "electronically", "other", "prepaid", "userPaymentType-5",
                                        "userPaymentType-6", "userPaymentType-7"}));
    EXPECT_EQ(shift["result"]["shiftTotals"]["shiftNumber"].asInt(), 9);
    // With a count of 5 only the named kinds remain and no userPaymentType member appears.
    EXPECT_EQ(record("", "getShiftTotals", "{}", "{}", outputsOf({{LIBRVK_PARAM_CAP_PAYMENTS_COUNT, "5"}}))
                  ["answer"]["result"]["shiftTotals"]["receipts"]["buy"]["payments"].size(), 5u);

    // Here queryData fails with the given code. An expected error of 0 means the code is taken as
    // "not kept" and the value is left out. An invalid payment type is tolerated by the shift
    // totals but ends the overall ones, and an unrelated error such as 44 ends the task.
    const struct {
        const char *type;
        int failure;
        int error;
    } cases[] = {
        {"getShiftTotals", LIBRVK_ERROR_INVALID_PAYMENT_TYPE, 0},
        {"getShiftTotals", LIBRVK_ERROR_NOT_SUPPORTED, 0},
        {"getShiftTotals", 44, 44},
        {"getOverallTotals", LIBRVK_ERROR_NOT_SUPPORTED, 0},
        {"getOverallTotals", LIBRVK_ERROR_INVALID_PAYMENT_TYPE, LIBRVK_ERROR_INVALID_PAYMENT_TYPE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.failure));
        const Json::Value root = record("", c.type, "{}", R"({"queryData": )" + std::to_string(c.failure) + "}", outputs);
        EXPECT_EQ(root["answer"]["error"].asInt(), c.error);
        if (c.error)
            continue;
        const Json::Value totals = root["answer"]["result"][std::string(c.type) == "getShiftTotals" ? "shiftTotals"
                                                                                                     : "overallTotals"];
        for (const char *receipt : {"sell", "sellReturn", "buy", "buyReturn"}) {
            const Json::Value &r = totals["receipts"][receipt];
            // A value the register does not keep is missing from the answer; it is not reported as
            // zero.
            EXPECT_FALSE(r.isMember("sum")) << receipt;
            // The shift's receipts always carry their payments, the overall ones only when there are some.
            EXPECT_EQ(r.isMember("payments"), std::string(c.type) == "getShiftTotals") << receipt;
        }
    }
}

TEST_F(TaskScripts, RegistrationInfoOfBothFormats)
{
    // The same outputs serve both formats and only tag 1209 differs, so any difference between the
    // two answers comes from the format. The tag value has bits 5 and 9 set (32 + 512 = 544), and
    // the setting value 2 is what each setting read gets.
    const auto registration = [](int version) {
        return outputsOf({{1209, std::to_string(version)}, {1048, "\"ООО Ромашка\""}, {1062, "9"},
                          {1057, std::to_string(LIBRVK_AT_PAYING_AGENT)}, {1009, "\"ул. Мира 1\""}, {1108, "true"},
                          {LIBRVK_PARAM_TAG_VALUE, std::to_string((1 << 5) | (1 << 9))},
                          {LIBRVK_PARAM_CATERING, "true"}, {LIBRVK_PARAM_SETTING_VALUE, "2"}});
    };
    const Json::Value old = record("", "getRegistrationInfo", "{}", "{}", registration(LIBRVK_FFD_1_0_5))["answer"];
    EXPECT_EQ(old["error"].asInt(), 0);
    const Json::Value &organization = old["result"]["organization"];
    // Tag 1062 is a bit mask: 9 is 1 + 8, two bits, hence two taxation types.
    EXPECT_EQ(compact(organization["taxationTypes"]), R"(["osn","envd"])");
    EXPECT_EQ(compact(organization["agents"]), R"(["payingAgent"])");
    EXPECT_EQ(organization["address"], organization["paymentsAddress"]);
    EXPECT_FALSE(old["result"].isMember("ism"));
    EXPECT_TRUE(old["result"]["device"]["internet"].asBool()) << "from tag 1108";
    // Bit 9 is set in the tag value, yet the older format must not read the device's signs from
    // it.
    EXPECT_FALSE(old["result"]["device"]["service"].asBool());
    // The outputs say catering is true, but before format 1.2 the member must be absent, not
    // false.
    EXPECT_FALSE(old["result"]["device"].isMember("catering"));
    EXPECT_EQ(old["result"]["device"]["ffdVersion"].asString(), "1.05");
    EXPECT_EQ(old["result"]["device"]["ofdChannel"].asString(), "ethernet");
    EXPECT_EQ(old["result"]["device"]["defaultTaxationType"].asString(), "usnIncome");
    EXPECT_EQ(old["result"]["ofd"]["port"].asInt(), 2);

    const Json::Value current = record("", "getRegistrationInfo", "{}", "{}", registration(LIBRVK_FFD_1_2));
    const Json::Value &device = current["answer"]["result"]["device"];
    EXPECT_TRUE(device["internet"].asBool()) << "bit 5 of tag 1290";
    EXPECT_TRUE(device["service"].asBool()) << "bit 9 of tag 1290";
    EXPECT_FALSE(device["bso"].asBool());
    EXPECT_TRUE(device["catering"].asBool());
    EXPECT_TRUE(current["answer"]["result"].isMember("ism"));
    // The calls are counted from 0, so this is the third fnQueryData. Another query placed before
    // it in the task would shift the index.
    EXPECT_TRUE(hasParam(paramsOf(current, "fnQueryData", 2), LIBRVK_PARAM_TAG_NUMBER, 1290));
    // The first fnQueryData succeeds and the second fails; its error becomes the error of the task
    // and no partial registration counts as success.
    EXPECT_EQ(record("", "getRegistrationInfo", "{}", R"({"fnQueryData": {"error": 44, "after": 1}})",
                     registration(LIBRVK_FFD_1_2))["answer"]["error"].asInt(), 44);
}

TEST_F(TaskScripts, AStoredDocumentInItsFullAndShortForms)
{
    // Two records of tag 1040 (0x0410), each the bytes 01 02.
    const auto full = [](bool repeatable) {
        // The host returns the same record at each read, so only the repeatable flag decides how
        // equal tag numbers are put together.
        return outputsOf({{LIBRVK_PARAM_TAG_NUMBER, "1040"}, {LIBRVK_PARAM_TAG_TYPE, std::to_string(LIBRVK_TAG_TYPE_ARRAY)},
                          {LIBRVK_PARAM_TAG_VALUE, "[1, 2]"}, {LIBRVK_PARAM_TAG_IS_REPEATABLE, repeatable ? "true" : "false"},
                          {LIBRVK_PARAM_FN_DOCUMENT_TYPE, std::to_string(LIBRVK_FN_DOC_OPEN_SHIFT)},
                          {LIBRVK_PARAM_RECORDS_ID, "\"r1\""}});
    };
    // Two reads succeed and the third returns 30, which ends the list: the answer's error is still
    // 0.
    const std::string twoRecords = R"({"readNextRecord": {"error": 30, "after": 2}})";
    const Json::Value raw = record("", "getFnDocument", R"({"fiscalDocumentNumber": 3, "withRawData": true})", twoRecords,
                                   full(false))["answer"];
    EXPECT_EQ(raw["error"].asInt(), 0);
    // A tag that is not repeatable stays a single value even when it is read twice.
    EXPECT_EQ(compact(raw["result"]["documentTLV"]), R"({"1040":"0102","fiscalDocumentType":"openShift","short":false})");
    // The raw data keeps both records, one after the other, though the tag map above holds the
    // number once.
    EXPECT_EQ(raw["result"]["rawData"].asString(), "EAQCAAECEAQCAAEC");
    const Json::Value repeated = record("", "getFnDocument", R"({"fiscalDocumentNumber": 3})", twoRecords, full(true));
    EXPECT_EQ(compact(repeated["answer"]["result"]["documentTLV"]["1040"]), R"(["0102","0102"])");
    EXPECT_FALSE(repeated["answer"]["result"].isMember("rawData"));
    // The reading is closed with the identifier the host gave for it, r1.
    EXPECT_TRUE(hasParam(paramsOf(repeated, "endReadRecords"), LIBRVK_PARAM_RECORDS_ID, "r1"));

    // Without tag data in the storage: the short form, or the error when raw data was asked for.
    const std::string receipt = outputsOf({{LIBRVK_PARAM_FN_DOCUMENT_TYPE, std::to_string(LIBRVK_FN_DOC_RECEIPT)},
                                           {LIBRVK_PARAM_DATE_TIME, "1710513000000"}, {LIBRVK_PARAM_DOCUMENT_NUMBER, "12"},
                                           {LIBRVK_PARAM_FISCAL_SIGN, "2748"}, {1020, "1500"}, {1054, "1"},
                                           {LIBRVK_PARAM_SERIAL_NUMBER, "\"9999078900001234\""}});
    // The storage refuses at the start of the reading, before any record is read.
    const std::string noData = R"({"beginReadRecords": )" + std::to_string(LIBRVK_ERROR_FN_NO_MORE_DATA) + "}";
    const Json::Value brief = record("", "getFnDocument", R"({"fiscalDocumentNumber": 12})", noData, receipt)["answer"];
    EXPECT_EQ(brief["error"].asInt(), 0);
    const Json::Value &tags = brief["result"]["documentTLV"];
    EXPECT_TRUE(tags["short"].asBool());
    // The fiscal sign is written in hexadecimal: 2748 = 10 * 256 + 11 * 16 + 12, which gives ABC.
    // The qr text below keeps the decimal form.
    EXPECT_EQ(tags["1077"].asString(), "ABC") << "an odd number of digits, no leading zero";
    EXPECT_EQ(tags["fiscalDocumentType"].asString(), "receipt");
    // 1710513000000 ms is 14:30 on 15 March 2024 when read as UTC, and it is printed unshifted and
    // without seconds. The sum 1500 gets two decimals, and n is the value of tag 1054.
    EXPECT_EQ(tags["qr"].asString(), "t=20240315T1430&s=1500.00&fn=9999078900001234&i=12&fp=2748&n=1");
    // The short form has no records to build raw data from, so a task that asks for raw data gets
    // the storage's error instead.
    const Json::Value refused = record("", "getFnDocument", R"({"fiscalDocumentNumber": 12, "withRawData": true})", noData,
                                       receipt)["answer"];
    EXPECT_EQ(refused["error"].asInt(), LIBRVK_ERROR_FN_NO_MORE_DATA);
    EXPECT_EQ(refused["errorDescription"].asString(), "В ФН нет запрошенных данных");
    // The document number must be a JSON number; the same digits as text are refused.
    EXPECT_EQ(record("", "getFnDocument", R"({"fiscalDocumentNumber": "12"})")["answer"]["error"].asInt(),
              LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
    // Only the "no more data" error leads to the short form. Any other error from beginReadRecords
    // is the answer.
    EXPECT_EQ(record("", "getFnDocument", R"({"fiscalDocumentNumber": 12})", R"({"beginReadRecords": 44})")
                  ["answer"]["error"].asInt(), 44);
}

// The register's clock is the zone's wall-clock time; its text carries the offset the zone has at
// that time: daylight saving as on that date (also a date in the other half of the year from
// today's), odd offsets, midnight and either side of a change of the clocks.
TEST_F(TaskScripts, DateTimesCarryTheOffsetOfTheirOwnDate)
{
    const char *const before = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. After the loop the
    // pointer is only tested for null, which tells an unset TZ from an empty one.
    const std::string saved = before ? before : "";
    // The October rows stop at 01:59 and resume at 03:00, since the hour between occurs twice that
    // night and its offset would be ambiguous. Lord Howe moves its clocks by half an hour, and
    // Kathmandu has an offset of 5:45 all year.
    const struct {
        const char *zone;
        int year, month, day, hour, minute, second;
        const char *text;
    } cases[] = {
        {"Europe/Berlin", 2027, 1, 15, 12, 0, 0, "2027-01-15T12:00:00+01:00"},
        {"Europe/Berlin", 2027, 7, 15, 12, 0, 0, "2027-07-15T12:00:00+02:00"},
        {"Europe/Berlin", 2027, 7, 1, 0, 0, 0, "2027-07-01T00:00:00+02:00"},
        {"Europe/Berlin", 2027, 3, 28, 1, 59, 59, "2027-03-28T01:59:59+01:00"},
        {"Europe/Berlin", 2027, 3, 28, 3, 0, 0, "2027-03-28T03:00:00+02:00"},
        {"Europe/Berlin", 2027, 10, 31, 1, 59, 0, "2027-10-31T01:59:00+02:00"},
        {"Europe/Berlin", 2027, 10, 31, 3, 0, 0, "2027-10-31T03:00:00+01:00"},
        {"America/New_York", 2027, 1, 15, 23, 30, 0, "2027-01-15T23:30:00-05:00"},
        {"America/New_York", 2027, 7, 15, 23, 30, 0, "2027-07-15T23:30:00-04:00"},
        {"Australia/Lord_Howe", 2027, 1, 15, 0, 30, 0, "2027-01-15T00:30:00+11:00"},
        {"Australia/Lord_Howe", 2027, 7, 15, 0, 30, 0, "2027-07-15T00:30:00+10:30"},
        {"Asia/Kathmandu", 2027, 1, 15, 12, 0, 0, "2027-01-15T12:00:00+05:45"},
        {"Asia/Kathmandu", 2027, 7, 15, 12, 0, 0, "2027-07-15T12:00:00+05:45"},
        {"Europe/Moscow", 2027, 1, 1, 0, 0, 0, "2027-01-01T00:00:00+03:00"},
        {"Europe/Moscow", 2027, 7, 15, 23, 59, 59, "2027-07-15T23:59:59+03:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the new TZ at once. The setting holds for the whole process,
        // so it has to be undone after the loop.
        tzset();
        std::tm wall{};
        // std::tm counts years from 1900 and months from 0, so January 2027 is 127 and 0.
        wall.tm_year = c.year - 1900;
        wall.tm_mon = c.month - 1;
        wall.tm_mday = c.day;
        wall.tm_hour = c.hour;
        wall.tm_min = c.minute;
        wall.tm_sec = c.second;
        // timegm reads the fields as UTC, so the number stands for the wall-clock time itself,
        // whatever the zone. For Berlin, 12:00 in January is sent as 12:00 UTC and must come back
        // as 12:00 with +01:00, not as 13:00. The cast comes before the multiplication so that it
        // is done in 64 bits.
        const std::string ms = std::to_string(static_cast<long long>(timegm(&wall)) * 1000);
        const Json::Value answer =
            record("", "getDeviceStatus", "{}", "{}", outputsOf({{LIBRVK_PARAM_DATE_TIME, ms}}))["answer"];
        // EXPECT and not ASSERT: a failed case must not leave the test before TZ is restored
        // below.
        EXPECT_EQ(answer["result"]["deviceStatus"]["currentDateTime"].asString(), c.text);
    }
    // Without this the tests that run later in the same process would work in the zone of the last
    // case.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(TaskScripts, TheExchangeReportAnswersItsDocument)
{
    const Json::Value root = record("", "reportOfdExchangeStatus", R"({"operator": {"name": "Кассир"}, "address": "ул. Мира 1"})",
                                    "{}", FISCAL_OUTPUTS);
    const std::vector<std::string> names = callNames(root);
    // Guards the begin() + 6 below, which would run past the end of a shorter list.
    ASSERT_GE(names.size(), 6u);
    // Only the first six calls are fixed. Their order matters: the login comes before the report,
    // and the document's data are queried after it.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"cancelReceipt", "operatorLogin", "fnQueryData", "fnQueryData", "report",
                                        "queryData"}));
    EXPECT_TRUE(hasParam(paramsOf(root, "report"), LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_OFD_EXCHANGE_STATUS));
    EXPECT_TRUE(hasParam(paramsOf(root, "report"), 1009, "ул. Мира 1"));
    EXPECT_EQ(root["answer"]["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);
    // Here the report itself succeeds and the query after it fails, which still makes the task
    // fail.
    const Json::Value closed = record("", "reportOfdExchangeStatus", "{}", R"({"queryData": 73})", FISCAL_OUTPUTS);
    EXPECT_EQ(closed["answer"]["error"].asInt(), LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT);
    // Even after that error the task goes on to its closing call, so the setting is not left
    // switched off.
    EXPECT_EQ(callNames(closed).back(), "enableAutoCliche");
    EXPECT_EQ(record("", "reportOfdExchangeStatus", "{}", R"({"report": 44})", FISCAL_OUTPUTS)["answer"]["error"].asInt(), 44);
}
