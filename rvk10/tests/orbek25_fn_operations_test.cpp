// Fiscal storage operations of the protocol 2.x device: tags handed over in blocks, the
// format version tag, the operations' own tags and the reports they end with.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "utils/array_property.h"
#include "utils/exception.h"

using P2x::Bytes;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// A device whose reports are recorded instead of run.
class Device : public P2x::Device {
public:
    using P2x::Device::Device;
    std::vector<std::string> reports;

protected:
    void doFNActivate() override { reports.push_back("activate"); }
    void doFNCloseArchive() override { reports.push_back("close archive"); }
};

using Bench = P2x::Bench<Device>;

Bytes join(const char *head, std::size_t fill)
{
    Bytes bytes = hex(head);
    bytes.insert(bytes.end(), fill, 0x41);
    return bytes;
}

TEST(Orbek25FnOperations, TagsGoInBlocksOfAHundredBytes)
{
    Bench bench;
    bench.device->doWriteTagValue(1021, Rvk10::Utils::CmdBuf(Bytes(96, 0x41)), true, false);
    bench.device->doWriteTagValue(1021, Rvk10::Utils::CmdBuf(Bytes(97, 0x41)), false, false);
    bench.device->doWriteTagValue(1021, Rvk10::Utils::CmdBuf(), true, false);
    const std::vector<Bytes> expected{join("E8 01 01 00 FD 03 60 00", 96), join("E8 00 02 00 FD 03 61 00", 96), hex("E8 00 02 01 41")};
    EXPECT_EQ(expected, bench.commands());
    EXPECT_EQ(Bytes(97, 0x41), bench.device->cachedTagValue(1021).buffer());
    EXPECT_TRUE(bench.device->cachedTagValue(1203).empty());
}

TEST(Orbek25FnOperations, ARefusedTagNamesItself)
{
    Bench bench;
    bench.on("E8 01 01 00 FD 03 01 00 41", {"55 93"});
    try {
        bench.device->doWriteTagValue(1021, Rvk10::Utils::CmdBuf(hex("41")), true, false);
        ADD_FAILURE() << "no error";
    } catch (const Rvk10::Utils::Exception &e) {
        EXPECT_EQ(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, e.code());
        EXPECT_EQ(0u, e.description().find(L"Ошибка программирования реквизита 1021 ("));
    }
    EXPECT_TRUE(bench.device->cachedTagValue(1021).empty());
}

TEST(Orbek25FnOperations, TheFormatVersionTagIsSentAsItsCode)
{
    struct Case {
        const char *value;
        const char *sent;
    };
    const Case cases[] = {{"69", "B9 04 01 00 02"}, {"69 00 00 00", "B9 04 01 00 02"}, {"6E", "B9 04 01 00 03"}, {"78", "B9 04 01 00 78"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        Bench bench;
        bench.device->writeTagValue(1209, Rvk10::Utils::CmdBuf(hex(c.value)), false);
        EXPECT_EQ(std::vector<Bytes>{hex((std::string("E8 00 01 00 ") + c.sent).c_str())}, bench.commands());
    }
}

TEST(Orbek25FnOperations, UserAttributesArePrintableAndTheUsersWhateverTheirId)
{
    Bench bench;
    Params params;
    params.list.push_back(new Rvk10::Utils::ArrayProperty(1085, Rvk10::Utils::CmdBuf(hex("41"))));
    params.list.push_back(new Rvk10::Utils::ArrayProperty(70000, Rvk10::Utils::CmdBuf(hex("42"))));
    bench.device->writeUserAttributes(params.list);
    const std::vector<Bytes> expected{hex("E8 03 01 00 3D 04 01 00 41"), hex("E8 03 01 00 70 11 01 00 42")};
    EXPECT_EQ(expected, bench.commands());
}

struct OperationCase {
    const char *name;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> tags;  // in input order
    int operation;                                                // -1: none
    std::vector<std::pair<const char *, std::vector<const char *>>> answers;
    std::vector<Bytes> tagWrites;
    std::vector<std::string> reports;
    int error = 0;
    int errorTag = 0;
};

TEST(Orbek25FnOperations, OperationsWriteTheirTagsThenRunTheirReport)
{
    const OperationCase cases[] = {
        {"registration in format 1.05 adds the reason", {{1209, {105}}}, LIBRVK_FNOP_REGISTRATION, {},
         {hex("E8 00 01 00 B9 04 01 00 02"), hex("E8 01 01 00 4D 04 01 00 00")}, {"activate"}},
        {"registration in format 1.1 adds the reasons", {{1209, {110}}}, LIBRVK_FNOP_REGISTRATION, {},
         {hex("E8 00 01 00 B9 04 01 00 03"), hex("E8 01 01 00 B5 04 04 00 00 00 00 00")}, {"activate"}},
        {"registration without a version", {}, LIBRVK_FNOP_REGISTRATION, {}, {hex("E8 01 01 00 4D 04 01 00 00")}, {"activate"}},
        {"archive closing writes nothing of its own", {}, LIBRVK_FNOP_CLOSE_ARCHIVE, {}, {}, {"close archive"}},
        {"a refused excise tag of no", {{1207, {0}}}, LIBRVK_FNOP_CHANGE_PARAMETERS, {{"E8 00 01 00 B7 04 01 00 00", {"55 6C"}}},
         {hex("E8 00 01 00 B7 04 01 00 00")}, {"activate"}},
        {"a refused excise tag of yes", {{1207, {1}}}, LIBRVK_FNOP_CHANGE_PARAMETERS, {{"E8 00 01 00 B7 04 01 00 01", {"55 6C"}}},
         {hex("E8 00 01 00 B7 04 01 00 01")}, {}, LIBRVK_ERROR_NOT_SUPPORTED, 1207},
        {"no operation, after the tags", {{1021, {0x41}}}, -1, {}, {hex("E8 00 01 00 FD 03 01 00 41")}, {}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
    };
    for (const OperationCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        for (const auto &answer : c.answers)
            bench.on(answer.first, answer.second);
        // The format versions read again at the end.
        bench.on("91 36 00 00", {"55 00 02 02 02"});
        Params params;
        for (const auto &tag : c.tags)
            params.list.push_back(new Rvk10::Utils::ArrayProperty(tag.first, Rvk10::Utils::CmdBuf(tag.second), false));
        if (c.operation >= 0)
            params.integer(LIBRVK_PARAM_FN_OPERATION_TYPE, static_cast<std::uint32_t>(c.operation));
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->fnOperation(params.list, output, {}); }));
        std::vector<Bytes> writes;
        for (const Bytes &command : bench.commands())
            if (command[0] == 0xE8)
                writes.push_back(command);
        EXPECT_EQ(c.tagWrites, writes);
        EXPECT_EQ(c.reports, bench.device->reports);
        const Rvk10::Utils::Property *tag = output.getLast(LIBRVK_PARAM_ERROR_TAG_NUMBER);
        EXPECT_EQ(c.errorTag, tag ? static_cast<int>(tag->asInteger()) : 0);
    }
}

TEST(Orbek25FnOperationsOnEmulator, ARefusedTagIsNamedInTheOutput)
{
    P2x::OnEmulator<> on;
    ASSERT_EQ("", on.control("tag-error-2x 1021 6C"));
    Params params;
    params.text(1021, L"CASHIER");
    Outputs output;
    // The register refuses the tag write (it takes them since it knows E8h).
    ASSERT_EQ("OK", on.emulator->control("error-2x E8 6C"));
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { on.device->writeFNAttributes(params.list, output, {}); }));
    ASSERT_TRUE(output.getLast(LIBRVK_PARAM_ERROR_TAG_NUMBER));
    EXPECT_EQ(1021u, output.getLast(LIBRVK_PARAM_ERROR_TAG_NUMBER)->asInteger());
    EXPECT_EQ(0, errorOf([&] { on.device->doModeQuery(-1); })) << "the link still works";
}

TEST(Orbek25FnOperationsOnEmulator, ARegistrationIsReported)
{
    P2x::OnEmulator<> on;
    Params params;
    params.text(1018, L"7700000000").text(1037, L"0001").integer(LIBRVK_PARAM_FN_OPERATION_TYPE, LIBRVK_FNOP_CHANGE_PARAMETERS);
    Outputs output;
    EXPECT_EQ(0, errorOf([&] { on.device->fnOperation(params.list, output, {}); }));
}

}
