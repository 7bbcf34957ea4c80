// Firmware of the protocol 2.x device: the image cut into blocks as they travel escaped, the
// transfer with the register's repeat requests and its progress, the reboot wait, flashing a
// file, and the online update that saves and writes back the register's data; against a
// scripted register.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "utils/bool_property.h"
#include "utils/exception.h"

using P2x::Bytes;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// A device whose update reports are recorded.
class UpdatingDevice : public P2x::Device {
public:
    using P2x::Device::Device;
    std::vector<std::pair<double, std::wstring>> reports;

protected:
    void reportUpdateStatus(const std::wstring &, double fraction, const std::wstring &text) override
    {
        reports.emplace_back(fraction, text);
    }
    void reportUpdateFinished(const std::wstring &, const std::wstring &text) override { reports.emplace_back(1.0, text); }
};

using FirmwareBench = P2x::Bench<UpdatingDevice>;

Bytes ordinary(std::size_t count)
{
    return Bytes(count, 0x41);
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes &part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// The block sends (ECh 04h) by index, in order.
std::vector<int> blockIndices(FirmwareBench &bench)
{
    std::vector<int> indices;
    for (const Bytes &command : bench.commands())
        if (command.size() > 4 && command[0] == 0xEC && command[1] == 0x04)
            indices.push_back(command[2] | command[3] << 8);
    return indices;
}

std::string hexOf(const Bytes &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}

TEST(Orbek25Firmware, TheImageIsCutIntoBlocksCountedAsTheyTravelEscaped)
{
    struct Case {
        const char *name;
        Bytes image;
        std::vector<std::size_t> sizes;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"236 ordinary bytes", ordinary(236), {236}},
        {"237 ordinary bytes", ordinary(237), {236, 1}},
        {"235 ordinary and FEh", joined({ordinary(235), {0xFE}}), {236}},
        {"234 ordinary and FEh FEh", joined({ordinary(234), {0xFE, 0xFE}}), {235, 1}},
        {"118 FDh", Bytes(118, 0xFD), {118}},
        {"119 FDh", Bytes(119, 0xFD), {118, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> sizes;
        for (const auto &block : Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::splitFirmwareBlocks(Rvk10::Utils::CmdBuf(c.image)))
            sizes.push_back(block.size());
        EXPECT_EQ(c.sizes, sizes);
    }
}

TEST(Orbek25Firmware, TheTransferAnnouncesItsBlocksEndsRebootsAndWaitsForTheRegister)
{
    FirmwareBench bench;
    bench.device->doFlashFirmware(Rvk10::Utils::CmdBuf(ordinary(237)), L"", false, true);
    const std::vector<Bytes> commands = bench.commands();
    ASSERT_EQ(6u, commands.size());
    EXPECT_EQ(hex("EC 03 02 00"), commands[0]);
    EXPECT_EQ(joined({hex("EC 04 00 00"), ordinary(236)}), commands[1]);
    EXPECT_EQ(joined({hex("EC 04 01 00"), ordinary(1)}), commands[2]);
    EXPECT_EQ(hex("EC 05"), commands[3]);
    EXPECT_EQ(hex("CE 00"), commands[4]);
    EXPECT_EQ(hex("EC 00"), commands[5]);
}

TEST(Orbek25Firmware, ARepeatRequestSendsTheTransferBackToTheBlockAsked)
{
    FirmwareBench bench;
    const Bytes image = ordinary(236 * 12);
    const std::string block9 = "EC 04 09 00 " + hexOf(ordinary(236));
    bench.on(block9.c_str(), {"55 EE", "55 00"});
    bench.on("91 37 00 00", {"55 00 00 00 04 20 00 00 00 05"});
    bench.device->doFlashFirmware(Rvk10::Utils::CmdBuf(image), L"", false, false);
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(expected, blockIndices(bench));
}

TEST(Orbek25Firmware, ProgressIsReportedEveryHundredBlocksAndBeforeTheReboot)
{
    FirmwareBench bench;
    bench.device->doFlashFirmware(Rvk10::Utils::CmdBuf(ordinary(236 * 250)), L"", true, false);
    const auto &reports = bench.device->reports;
    ASSERT_EQ(4u, reports.size());
    EXPECT_DOUBLE_EQ(0.2, reports[0].first);
    EXPECT_DOUBLE_EQ(0.44, reports[1].first);
    EXPECT_DOUBLE_EQ(0.68, reports[2].first);
    EXPECT_EQ(L"Идет загрузка ПО ККТ", reports[2].second);
    EXPECT_DOUBLE_EQ(0.8, reports[3].first);
    EXPECT_EQ(L"Перезагрузка ККТ", reports[3].second);
}

struct FailedFlashCase {
    const char *name;
    const char *command;
    std::vector<const char *> answers;
    int error;
};

TEST(Orbek25Firmware, AFailedFlashIsReportedAsFailed)
{
    const FailedFlashCase cases[] = {
        {"the check refused", "EC 05", {"55 6C"}, LIBRVK_ERROR_NOT_SUPPORTED},
        {"a repeat request at the check", "EC 05", {"55 EE"}, LIBRVK_ERROR_INVALID_FIRMWARE},
        {"the register never answers again", "EC 00", {"55 6C"}, LIBRVK_ERROR_NO_CONNECTION},
        {"the announcement refused", "EC 03 01 00", {"55 6C"}, LIBRVK_ERROR_NOT_SUPPORTED},
    };
    for (const FailedFlashCase &c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareBench bench;
        bench.on(c.command, c.answers);
        bench.on("91 37 00 00", {"55 00 00 00 04 20 00 00 00 00"});
        EXPECT_EQ(c.error, errorOf([&] { bench.device->doFlashFirmware(Rvk10::Utils::CmdBuf(ordinary(10)), L"", false, true); }));
    }
}

TEST(Orbek25Firmware, AnImageOfMoreBlocksThanTheCountHoldsIsRefusedBeforeAnythingIsSent)
{
    FirmwareBench bench;
    const Rvk10::Utils::CmdBuf image(Bytes(236u * 0x10000u, 0x41));
    EXPECT_EQ(LIBRVK_ERROR_INVALID_FIRMWARE, errorOf([&] { bench.device->doFlashFirmware(image, L"", false, false); }));
    EXPECT_TRUE(bench.commands().empty());
}

namespace {

class Orbek25FirmwareFile : public testing::Test {
protected:
    void SetUp() override
    {
        m_file = std::filesystem::path(testing::TempDir()) / ("p2x-firmware-" + std::to_string(::getpid()) + ".bin");
        std::ofstream(m_file, std::ios::binary).write("\x01\x02\x03", 3);
    }
    void TearDown() override { std::filesystem::remove(m_file); }
    std::wstring file() const { return m_file.wstring(); }

private:
    std::filesystem::path m_file;
};

}

TEST_F(Orbek25FirmwareFile, AFileIsFlashedAndTheLinkIsActiveAfterwards)
{
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        FirmwareBench bench;
        Params params;
        params.text(LIBRVK_PARAM_FILENAME, file());
        params.list.push_back(new Rvk10::Utils::BoolProperty(LIBRVK_PARAM_WAIT_FOR_REBOOT, wait));
        Outputs output;
        bench.device->flashFirmware(params.list, output, {});
        const std::vector<Bytes> commands = bench.commands();
        EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), hex("EC 04 00 00 01 02 03")));
        EXPECT_EQ(wait, std::find(commands.begin(), commands.end(), hex("EC 00")) != commands.end());
        bench.on("3F", {"44 00 01 26 12 18 10 00 00 4D 00 00 00 00 45 00 00 01 00"});
        EXPECT_EQ(0, errorOf([&] { bench.device->doStatusQuery(); })) << "the next command works";
    }
}

TEST_F(Orbek25FirmwareFile, AMissingFileOrAnotherKindOfDataIsRefusedBeforeAnythingIsSent)
{
    FirmwareBench bench;
    Params missing;
    missing.text(LIBRVK_PARAM_FILENAME, file() + L".none");
    Outputs output;
    EXPECT_EQ(LIBRVK_ERROR_FILE_NOT_FOUND, errorOf([&] { bench.device->flashFirmware(missing.list, output, {}); }));
    Params kind;
    kind.text(LIBRVK_PARAM_FILENAME, file()).integer(LIBRVK_PARAM_DATA_TYPE, 1);
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->flashFirmware(kind.list, output, {}); }));
    Params none;
    EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, errorOf([&] { bench.device->flashFirmware(none.list, output, {}); }));
    EXPECT_TRUE(bench.commands().empty());
}

namespace {

// A register for the online update: one picture of 384 dots and 3 lines, counters (one entry
// of register 56 refused), settings tables of two rows of two fields (table 2: rows 1-4 and 6,
// row 5 without fields), template kind 1 of one row of two lines, kind 2 without rows.
Bytes updateRegister(const Bytes &command, bool updating)
{
    auto is = [&](const char *head) {
        const Bytes h = hex(head);
        return command.size() >= h.size() && std::equal(h.begin(), h.end(), command.begin());
    };
    if (command == hex("45"))
        return hex(updating ? "55 A7 00" : "55 00 00");
    if (command == hex("91 16 00 00"))
        return hex("55 00 00 00 12 34 56 78");
    if (command == hex("7D 02"))
        return hex("55 00 00 00 10 00 01");
    if (command == hex("90 01"))
        return hex("55 00 30 00 03 00");
    if (command == hex("86"))
        return joined({hex("55 00"), Bytes(48, 0x81)});
    if (command == hex("91 18 00 00"))
        return hex("55 00 48 03 84");
    if (command == hex("91 38 04 03"))
        return hex("55 6C");
    if (is("91 3A"))
        return hex("55 00 01");
    if (is("91 "))
        return hex("55 00 11 22");
    if (is("EC 07")) {
        const int table = command[2], row = command[3] << 8 | command[4], field = command[5];
        if (table == 2 && row == 5)
            return hex("55 93");
        if (row > (table == 2 ? 6 : 2))
            return hex("55 91");
        return hex(field > 2 ? "55 93" : "55 00 07");
    }
    if (is("51 00 14 01 01 00 00 00"))
        return hex("55 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 02");
    if (is("51 00 14 01 01 00 00 02"))
        return hex("55 00 00 02 AA BB");
    if (is("51 00 14"))
        return hex("55 F2");
    if (command == hex("3F"))
        return hex("44 00 01 26 12 18 10 00 00 4D 00 00 00 00 45 00 00 01 00 00 00 00 00 00 00 00 00 00");
    if (is("9D"))
        return hex("55 00 00 00 00 01 23");
    return hex("55 00");
}

std::size_t countOf(const std::vector<Bytes> &commands, const char *head)
{
    const Bytes h = hex(head);
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), [&](const Bytes &c) {
        return c.size() >= h.size() && std::equal(h.begin(), h.end(), c.begin());
    }));
}

}

TEST(Orbek25OnlineUpdate, TheRegistersDataIsSavedAndWrittenBackAroundTheImage)
{
    FirmwareBench bench;
    bench.link->answerCommands([](const Bytes &command) { return updateRegister(command, false); });
    bench.device->onlineUpdate(Rvk10::Utils::CmdBuf(ordinary(10)), L"12345678");
    const std::vector<Bytes> commands = bench.commands();
    auto index = [&](const Bytes &command) { return std::find(commands.begin(), commands.end(), command) - commands.begin(); };

    EXPECT_LT(index(hex("73")), index(hex("EC 01"))) << "the warning slip first";
    EXPECT_EQ(3u, countOf(commands, "88")) << "three beeps";
    EXPECT_EQ(3u, countOf(commands, "86")) << "the picture's lines saved";
    EXPECT_EQ(68u, countOf(commands, "EC 06")) << "69 counters less the refused one";
    EXPECT_EQ(0u, countOf(commands, "EC 06 38 04 03"));
    const auto counter58 = std::find_if(commands.begin(), commands.end(), [](const Bytes &c) { return c.size() > 2 && c[0] == 0xEC && c[1] == 0x06 && c[2] == 58; });
    ASSERT_NE(commands.end(), counter58);
    EXPECT_EQ(5u + 15u, counter58->size()) << "register 58 padded to 15 bytes";
    EXPECT_EQ(0x01, (*counter58)[5]);
    // Table 2 keeps rows 1-4 and 6; the other 32 tables (1 and 20 left out) two rows each.
    EXPECT_EQ(5u * 2u, countOf(commands, "50 02"));
    EXPECT_EQ(4u, countOf(commands, "50 03"));
    EXPECT_EQ(0u, countOf(commands, "50 01"));
    EXPECT_EQ((5u + 32u * 2u) * 2u, countOf(commands, "50"));
    EXPECT_EQ(1u, countOf(commands, "51 01 14 01 01 00 00 02 AA BB")) << "the template part written back";
    EXPECT_EQ(0u, countOf(commands, "51 01 14 02"));
    const auto restarted = index(hex("EC 02"));
    EXPECT_LT(index(hex("CE 00")), restarted);
    std::vector<Bytes> pictureLoads;
    for (auto it = commands.begin() + restarted; it != commands.end(); ++it)
        if ((*it)[0] == 0x8B)
            pictureLoads.push_back(*it);
    ASSERT_EQ(3u, pictureLoads.size());
    EXPECT_EQ(joined({hex("8B"), Bytes(48, 0x81)}), pictureLoads[0]);
    EXPECT_EQ(1u, countOf(commands, "9E"));

    const std::wstring version = L"ДО ВЕРСИИ 123-123";
    bool versionPrinted = false;
    for (const Bytes &command : commands)
        if (command[0] == 0x4C && Rvk10::Utils::CmdBuf(Bytes(command.begin() + 1, command.end())).asString(Rvk10::Utils::Encodings::P2_TEXT).find(version) != std::wstring::npos)
            versionPrinted = true;
    EXPECT_TRUE(versionPrinted);

    std::vector<double> fractions;
    for (const auto &report : bench.device->reports)
        fractions.push_back(report.first);
    const std::vector<double> expected{0.05, 0.1, 0.15, 0.2, 0.2, 0.8, 0.8, 0.85, 0.9, 0.95, 1.0};
    EXPECT_EQ(expected, fractions);
}

TEST(Orbek25OnlineUpdate, ARegisterAlreadyUpdatingKeepsNoPictures)
{
    FirmwareBench bench;
    bench.link->answerCommands([](const Bytes &command) { return updateRegister(command, true); });
    bench.device->doFullFlashFirmware(Rvk10::Utils::CmdBuf(ordinary(10)));
    const std::vector<Bytes> commands = bench.commands();
    EXPECT_EQ(0u, countOf(commands, "86"));
    EXPECT_EQ(0u, countOf(commands, "8B"));
    EXPECT_EQ(0u, countOf(commands, "9E"));
}

TEST(Orbek25OnlineUpdate, AFailedTransferFailsTheUpdateAndLeavesTheLinkActive)
{
    FirmwareBench bench;
    bench.link->answerCommands([](const Bytes &command) { return command == hex("EC 05") ? hex("55 6C") : updateRegister(command, false); });
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->onlineUpdate(Rvk10::Utils::CmdBuf(ordinary(10)), L"12345678"); }));
    EXPECT_EQ(0u, countOf(bench.commands(), "EC 02")) << "nothing written back after a failed transfer";
    for (const auto &report : bench.device->reports)
        EXPECT_NE(1.0, report.first) << "no end reported";
    EXPECT_EQ(0, errorOf([&] { bench.device->doStatusQuery(); }));
}

namespace {

// The updater's side of an online update, recorded; it holds `image` for the register.
struct RecordingUpdater : Rvk10::FiscalPrinter::Orbek::IUpdaterWorker {
    Bytes image;
    std::vector<std::wstring> calls;
    bool isNeedUpdateFW(const std::wstring &id) override
    {
        calls.push_back(L"need " + id);
        return !image.empty();
    }
    bool getFW(const std::wstring &id, Rvk10::Utils::CmdBuf &out) override
    {
        calls.push_back(L"image " + id);
        out = Rvk10::Utils::CmdBuf(image);
        return true;
    }
    void startUpdate(const std::wstring &id) override { calls.push_back(L"start update " + id); }
    void sendUpdateStatus(const std::wstring &, double, const std::wstring &text) override { calls.push_back(L"status " + text); }
    void finishUpdate(bool error, const std::wstring &id, const std::wstring &message) override
    {
        calls.push_back(std::wstring(error ? L"failed " : L"finished ") + id + L" " + message);
    }
    void start() override { calls.push_back(L"start"); }
    void stop() override { calls.push_back(L"stop"); }
};

// The update register with no receipt and the shift closed.
Bytes idleUpdateRegister(const Bytes &command)
{
    if (command == hex("91 13 00 00"))
        return hex("55 00 00 00 00 01 00 00 00 00 12");
    if (command == hex("91 12 00 01"))
        return hex("55 00 00");
    return updateRegister(command, false);
}

}

TEST(Orbek25OnlineUpdate, AForcedUpdateFlashesTheUpdatersImageAndReportsToIt)
{
    P2x::Bench<P2x::Device> bench;
    bench.link->answerCommands(idleUpdateRegister);
    RecordingUpdater updater;
    updater.image = ordinary(10);
    bench.device->setUpdaterWorker(&updater);
    bench.device->forceUpdate();

    const std::wstring serial = bench.device->getSerialNumber();
    ASSERT_FALSE(serial.empty());
    ASSERT_GE(updater.calls.size(), 4u);
    EXPECT_EQ(L"need " + serial, updater.calls[0]);
    EXPECT_EQ(L"image " + serial, updater.calls[1]);
    EXPECT_EQ(L"status Сохранение картинок", updater.calls[2]);
    EXPECT_EQ(L"finished " + serial + L" Обновление завершено", updater.calls.back());
    EXPECT_EQ(updater.calls.end(), std::find(updater.calls.begin(), updater.calls.end(), L"stop")) << "the updater's thread is left alone";
    EXPECT_EQ(updater.calls.end(), std::find(updater.calls.begin(), updater.calls.end(), L"start"));
    EXPECT_EQ(1u, countOf(bench.commands(), "EC 03")) << "the image sent once";
}

TEST(Orbek25OnlineUpdate, AForcedUpdateWithoutACachedImageSendsNothingOfAnUpdate)
{
    P2x::Bench<P2x::Device> bench;
    bench.link->answerCommands(idleUpdateRegister);
    RecordingUpdater updater;
    bench.device->setUpdaterWorker(&updater);
    bench.device->forceUpdate();
    EXPECT_EQ(1u, updater.calls.size());
    EXPECT_EQ(0u, countOf(bench.commands(), "EC"));
    EXPECT_EQ(0u, countOf(bench.commands(), "88")) << "no warning slip";
}
