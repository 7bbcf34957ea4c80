// The firmware updater against an update server on a loopback socket: registration, the
// cache, an update ordered by the server with its progress reports, and images refused for a
// failed check or an older version.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <json/value.h>
#include <openssl/evp.h>
#include <zlib.h>

#include "http_stand_in.h"
#include "private_folder.h"
#include "librvk10.h"
#include "services/updater_worker.h"
#include "transports/aes.h"
#include "transports/base64.h"
#include "utils/cmdbuf.h"
#include "utils/exception.h"
#include "utils/json_utils.h"

using namespace Rvk10::FiscalPrinter::Updater;
using namespace ServicesTest;
using Rvk10::Utils::CmdBuf;
namespace Utils = Rvk10::Utils;

namespace {

const char PlainImage[] = "ORBEK FIRMWARE IMAGE 5.9.0 :: payload payload payload payload";
// The image as the server sends it: zlib, AES-256-CBC under the shared defaults (zero-padded),
// Base64.
std::string serverImage(const std::string &plain, bool tamper = false)
{
    uLongf packedLength = compressBound(plain.size());
    std::vector<unsigned char> packed(packedLength);
    compress(packed.data(), &packedLength, reinterpret_cast<const Bytef *>(plain.data()), plain.size());
    packed.resize((packedLength + 15) / 16 * 16, 0);
    const std::string key = "VelmoraKitchenUpdaterKey-2026-01", iv = "Vk-Fw-IV-000001!";
    Utils::WORD schedule[60];
    Utils::aes_key_setup(reinterpret_cast<const Utils::BYTE *>(key.data()), schedule, 256);
    std::vector<unsigned char> encrypted(packed.size());
    Utils::aes_encrypt_cbc(packed.data(), packed.size(), encrypted.data(), schedule, 256,
                           reinterpret_cast<const Utils::BYTE *>(iv.data()));
    if (tamper)
        encrypted[encrypted.size() / 2] ^= 0x5A;
    return Utils::base64_encode(encrypted.data(), static_cast<std::uint32_t>(encrypted.size()));
}

std::string sha256Of(const std::string &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

struct Backend : IUpdaterBackend {
    std::wstring id = L"00106700000123";
    UpdaterWorker *worker = nullptr;
    std::vector<std::uint64_t> tids;
    CmdBuf flashed;
    int updates = 0;
    bool fillDeviceInfo(DeviceInfo &info) override
    {
        info.id = id;
        info.platform = 2;
        info.model = 76;
        info.app = L"5.8.10";
        info.name = L"Орбек 76";
        return true;
    }
    void forceUpdate() override
    {
        ++updates;
        if (!worker->isNeedUpdateFW(L"00106700000123") || !worker->getFW(L"00106700000123", flashed))
            throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"нет образа");
        worker->startUpdate(L"00106700000123");
        worker->sendUpdateStatus(L"00106700000123", 0.29, L"Идет загрузка ПО ККТ");
        worker->finishUpdate(false, L"00106700000123", L"ПО обновлено");
    }
    void setUpdateTID(std::uint64_t tid) override { tids.push_back(tid); }
};

struct UpdaterBench {
    explicit UpdaterBench(HttpStandIn::Handler handler) : server(std::move(handler))
    {
        backend.worker = &worker;
        std::remove(getUpdateJson(L"00106700000123").str().c_str());
        std::remove(getUpdateCon(L"00106700000123").str().c_str());
    }
    std::vector<Json::Value> statuses() const
    {
        std::vector<Json::Value> list;
        for (const HttpStandIn::Seen &request : server.requests())
            if (request.head.rfind("POST /updateStatus ", 0) == 0) {
                Json::Value status;
                Utils::JsonUtils::parse(request.body, status);
                list.push_back(status);
            }
        return list;
    }
    HttpStandIn server;
    Backend backend;
    UpdaterWorker worker{&backend};
    // Last: the settings are written once the worker is made.
    UpdaterSettings settings{"updater_global_settings.json", server.port()};
};

std::string offer(int action, const std::string &version, const std::string &data, const std::string &sha = "")
{
    Json::Value answer(Json::objectValue);
    answer["action"] = action;
    if (!version.empty())
        answer["firmwareVersion"] = version;
    if (!data.empty())
        answer["firmwareData"] = data;
    if (!sha.empty())
        answer["firmwareSha256"] = sha;
    return Utils::JsonUtils::jsonToCStringFast(answer);
}

}

TEST(FirmwareUpdater, OrderedUpdateFlashesTheCachedImageAndReports)
{
    const std::string image(PlainImage);
    UpdaterBench bench([&](const std::string &path, const std::string &) -> std::pair<int, std::string> {
        if (path == "/registerInstance")
            return {200, offer(2, "5.9.0", serverImage(image), sha256Of(image))};
        return {200, "{}"};
    });
    bench.worker.thread_routine();
    EXPECT_EQ(bench.backend.updates, 1);
    EXPECT_EQ(bench.backend.flashed, CmdBuf::fromString(image));
    ASSERT_EQ(bench.backend.tids.size(), 2u);
    EXPECT_NE(bench.backend.tids[0], 0u);
    EXPECT_EQ(bench.backend.tids[1], 0u) << "the mark is cleared after the update";
    EXPECT_FALSE(bench.worker.isNeedUpdateFW(L"00106700000123")) << "the cache is emptied when the update ends";

    const std::vector<HttpStandIn::Seen> requests = bench.server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].head.rfind("POST /registerInstance HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u);
    Json::Value registration;
    ASSERT_TRUE(Utils::JsonUtils::parse(requests[0].body, registration));
    EXPECT_EQ(registration["id"].asString(), "00106700000123");
    EXPECT_EQ(registration["info"]["device"]["firmware"]["app"].asString(), "5.8.10");
    EXPECT_EQ(registration["info"]["device"]["platform"].asInt(), 2);
    EXPECT_EQ(registration["info"]["driver"]["version"].asString(), "10.10.8.0");
    EXPECT_EQ(registration["firmwareVersionInCache"].asString(), "");

    const std::vector<Json::Value> statuses = bench.statuses();
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0]["progress"].asInt(), 0);
    EXPECT_TRUE(statuses[0]["updated"].asBool());
    EXPECT_EQ(statuses[1]["progress"].asInt(), 28) << "0.29 is truncated";
    EXPECT_EQ(statuses[2]["progress"].asInt(), 100);
    EXPECT_FALSE(statuses[2]["updated"].asBool());
    EXPECT_FALSE(statuses[2]["error"].asBool());
    EXPECT_EQ(statuses[2]["message"].asString(), "ПО обновлено");
}

TEST(FirmwareUpdater, RefusedImagesNeverReachTheCache)
{
    struct Case {
        const char *name;
        int action;
        std::string version;
        std::string data;
        bool sha;
        bool wrongSha;
        bool reported;
    };
    const std::string image(PlainImage);
    const Case cases[] = {
        {"tampered image, update ordered", 2, "5.9.0", serverImage(image, true), false, false, true},
        {"checksum differs", 1, "5.9.0", serverImage(image), true, true, false},
        {"older than installed", 2, "5.7.3", serverImage(image), false, false, true},
        {"store only without data", 1, "5.9.0", "", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterBench bench([&](const std::string &path, const std::string &) -> std::pair<int, std::string> {
            if (path == "/registerInstance")
                return {200, offer(c.action, c.version, c.data, c.sha ? std::string(64, c.wrongSha ? 'a' : '0') : "")};
            return {200, "{}"};
        });
        bench.worker.thread_routine();
        EXPECT_EQ(bench.backend.updates, 0);
        EXPECT_FALSE(bench.worker.isNeedUpdateFW(L"00106700000123"));
        const std::vector<Json::Value> statuses = bench.statuses();
        EXPECT_EQ(statuses.size(), c.reported ? 1u : 0u);
        if (c.reported && !statuses.empty()) {
            EXPECT_TRUE(statuses[0]["error"].asBool());
            EXPECT_EQ(statuses[0]["progress"].asInt(), 100);
        }
    }
}

TEST(FirmwareUpdater, StoredImageIsOfferedAgainAndUnpacks)
{
    // Highly compressible: the unpacked image is far larger than the encrypted one.
    const std::string image(200000, 'F');
    int registrations = 0;
    std::string secondCacheVersion;
    UpdaterBench bench([&](const std::string &path, const std::string &body) -> std::pair<int, std::string> {
        if (path != "/registerInstance")
            return {201, "{}"};
        if (++registrations == 2) {
            Json::Value request;
            Utils::JsonUtils::parse(body, request);
            secondCacheVersion = request["firmwareVersionInCache"].asString();
            return {201, offer(2, "6.0.0", serverImage(image))};
        }
        return {200, offer(1, "5.9.1", serverImage(image))};
    });
    bench.worker.thread_routine();
    EXPECT_TRUE(bench.worker.isNeedUpdateFW(L"00106700000123"));
    CmdBuf unpacked;
    ASSERT_TRUE(bench.worker.getFW(L"00106700000123", unpacked));
    EXPECT_EQ(unpacked.size(), image.size());
    bench.worker.thread_routine();
    EXPECT_EQ(secondCacheVersion, "5.9.1");
    EXPECT_EQ(bench.backend.updates, 0) << "a 201 answer to the registration is ignored";
    EXPECT_TRUE(bench.worker.isNeedUpdateFW(L"00106700000123"));
}

TEST(FirmwareUpdater, WithoutAServerNothingIsSent)
{
    Backend backend;
    UpdaterWorker worker(&backend);
    backend.worker = &worker;
    setenv("RVK10_GLOBAL_SETTINGS", (privateFolder() + "no_such_settings.json").c_str(), 1);
    std::string answer;
    try {
        worker.post("/updateStatus", "{}", answer);
        FAIL() << "no server to post to";
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), LIBRVK_ERROR_NO_CONNECTION);
    }
    worker.sendUpdateStatus(L"1", 0.5, L"x");
    worker.thread_routine();
    EXPECT_EQ(backend.updates, 0);
    unsetenv("RVK10_GLOBAL_SETTINGS");
}

TEST(FirmwareUpdater, ASerialNumberNamesCacheFilesOnlyWhenPlain)
{
    UpdaterBench bench([](const std::string &path, const std::string &) -> std::pair<int, std::string> {
        return {200, path == "/registerInstance" ? offer(1, "5.9.0", serverImage(PlainImage)) : "{}"};
    });
    for (const wchar_t *id : {L"../../evil", L"00106/7", L"", L"0010 67"}) {
        bench.backend.id = id;
        bench.worker.thread_routine();
        EXPECT_FALSE(bench.worker.isNeedUpdateFW(id)) << id;
        CmdBuf image;
        EXPECT_FALSE(bench.worker.getFW(id, image));
    }
    EXPECT_TRUE(bench.server.requests().empty()) << "such a device is not even registered";
}
