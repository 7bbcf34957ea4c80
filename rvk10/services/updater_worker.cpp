#include "services/updater_worker.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <json/value.h>
#include <json/writer.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include "fiscal_printer/fiscal_printer_error.h"
#include "librvk10.h"
#include "services/fw_version.h"
#include "transports/aes.h"
#include "transports/base64.h"
#include "transports/http_parser.h"
#include "transports/tcp_port.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Updater {

using Utils::CmdBuf;
using Utils::Encodings::UTF8;

const char *const UpdaterWorker::DriverVersion = "10.10.8.0";

namespace {

const char *const UpdaterTag = "Updater";
const char DefaultUpdaterKey[] = "VelmoraKitchenUpdaterKey-2026-01";
const char DefaultUpdaterIv[] = "Vk-Fw-IV-000001!";

std::string utf8(const std::wstring &text)
{
    return Utils::Encodings::to_char(text, UTF8);
}

std::wstring wide(const std::string &text)
{
    return Utils::Encodings::to_wchar(text, UTF8);
}

bool readSettingsFile(Json::Value &root)
{
    std::ifstream file(updaterSettingsFile());
    if (!file)
        return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Utils::JsonUtils::parse(text, root) && root.isObject();
}

bool hexBytes(const Json::Value &value, std::size_t size, std::vector<unsigned char> &bytes)
{
    if (!value.isString() || value.asString().size() != size * 2)
        return false;
    const std::string text = value.asString();
    std::vector<unsigned char> parsed;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned int byte = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &byte) != 1 || !std::isxdigit(static_cast<unsigned char>(text[i]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        parsed.push_back(static_cast<unsigned char>(byte));
    }
    bytes = parsed;
    return true;
}

std::string sha256Hex(const CmdBuf &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.constData(), bytes.size(), digest, &length, EVP_sha256(), nullptr))
        return {};
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

std::string compactLine(const Json::Value &value)
{
    std::string text = Utils::JsonUtils::jsonToCStringFast(value);
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return text;
}

bool isPresent(const Json::Value &value)
{
    return !value.isNull() && !((value.isArray() || value.isObject()) && value.empty());
}

std::wstring versionText(const Json::Value &value)
{
    if (value.isString())
        return wide(value.asString());
    if (value.isNull())
        return L"";
    std::string text = Utils::JsonUtils::jsonToCStringFast(value);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return wide(text);
}

// A device id names cache files only when it holds letters and digits alone.
bool isCacheId(const std::wstring &id)
{
    return !id.empty() && id.size() <= 64
           && std::all_of(id.begin(), id.end(), [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); });
}

// The thread id as the device compares it while an update runs.
std::uint64_t currentThreadId()
{
    return static_cast<std::uint64_t>(Utils::OSUtils::getCurrentTID());
}

}

std::string updaterSettingsFile()
{
    if (const char *path = std::getenv("RVK10_GLOBAL_SETTINGS"); path && *path)
        return path;
    return "/etc/rvk10/global_settings.json";
}

void updaterHost(std::wstring &host, int &port)
{
    Json::Value root;
    if (!readSettingsFile(root))
        return;
    const Json::Value &updater = root["updater"];
    host = updater.isObject() && updater["host"].isString() ? wide(updater["host"].asString()) : std::wstring();
    port = updater.isObject() && updater["port"].isIntegral() && updater["port"].asInt() > 0 && updater["port"].asInt() < 65536
               ? updater["port"].asInt()
               : UpdaterWorker::DefaultPort;
}

void updaterCipher(std::vector<unsigned char> &key, std::vector<unsigned char> &iv)
{
    key.assign(DefaultUpdaterKey, DefaultUpdaterKey + 32);
    iv.assign(DefaultUpdaterIv, DefaultUpdaterIv + 16);
    Json::Value root;
    if (!readSettingsFile(root) || !root["updater"].isObject())
        return;
    hexBytes(root["updater"]["key"], 32, key);
    hexBytes(root["updater"]["iv"], 16, iv);
}

filesystem::path getUpdateJson(const std::wstring &id)
{
    return filesystem::path(Utils::OSUtils::documentsFilePath(
        (Utils::OSUtils::updaterCacheDirectory() / filesystem::path(id + L".json")).str()));
}

filesystem::path getUpdateCon(const std::wstring &id)
{
    return filesystem::path(Utils::OSUtils::documentsFilePath(
        (Utils::OSUtils::updaterCacheDirectory() / filesystem::path(id + L".con")).str()));
}

UpdaterWorker::UpdaterWorker(IUpdaterBackend *backend)
    : m_thread(Utils::Threading::Thread::create(this, "UPDATER")), m_backend(backend)
{
}

UpdaterWorker::~UpdaterWorker()
{
    m_thread->stop();
}

void UpdaterWorker::start()
{
    if (m_thread->isStopped())
        m_thread->start(5000, -1);
}

void UpdaterWorker::stop()
{
    m_thread->stop();
}

Ports::TcpPort *UpdaterWorker::connect()
{
    std::wstring host;
    int port = DefaultPort;
    updaterHost(host, port);
    if (host.empty())
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    std::unique_ptr<Ports::TcpPort> tcp(Ports::TcpPort::create(false, UpdaterTag));
    tcp->setHost(host);
    tcp->setPort(port);
    tcp->setLog(false);
    tcp->setWaitTimeouts(5000, 100, 0);
    tcp->open();
    return tcp.release();
}

int UpdaterWorker::post(const std::string &path, const std::string &body, std::string &answer, Ports::TcpPort *given)
{
    std::unique_ptr<Ports::TcpPort> port(given ? given : connect());
    std::wstring host;
    int serverPort = DefaultPort;
    updaterHost(host, serverPort);
    if (host.empty())
        return -1;
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + utf8(host) + ":" + std::to_string(serverPort)
                                + "\r\nConnection: close\r\nContent-Type: application/json; charset=utf-8\r\n"
                                + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    Logger::instance()->info(UpdaterTag, L"--> [%ls]", wide(request).c_str());
    std::string received;
    if (port->write(reinterpret_cast<const unsigned char *>(request.data()), request.size()) == static_cast<int>(request.size())) {
        unsigned char piece[256];
        for (;;) {
            const int n = port->read(piece, sizeof piece);
            if (n <= 0)
                break;
            received.append(reinterpret_cast<const char *>(piece), static_cast<std::size_t>(n));
            if (received.size() > MaxAnswerSize) {
                Logger::instance()->error(UpdaterTag, L"Ответ сервера обновлений слишком длинный");
                received.clear();
                break;
            }
        }
    }
    port->close();
    Logger::instance()->info(UpdaterTag, L"<-- [%ls]", wide(received.substr(0, 512)).c_str());

    answer.clear();
    int minor = 0;
    int status = 0;
    const char *message = nullptr;
    std::size_t messageLength = 0;
    Utils::HttpHeaderEntry headers[100];
    std::size_t headerCount = 100;
    const int head = Utils::phr_parse_response(received.data(), received.size(), &minor, &status, &message,
                                               &messageLength, headers, &headerCount, 0);
    if (head <= 0)
        return 0;
    if (status == 200 || status == 201)
        answer = received.substr(static_cast<std::size_t>(head));
    return status;
}

bool UpdaterWorker::isNeedUpdateFW(const std::wstring &id)
{
    return isCacheId(id) && std::ifstream(getUpdateJson(id).str()).good() && std::ifstream(getUpdateCon(id).str()).good();
}

bool UpdaterWorker::unpack(const CmdBuf &encrypted, CmdBuf &image)
{
    if (encrypted.empty() || encrypted.size() % Utils::AES_BLOCK_SIZE != 0) {
        Logger::instance()->error(UpdaterTag, L"Z_DATA_ERROR error");
        return false;
    }
    std::vector<unsigned char> key, iv;
    updaterCipher(key, iv);
    Utils::WORD schedule[60];
    Utils::aes_key_setup(key.data(), schedule, 256);
    CmdBuf plain;
    plain.resize(encrypted.size());
    Utils::aes_decrypt_cbc(encrypted.constData(), encrypted.size(), plain.data(), schedule, 256, iv.data());

    image.resize(plain.size());
    for (;;) {
        uLongf length = static_cast<uLongf>(image.size());
        const int code = ::uncompress(image.data(), &length, plain.constData(), static_cast<uLong>(plain.size()));
        if (code == Z_OK) {
            image.resize(length);
            return true;
        }
        if (code == Z_BUF_ERROR && image.size() < MaxAnswerSize) {
            image.resize(image.size() * 2);
            continue;
        }
        if (code == Z_MEM_ERROR)
            Logger::instance()->error(UpdaterTag, L"Z_MEM_ERROR error");
        else if (code == Z_DATA_ERROR)
            Logger::instance()->error(UpdaterTag, L"Z_DATA_ERROR error");
        else
            Logger::instance()->error(UpdaterTag, L"Unknown unpack error (%d)", code);
        image.clear();
        return false;
    }
}

bool UpdaterWorker::getFW(const std::wstring &id, CmdBuf &image)
{
    std::ifstream file;
    if (isCacheId(id))
        file.open(getUpdateCon(id).str(), std::ios::binary);
    if (!file) {
        Logger::instance()->error(UpdaterTag, L"Fw for %ls not found", id.c_str());
        return false;
    }
    CmdBuf encrypted;
    char block[1024];
    while (file.read(block, sizeof block) || file.gcount() > 0)
        encrypted.append(reinterpret_cast<const unsigned char *>(block), static_cast<std::size_t>(file.gcount()));
    if (!unpack(encrypted, image))
        return false;
    // The checksum the server sent with the image, when it sent one.
    Json::Value cached;
    std::ifstream json(getUpdateJson(id).str());
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    if (Utils::JsonUtils::parse(text, cached) && cached.isObject() && cached["sha256"].isString()) {
        std::string expected = cached["sha256"].asString();
        std::transform(expected.begin(), expected.end(), expected.begin(), ::tolower);
        if (expected != sha256Hex(image)) {
            Logger::instance()->error(UpdaterTag, L"Образ ПО для %ls не совпадает с контрольной суммой", id.c_str());
            image.clear();
            return false;
        }
    }
    return true;
}

void UpdaterWorker::postStatus(const std::string &json)
{
    try {
        std::string answer;
        if (post("/updateStatus", json, answer) < 0)
            Logger::instance()->error(UpdaterTag, L"Ошибка отправки состояния обновления: %ls", L"сервер не задан");
    } catch (const Utils::Exception &e) {
        Logger::instance()->error(UpdaterTag, L"Ошибка отправки состояния обновления: %ls",
                                  FiscalPrinterError(e).description().c_str());
    } catch (const std::exception &e) {
        Logger::instance()->error(UpdaterTag, L"Ошибка отправки состояния обновления: %ls", wide(e.what()).c_str());
    }
}

void UpdaterWorker::startUpdate(const std::wstring &id)
{
    sendUpdateStatus(id, 0.0, L"");
}

void UpdaterWorker::sendUpdateStatus(const std::wstring &id, double fraction, const std::wstring &message)
{
    Json::Value status(Json::objectValue);
    status["id"] = utf8(id);
    status["updated"] = true;
    status["progress"] = static_cast<int>(fraction * 100);
    status["message"] = utf8(message);
    postStatus(compactLine(status));
}

void UpdaterWorker::finishUpdate(bool error, const std::wstring &id, const std::wstring &message)
{
    if (isCacheId(id)) {
        std::remove(getUpdateJson(id).str().c_str());
        std::remove(getUpdateCon(id).str().c_str());
    }
    Json::Value status(Json::objectValue);
    status["id"] = utf8(id);
    status["updated"] = false;
    status["progress"] = 100;
    status["message"] = utf8(message);
    status["error"] = error;
    postStatus(compactLine(status));
}

void UpdaterWorker::thread_routine()
{
    try {
        std::unique_ptr<Ports::TcpPort> port;
        try {
            port.reset(connect());
        } catch (...) {
            return;
        }
        IUpdaterBackend::DeviceInfo info;
        if (!m_backend->fillDeviceInfo(info))
            return;
        if (!isCacheId(info.id)) {
            Logger::instance()->error(UpdaterTag, L"Заводской номер устройства не годится для имени файла");
            return;
        }

        std::string cachedVersion;
        {
            std::ifstream json(getUpdateJson(info.id).str());
            const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
            Json::Value cached;
            if (Utils::JsonUtils::parse(text, cached) && cached.isObject())
                cachedVersion = utf8(versionText(cached["version"]));
        }
        Json::Value request(Json::objectValue);
        request["id"] = utf8(info.id);
        Json::Value &device = request["info"]["device"];
        device["firmware"]["release"] = utf8(info.release);
        device["firmware"]["app"] = utf8(info.app);
        device["firmware"]["boot"] = utf8(info.boot);
        device["firmware"]["scripts"] = utf8(info.scripts);
        device["platform"] = info.platform;
        device["model"] = info.model;
        device["name"] = utf8(info.name);
        device["deviceID"] = utf8(info.deviceID);
        device["controlUnitVersion"] = utf8(info.controlUnitVersion);
        request["info"]["driver"]["version"] = DriverVersion;
        request["firmwareVersionInCache"] = cachedVersion;

        std::string answerText;
        if (post("/registerInstance", compactLine(request), answerText, port.release()) != 200)
            return;
        Json::Value answer;
        if (!Utils::JsonUtils::parse(answerText, answer) || !answer.isObject())
            return;
        const int action = answer["action"].isIntegral() ? answer["action"].asInt() : 0;
        if (action != 1 && action != 2)
            return;
        const Json::Value &version = answer["firmwareVersion"];
        const Json::Value &data = answer["firmwareData"];
        if (action == 1 && !(isPresent(version) && isPresent(data)))
            return;

        // Only an image that unpacks (and matches its checksum) and is not older than what the
        // device runs enters the cache.
        const CmdBuf encrypted(Utils::base64_decode(data.isString() ? data.asString() : std::string()));
        CmdBuf image;
        std::wstring refusal;
        if (!unpack(encrypted, image)) {
            refusal = L"образ ПО не прошёл проверку";
        } else if (answer["firmwareSha256"].isString()) {
            std::string expected = answer["firmwareSha256"].asString();
            std::transform(expected.begin(), expected.end(), expected.begin(), ::tolower);
            if (expected != sha256Hex(image))
                refusal = L"образ ПО не прошёл проверку";
        }
        const Orbek::FwVersion offered = Orbek::FwVersion::fromString(versionText(version));
        const Orbek::FwVersion installed = Orbek::FwVersion::fromString(info.app);
        if (refusal.empty() && !info.app.empty() && offered < installed)
            refusal = L"версия образа ПО " + versionText(version) + L" старше установленной " + info.app;
        if (!refusal.empty()) {
            Logger::instance()->error(UpdaterTag, L"Образ ПО для %ls отклонён: %ls", info.id.c_str(), refusal.c_str());
            if (action == 2)
                finishUpdate(true, info.id, L"Ошибка обновления: " + refusal);
            return;
        }

        Json::Value cached(Json::objectValue);
        cached["version"] = version;
        if (answer["firmwareSha256"].isString())
            cached["sha256"] = answer["firmwareSha256"];
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "\t";
        std::ofstream(getUpdateJson(info.id).str(), std::ios::trunc) << Json::writeString(builder, cached);
        std::ofstream(getUpdateCon(info.id).str(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(encrypted.constData()), static_cast<std::streamsize>(encrypted.size()));
        if (action != 2)
            return;
        m_backend->setUpdateTID(currentThreadId());
        try {
            m_backend->forceUpdate();
        } catch (const Utils::Exception &e) {
            finishUpdate(true, info.id, L"Ошибка обновления: " + FiscalPrinterError(e).description());
        } catch (...) {
            m_backend->setUpdateTID(0);
            throw;
        }
        m_backend->setUpdateTID(0);
    } catch (const std::exception &e) {
        Logger::instance()->error(UpdaterTag, L"Ошибка обновления ПО: %ls", wide(e.what()).c_str());
    }
}

}
