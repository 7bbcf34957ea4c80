// The record readers of a protocol 5.0 device over a scripted device.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "services/error_code_of.h"
#include "services/fake_orbek50_device.h"
#include "services/orbek50_document_tlvs_report.h"
#include "services/orbek50_download_firmware_report.h"
#include "services/orbek50_fn_quantity_counters_report.h"
#include "services/orbek50_fn_sum_counters_report.h"
#include "services/orbek50_fn_unsent_counters_report.h"
#include "services/orbek50_registration_tlvs_report.h"
#include "services/orbek50_reports.h"
#include "services/orbek50_run_command_report.h"
#include "services/orbek50_scripts_info_report.h"
#include "utils/tlv.h"

using namespace ServicesTest;
using namespace Rvk10::FiscalPrinter::Orbek;
using Rvk10::FiscalPrinter::AbstractReport;
using Rvk10::Utils::TLV;

namespace {

Rvk10::Utils::Exception fails(int code)
{
    return FakeOrbek50Device::failure(code);
}

// What a reading gives: the error of beginReport (its outputs are kept) and the records.
struct Reading {
    int error = 0;
    Params header;
    std::vector<std::unique_ptr<Params>> records;
};

void readRecords(AbstractReport &report, Reading &reading)
{
    reading.error = codeOf([&] { report.beginReport(reading.header.list); });
    if (reading.error)
        return;
    for (;;) {
        auto record = std::make_unique<Params>();
        const int code = codeOf([&] { report.nextRecord(record->list); });
        if (code == LIBRVK_ERROR_NO_MORE_DATA)
            break;
        ASSERT_EQ(code, 0);
        reading.records.push_back(std::move(record));
    }
    report.endReport();
}

CmdBuf little(std::uint64_t value, int count)
{
    CmdBuf bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return bytes;
}

CmdBuf documentHead(int type, int size)
{
    return little(type, 2) + little(size, 2);
}

const CmdBuf DOCUMENT = TLV::fromTLVs({TLV(1040, little(42, 4)), TLV(1012, little(1722507300, 4)),
                                       TLV(1020, hex({0x90, 0x01}))});

}

TEST(RecordReaders, DocumentAttributesAndTheirRetries)
{
    struct Case {
        const char *name;
        int size;
        // The answers of 46h in turn: bytes, or a failure code.
        std::function<Fields(int call)> block;
        int error;
        std::size_t records;
        int attempts;
    };
    const std::vector<Case> cases = {
        {"two blocks then no more data", static_cast<int>(DOCUMENT.size()),
         [](int call) -> Fields {
             if (call == 0)
                 return {DOCUMENT.left(5)};
             if (call == 1)
                 return {DOCUMENT.mid(5, 100)};
             throw fails(LIBRVK_ERROR_FN_NO_MORE_DATA);
         },
         0, 3, 1},
        {"empty document", 0, [](int) -> Fields { throw fails(LIBRVK_ERROR_FN_NO_MORE_DATA); }, 0, 0, 1},
        {"announced bytes never come", 12, [](int) -> Fields { throw fails(LIBRVK_ERROR_FN_NO_MORE_DATA); },
         LIBRVK_ERROR_FN_QUERY_INTERRUPTED, 0, 5},
        {"storage fault ends at once", 12, [](int) -> Fields { throw fails(LIBRVK_ERROR_FN_FAULT); },
         LIBRVK_ERROR_FN_FAULT, 0, 1},
        {"interrupted by the storage, then whole",
         static_cast<int>(DOCUMENT.size()),
         [](int call) -> Fields {
             if (call == 0)
                 throw fails(LIBRVK_ERROR_FN_QUERY_INTERRUPTED);
             if (call == 1)
                 return {DOCUMENT};
             throw fails(LIBRVK_ERROR_FN_NO_MORE_DATA);
         },
         0, 3, 2},
        {"a device that never stops sending", 12, [](int) -> Fields { return {hex({1, 2, 3})}; },
         LIBRVK_ERROR_FN_QUERY_INTERRUPTED, 0, 5},
        {"a device that keeps answering nothing", 12, [](int) -> Fields { return {CmdBuf()}; },
         LIBRVK_ERROR_FN_QUERY_INTERRUPTED, 0, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        int blocks = 0;
        device.handler = [&](const Request &request) -> Fields {
            if (request.command == 0x45)
                return {documentHead(3, c.size)};
            return c.block(blocks++);
        };
        std::vector<int> pauses;
        Orbek50DocumentTLVSReport report(&device, 42, [&](int ms) { pauses.push_back(ms); });
        Reading reading;
        readRecords(report, reading);
        EXPECT_EQ(reading.error, c.error);
        EXPECT_EQ(reading.records.size(), c.records);
        int attempts = 0;
        for (const Request &request : device.requests)
            if (request.command == 0x45) {
                ++attempts;
                EXPECT_EQ(request.fields[0], hex({42, 0, 0, 0}));
            }
        EXPECT_EQ(attempts, c.attempts);
        const std::size_t interrupted = c.error == LIBRVK_ERROR_FN_QUERY_INTERRUPTED ? 5 : c.attempts - 1;
        EXPECT_EQ(pauses, std::vector<int>(interrupted, 200));
        if (c.error == 0 && c.records) {
            EXPECT_EQ(reading.header.get(LIBRVK_PARAM_FN_DOCUMENT_TYPE)->asInteger(), 3u);
            EXPECT_EQ(reading.header.get(LIBRVK_PARAM_COUNT)->asInteger(), DOCUMENT.size());
            EXPECT_EQ(reading.records[0]->get(LIBRVK_PARAM_TAG_NUMBER)->asInteger(), 1040u);
            EXPECT_EQ(reading.records[2]->get(LIBRVK_PARAM_TAG_NUMBER)->asInteger(), 1020u);
        }
    }
}

TEST(RecordReaders, RegistrationAttributes)
{
    FakeOrbek50Device device;
    int blocks = 0;
    device.handler = [&](const Request &request) -> Fields {
        if (request.command == 0x44)
            return {CmdBuf()};
        if (blocks++ == 0)
            return {DOCUMENT};
        throw fails(LIBRVK_ERROR_FN_NO_MORE_DATA);
    };
    Orbek50RegistrationTLVSReport report(&device, 0x102);
    Reading reading;
    readRecords(report, reading);
    EXPECT_EQ(reading.error, 0);
    EXPECT_EQ(reading.records.size(), 3u);
    ASSERT_GE(device.requests.size(), 2u);
    EXPECT_EQ(device.requests[0].command, 0x44);
    EXPECT_EQ(device.requests[0].fields[0], hex({0x02, 0xFF, 0xFF}));
    EXPECT_EQ(device.requests[1].command, 0x47);

    FakeOrbek50Device endless;
    endless.handler = [](const Request &) -> Fields { return {CmdBuf(4096)}; };
    Orbek50RegistrationTLVSReport runaway(&endless, 1);
    Reading refused;
    readRecords(runaway, refused);
    EXPECT_EQ(refused.error, LIBRVK_ERROR_INCORRECT_DATA);
}

TEST(RecordReaders, FirmwareImageBySignature)
{
    struct Case {
        const char *name;
        CmdBuf head;                      // the bytes at offsets 0 to 9 (128 for the long header)
        std::vector<std::size_t> blocks;  // the lengths of the answers from the image's start
        std::size_t image;
        std::vector<std::pair<int, int>> requests;
    };
    const CmdBuf shortHeader = little(0xF82C91F2, 4);
    const CmdBuf longHeader = little(0xE8D40889, 4);
    const std::vector<Case> cases = {
        {"short header, size 8: empty", shortHeader + little(8, 4), {}, 0, {{0, 4}, {4, 4}}},
        {"long header, size 128: empty", longHeader + little(0, 2) + little(128, 4), {}, 0, {{0, 4}, {4, 2}, {6, 4}}},
        {"short header, size 600", shortHeader + little(600, 4), {256, 256, 88}, 600,
         {{0, 4}, {4, 4}, {8, 256}, {264, 256}, {520, 88}}},
        {"unknown signature: read to a short block", hex({1, 2, 3, 4}), {256, 10}, 4 + 266,
         {{0, 4}, {4, 256}, {260, 256}}},
        {"unknown signature: a full block then nothing", hex({1, 2, 3, 4}), {256, 0}, 4 + 256,
         {{0, 4}, {4, 256}, {260, 256}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        std::size_t block = 0;
        std::vector<std::pair<int, int>> requests;
        device.handler = [&](const Request &request) -> Fields {
            EXPECT_EQ(request.channel, 'S');
            EXPECT_EQ(request.group, 0x22);
            EXPECT_EQ(request.command, 0x34);
            const int offset = std::stoi(request.fields.at(0).asCString());
            const int length = std::stoi(request.fields.at(1).asCString());
            requests.emplace_back(offset, length);
            if (static_cast<std::size_t>(offset) < c.head.size())
                return {c.head.mid(static_cast<std::size_t>(offset), static_cast<std::size_t>(length))};
            return {CmdBuf(static_cast<int>(block < c.blocks.size() ? c.blocks[block++] : 0))};
        };
        Orbek50DownloadFirmwareReport report(&device, 100);
        Reading reading;
        readRecords(report, reading);
        EXPECT_EQ(reading.error, 0);
        EXPECT_EQ(requests, c.requests);
        std::size_t image = 0;
        for (const auto &chunk : reading.records)
            image += chunk->get(LIBRVK_PARAM_FIRMWARE_CHUNK_DATA)->asArray().size();
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(reading.records.size(), (c.image + 99) / 100);
    }
}

TEST(RecordReaders, CountersAlwaysFourTypesInOrder)
{
    // Sum counters: shift 7, 100 receipts; type i: 10 + i receipts, receipts sum (i + 1) * 1.00,
    // cash 0.50; corrections: 3 overall, type i: i corrections of (i) * 0.10.
    CmdBuf sums(354);
    auto put = [](CmdBuf &buffer, std::size_t offset, std::uint64_t value, int count) {
        const CmdBuf bytes = little(value, count);
        for (int i = 0; i < count; ++i)
            buffer[static_cast<int>(offset) + i] = bytes[i];
    };
    put(sums, 0, 7, 2);
    put(sums, 2, 100, 4);
    put(sums, 310, 3, 4);
    for (int i = 0; i < 4; ++i) {
        put(sums, 6 + 76 * i, 10 + i, 4);
        put(sums, 6 + 76 * i + 4, 100 * (i + 1), 6);
        put(sums, 6 + 76 * i + 10, 50, 6);
        put(sums, 6 + 76 * i + 70, 1, 6);
        put(sums, 314 + 10 * i, i, 4);
        put(sums, 318 + 10 * i, 10 * i, 6);
    }
    CmdBuf quantities(42);
    put(quantities, 0, 7, 2);
    put(quantities, 2, 46, 4);
    put(quantities, 22, 6, 4);
    for (int i = 0; i < 4; ++i) {
        put(quantities, 6 + 4 * i, 10 + i, 4);
        put(quantities, 26 + 4 * i, i, 4);
    }
    CmdBuf unsent(44);
    put(unsent, 0, 9, 4);
    for (int i = 0; i < 4; ++i) {
        put(unsent, 4 + 10 * i, i + 1, 4);
        put(unsent, 8 + 10 * i, 12345 * (i + 1), 6);
    }

    struct Case {
        const char *name;
        std::function<AbstractReport *(FakeOrbek50Device *)> make;
        int command;
        CmdBuf data;
        CmdBuf answer;
        std::vector<int> header;  // shift, receipts, corrections (-1: not reported)
        std::function<void(int i, const Params &)> record;
    };
    const std::vector<Case> cases = {
        {"sum counters", [](FakeOrbek50Device *d) { return new Orbek50FnSumCountersReport(d, 1); }, 0x36, hex({1}), sums,
         {7, 100, 3},
         [](int i, const Params &r) {
             EXPECT_EQ(r.get(LIBRVK_PARAM_RECEIPTS_COUNT)->asInteger(), static_cast<unsigned>(10 + i));
             EXPECT_DOUBLE_EQ(r.get(LIBRVK_PARAM_RECEIPTS_SUM)->asDouble(), i + 1.0);
             EXPECT_DOUBLE_EQ(r.get(LIBRVK_PARAM_PAYMENTS_SUM_CASH)->asDouble(), 0.5);
             EXPECT_DOUBLE_EQ(r.get(LIBRVK_PARAM_TAXES_SUM_VAT110)->asDouble(), 0.01);
             EXPECT_EQ(r.get(LIBRVK_PARAM_CORRECTIONS_COUNT)->asInteger(), static_cast<unsigned>(i));
             EXPECT_DOUBLE_EQ(r.get(LIBRVK_PARAM_CORRECTIONS_SUM)->asDouble(), 0.1 * i);
         }},
        {"quantity counters", [](FakeOrbek50Device *d) { return new Orbek50FnQuantityCountersReport(d, 0); }, 0x37,
         hex({0}), quantities, {7, 46, 6},
         [](int i, const Params &r) {
             EXPECT_EQ(r.get(LIBRVK_PARAM_RECEIPTS_COUNT)->asInteger(), static_cast<unsigned>(10 + i));
             EXPECT_EQ(r.get(LIBRVK_PARAM_CORRECTIONS_COUNT)->asInteger(), static_cast<unsigned>(i));
         }},
        {"unsent counters", [](FakeOrbek50Device *d) { return new Orbek50FnUnsentCountersReport(d); }, 0x39, CmdBuf(),
         unsent, {-1, 9, -1},
         [](int i, const Params &r) {
             EXPECT_EQ(r.get(LIBRVK_PARAM_RECEIPTS_COUNT)->asInteger(), static_cast<unsigned>(i + 1));
             EXPECT_DOUBLE_EQ(r.get(LIBRVK_PARAM_RECEIPTS_SUM)->asDouble(), 123.45 * (i + 1));
         }},
    };
    const int types[] = {LIBRVK_RT_SELL, LIBRVK_RT_SELL_RETURN, LIBRVK_RT_BUY, LIBRVK_RT_BUY_RETURN};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        device.handler = [&](const Request &request) -> Fields {
            EXPECT_EQ(request.command, c.command);
            EXPECT_EQ(request.fields.at(0), c.data);
            return {c.answer};
        };
        std::unique_ptr<AbstractReport> report(c.make(&device));
        Reading reading;
        readRecords(*report, reading);
        ASSERT_EQ(reading.error, 0);
        const int ids[] = {LIBRVK_PARAM_SHIFT_NUMBER, LIBRVK_PARAM_RECEIPTS_COUNT, LIBRVK_PARAM_CORRECTIONS_COUNT};
        for (int i = 0; i < 3; ++i)
            if (c.header[static_cast<std::size_t>(i)] >= 0) {
                EXPECT_EQ(reading.header.get(ids[i])->asInteger(), static_cast<unsigned>(c.header[static_cast<std::size_t>(i)]));
            }
        ASSERT_EQ(reading.records.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(reading.records[static_cast<std::size_t>(i)]->get(LIBRVK_PARAM_RECEIPT_TYPE)->asInteger(),
                      static_cast<unsigned>(types[i]));
            c.record(i, *reading.records[static_cast<std::size_t>(i)]);
        }

        // An answer one byte short of its layout: incorrect data, nothing read past its end.
        FakeOrbek50Device shortDevice;
        shortDevice.handler = [&](const Request &) -> Fields { return {c.answer.left(c.answer.size() - 1)}; };
        std::unique_ptr<AbstractReport> shortReport(c.make(&shortDevice));
        Reading cut;
        readRecords(*shortReport, cut);
        EXPECT_EQ(cut.error, LIBRVK_ERROR_INCORRECT_DATA);
    }
}

TEST(RecordReaders, RawCommandFieldsAndResult)
{
    struct Case {
        const char *name;
        std::function<void(Params &)> fields;
        int deviceCode;
        std::vector<CmdBuf> sent;
        int error;
    };
    const std::vector<Case> cases = {
        {"each parameter kind as its field",
         [](Params &p) {
             p.boolean(LIBRVK_PARAM_COMMAND_BUFFER, true).boolean(LIBRVK_PARAM_COMMAND_BUFFER, false);
             p.integer(LIBRVK_PARAM_COMMAND_BUFFER, 120).text(LIBRVK_PARAM_COMMAND_BUFFER, L"Чек");
             p.array(LIBRVK_PARAM_COMMAND_BUFFER, hex({0, 0xFF})).time(LIBRVK_PARAM_COMMAND_BUFFER, 1722507305);
         },
         0,
         {bytes("1"), bytes("0"), bytes("120"), hex({0x97, 0xA5, 0xAA}), hex({0, 0xFF}), bytes("010824101505")},
         0},
        {"success in the device's text form", [](Params &) {}, 0x3030, {}, 0},
        {"a device error is raised after its code", [](Params &) {}, 0x3032, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        device.rawErrorCode = c.deviceCode;
        device.handler = [&](const Request &request) -> Fields {
            EXPECT_EQ(request.command, 0x31 + 256 * 195);
            EXPECT_EQ(request.group, 0x30);
            EXPECT_EQ(request.fields, c.sent);
            return {bytes("A"), bytes("B")};
        };
        Params fields;
        c.fields(fields);
        Orbek50RunCommandReport report(&device, 195, 0x30, 0x31, fields.list, -1, false);
        Reading reading;
        readRecords(report, reading);
        ASSERT_NE(reading.header.get(LIBRVK_PARAM_ERROR_CODE), nullptr);
        EXPECT_EQ(reading.header.get(LIBRVK_PARAM_ERROR_CODE)->asInteger(), static_cast<unsigned>(c.deviceCode));
        if (c.error < 0) {
            EXPECT_NE(reading.error, 0);
            continue;
        }
        EXPECT_EQ(reading.error, c.error);
        EXPECT_EQ(reading.records.size(), 2u);
    }
}

TEST(RecordReaders, ScriptsOnTheDevice)
{
    struct Case {
        const char *name;
        int scripts;
        int endError;
        int error;
    };
    const std::vector<Case> cases = {
        {"two scripts", 2, LIBRVK_ERROR_INVALID_COMMAND_FORMAT, 0},
        {"no scripts", 0, LIBRVK_ERROR_INVALID_COMMAND_FORMAT, 0},
        {"another error leaves at once", 1, LIBRVK_ERROR_NO_CONNECTION, LIBRVK_ERROR_NO_CONNECTION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        device.handler = [&](const Request &request) -> Fields {
            EXPECT_EQ(request.group, 'Q');
            EXPECT_EQ(request.command, '4');
            const int number = std::stoi(request.fields.at(0).asCString());
            if (number >= c.scripts)
                throw fails(c.endError);
            return {bytes("скрипт" + std::to_string(number)), hex({0xAB}), bytes(number == 0 ? "2" : "1")};
        };
        Orbek50ScriptsInfoReport report(&device);
        Reading reading;
        readRecords(report, reading);
        EXPECT_EQ(reading.error, c.error);
        if (c.error)
            continue;
        ASSERT_EQ(reading.records.size(), static_cast<std::size_t>(c.scripts));
        if (c.scripts) {
            EXPECT_EQ(reading.records[0]->get(LIBRVK_PARAM_SCRIPT_NAME)->asString(), L"скрипт0");
            EXPECT_TRUE(reading.records[0]->get(LIBRVK_PARAM_SCRIPT_EMBEDDED)->asBool());
            EXPECT_FALSE(reading.records[1]->get(LIBRVK_PARAM_SCRIPT_EMBEDDED)->asBool());
        }
    }
}

TEST(RecordReaders, ChosenByRecordType)
{
    struct Case {
        const char *name;
        std::function<void(Params &)> input;
        int error;
        bool made;
    };
    const std::vector<Case> cases = {
        {"document", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 1); }, 0, true},
        {"document without its number", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS); }, LIBRVK_ERROR_NO_REQUIRED_PARAM, false},
        {"user script without its id", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_EXEC_USER_SCRIPT); }, LIBRVK_ERROR_NO_REQUIRED_PARAM, false},
        {"firmware with the default chunk", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FIRMWARE); }, 0, true},
        {"sum counters without their type", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_SUM_COUNTERS); }, LIBRVK_ERROR_NO_REQUIRED_PARAM, false},
        {"unsent counters", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_UNSENT_DOCS_COUNTERS); }, 0, true},
        {"raw command without its code",
         [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_RUN_COMMAND).integer(LIBRVK_PARAM_COMMAND_SUBSYSTEM, 195).integer(LIBRVK_PARAM_COMMAND_GROUP, 1); },
         LIBRVK_ERROR_NO_REQUIRED_PARAM, false},
        {"raw command with its fields",
         [](Params &p) {
             p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_RUN_COMMAND).integer(LIBRVK_PARAM_COMMAND_SUBSYSTEM, 195);
             p.integer(LIBRVK_PARAM_COMMAND_GROUP, 1).integer(LIBRVK_PARAM_COMMAND_CODE, 2);
             p.text(LIBRVK_PARAM_COMMAND_BUFFER, L"a").boolean(LIBRVK_PARAM_COMMAND_BUFFER, true);
         },
         0, true},
        {"scripts", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_SCRIPTS_INFO); }, 0, true},
        {"settings: a core reader", [](Params &p) { p.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_SETTINGS); }, 0, false},
        {"no record type", [](Params &) {}, LIBRVK_ERROR_NO_REQUIRED_PARAM, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        Params input;
        c.input(input);
        std::unique_ptr<AbstractReport> report;
        EXPECT_EQ(codeOf([&] { report.reset(Orbek50Reports::create(&device, input.list)); }), c.error);
        EXPECT_EQ(report != nullptr, c.made);
        EXPECT_TRUE(device.requests.empty()) << "made without a device exchange";
    }
}
