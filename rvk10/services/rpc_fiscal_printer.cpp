#include "services/rpc_fiscal_printer.h"

#include <algorithm>
#include <bson/bson.h>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <iterator>
#include <json/value.h>
#include <memory>
#include <thread>

#include "fiscal_printer/transport_exceptions.h"
#include "services/remote_method_names.h"
#include "utils/bson_utils.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/number_utils.h"
#include "utils/properties.h"
#include "utils/property.h"
#include "utils/reflect.h"
#include "utils/secret_settings.h"

namespace Rvk10::FiscalPrinter::Remote {

using Utils::CmdBuf;
using Utils::Encodings::UTF8;

const wchar_t *const RPCFiscalPrinter::LostRequestText =
    L"Связь с сервером удалённого подключения прервалась во время запроса: результат операции на ККТ неизвестен";
const wchar_t *const RPCFiscalPrinter::ServerFailedText =
    L"Сервер удалённого подключения сообщил о своей ошибке во время запроса: результат операции на ККТ неизвестен";

namespace {

using Clock = std::chrono::steady_clock;

long long rpcElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// An owned libbson document (a unique_ptr would drop the type's alignment attribute).
class BsonPtr {
public:
    explicit BsonPtr(bson_t *document) : m_document(document) {}
    ~BsonPtr() { reset(); }
    BsonPtr(const BsonPtr &) = delete;
    BsonPtr &operator=(const BsonPtr &) = delete;
    bson_t *get() const { return m_document; }
    explicit operator bool() const { return m_document != nullptr; }
    void reset()
    {
        if (m_document)
            bson_destroy(m_document);
        m_document = nullptr;
    }

private:
    bson_t *m_document;
};

CmdBuf bsonBytes(const bson_t *document)
{
    return CmdBuf(bson_get_data(document), document->len);
}

// The input's file name as a local path, or empty when the input names none.
std::string rpcFileNameOf(const Utils::Properties &input)
{
    const Utils::Property *name = input.getLast(LIBRVK_PARAM_FILENAME);
    return name ? Utils::Encodings::to_char(name->asString(), UTF8) : std::string();
}

// Whether a local file lies inside the folder the integrator allows to be sent (both resolved,
// so that neither ".." nor a link leads out of it).
bool rpcFileMayBeSent(const std::string &file, const std::wstring &folder)
{
    if (folder.empty())
        return false;
    char resolvedFolder[PATH_MAX];
    char resolvedFile[PATH_MAX];
    if (!::realpath(Utils::Encodings::to_char(folder, UTF8).c_str(), resolvedFolder)
        || !::realpath(file.c_str(), resolvedFile))
        return false;
    std::string prefix(resolvedFolder);
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    return std::string(resolvedFile).rfind(prefix, 0) == 0;
}

// The methods that keep the register long by their nature: their answer may take many minutes.
bool rpcLongMethod(const std::string &method)
{
    static const char *const longOperations[] = {
        "report",     "flashFirmware",    "fnOperation",          "initDevice",    "callScript",
        "execDriverScript", "execDriverScriptByID", "updateFnmKeys", "continuePrint",
    };
    return std::any_of(std::begin(longOperations), std::end(longOperations),
                       [&](const char *operation) { return remoteMethodName(operation) == method; });
}

std::wstring utf8Value(const bson_iter_t *iterator)
{
    std::uint32_t length = 0;
    const char *text = bson_iter_utf8(iterator, &length);
    return Utils::Encodings::to_wchar(std::string(text, length), UTF8);
}

}

RPCFiscalPrinter::RPCFiscalPrinter(void *handle, const Settings &settings) : BaseFiscalPrinter(handle, settings) {}

void RPCFiscalPrinter::close()
{
    RPCProto::close();
}

bool RPCFiscalPrinter::isOpened() const
{
    return RPCProto::isOpened();
}

Utils::Encodings::Encoding RPCFiscalPrinter::getAttributesEncoding() const
{
    return static_cast<Utils::Encodings::Encoding>(3);
}

void RPCFiscalPrinter::setWaits(int timeoutMs)
{
    if (port())
        port()->setWaitTimeouts(timeoutMs, 100, 0);
}

void RPCFiscalPrinter::init(int, Ports::AbstractPort *port, const KKTParameter *, const unsigned char *)
{
    const Request scope(*this);
    setPort(port);
    connect();
    try {
        Utils::Properties none, flags, user;
        readModelFlags(none, flags, user);
        const Utils::Property *newPlatform = flags.getLast(LIBRVK_PARAM_NEW_PLATFORM);
        m_devicePlatform = newPlatform && newPlatform->asBool() ? Platform50 : Platform2x;
        flags.reset();

        Utils::Properties query, data;
        query.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_STATUS));
        try {
            queryDeviceData(query, data, user);
        } catch (...) {
            query.reset();
            data.reset();
            throw;
        }
        if (const Utils::Property *serial = data.getLast(LIBRVK_PARAM_SERIAL_NUMBER))
            m_serialNumber = serial->asString();
        if (const Utils::Property *model = data.getLast(LIBRVK_PARAM_MODEL))
            m_deviceModel = static_cast<int>(model->asInteger());
        query.reset();
        data.reset();
    } catch (const std::exception &e) {
        Logger::instance()->warn(TAG, L"Данные устройства на сервере не прочитаны: %s", e.what());
    }
    Utils::Properties output, user;
    try {
        loadJsonScripts(Utils::Properties(), output, user);
    } catch (...) {
        output.reset();
        throw;
    }
    output.reset();
}

CmdBuf RPCFiscalPrinter::connectData() const
{
    Json::Value values = settings().serializeJson();
    for (const char *key : {"RemoteServerAddr", "RemoteServerConnectionTimeout", "LibraryPath", "RemoteFilesPath"})
        values.removeMember(key);
    BsonPtr settingsDocument(bson_new());
    if (!Utils::BsonUtils::appendJson(settingsDocument.get(), values))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"");
    BsonPtr document(bson_new());
    bson_append_utf8(document.get(), F_VERSION, -1, ProtoVersion, -1);
    bson_append_document(document.get(), F_SETTINGS, -1, settingsDocument.get());
    return bsonBytes(document.get());
}

void RPCFiscalPrinter::connect()
{
    const int limitMs = settings().RemoteServerConnectionTimeout;
    PacketData request;
    request.type = PT_CONNECT;
    request.data = connectData();
    std::uint16_t connectId = send(request, -1);
    int lastType = PT_INVALID;
    PacketData last;
    try {
        setWaits(limitMs);
        const Clock::time_point start = Clock::now();
        while (rpcElapsedMs(start) < limitMs) {
            PacketData packet = recv();
            const std::uint16_t id = Utils::NumberUtils::fromHostOrder(packet.header.id, 1);
            if (id != connectId || packet.type == PT_INVALID)
                continue;
            lastType = packet.type;
            last = packet;
            if (packet.type != PT_DEVICE_BUSY)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_timings.busyPauseMs));
            request.data = connectData();
            connectId = send(request, -1);
        }
        setWaits(m_timings.requestReadMs);
    } catch (const NoAnswerException &) {
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }
    switch (lastType) {
    case PT_CONNECT_OK:
        setDeviceID(CmdBuf(last.header.deviceID, DeviceIdSize));
        return;
    case PT_INVALID_VERSION: throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_VERSION, L"");
    case PT_DEVICE_BUSY: throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_BUSY, L"");
    case PT_CONNECT_ERROR: {
        const auto [code, description] = parseConnectErrorData(last.data);
        // A refusal without an error code must not read as success.
        if (code <= 0)
            throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, description);
        throw Utils::Exception(code, description);
    }
    default: throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
    }
}

std::pair<int, std::wstring> parseConnectErrorData(const CmdBuf &payload)
{
    std::pair<int, std::wstring> result{0, L""};
    bson_t document;
    bson_iter_t iterator;
    if (payload.empty() || !bson_init_static(&document, payload.constData(), payload.size())
        || !bson_iter_init(&iterator, &document))
        throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
    while (bson_iter_next(&iterator)) {
        if (std::string(bson_iter_key(&iterator)) != "e" || !BSON_ITER_HOLDS_DOCUMENT(&iterator))
            continue;
        bson_iter_t error;
        if (!bson_iter_recurse(&iterator, &error))
            continue;
        while (bson_iter_next(&error)) {
            const std::string key = bson_iter_key(&error);
            if (key == "c" && BSON_ITER_HOLDS_INT32(&error))
                result.first = bson_iter_int32(&error);
            else if (key == "d" && BSON_ITER_HOLDS_UTF8(&error))
                result.second = utf8Value(&error);
        }
    }
    return result;
}

CmdBuf RPCFiscalPrinter::query(const CmdBuf &request, int limitMs)
{
    const Request scope(*this);
    if (limitMs < 0)
        limitMs = m_timings.requestLimitMs;
    setWaits(m_timings.requestReadMs);
    PacketData packet;
    packet.type = PT_REQUEST;
    packet.data = request;
    const std::uint16_t requestId = send(packet, -1);
    // The connection the request went out on: once it is lost, its answer cannot come on it.
    std::uint64_t losses = this->losses();
    bool pingOutstanding = false;
    std::uint16_t pingId = 0;
    int patience = m_timings.pingPatience;
    int reconnects = 0;
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (rpcElapsedMs(start) >= limitMs) {
            // The server took the request and may have run it (a receipt may be on the
            // register): it is not sent again, its result is asked for.
            Logger::instance()->error(TAG, L"Сервер не ответил на запрос за %d мс", limitMs);
            return resultOfLostRequest(requestId);
        }
        PacketData answer;
        try {
            answer = recv();
        } catch (const NoAnswerException &) {
            if (this->losses() != losses || (pingOutstanding && --patience <= 0))
                return resultOfLostRequest(requestId);
            PacketData ping;
            ping.type = PT_PING;
            ping.data = pingData();
            pingId = send(ping, -1);
            // A ping that had to open the port again went out on a connection of its own.
            if (this->losses() != losses)
                return resultOfLostRequest(requestId);
            pingOutstanding = true;
            continue;
        }
        const std::uint16_t id = Utils::NumberUtils::fromHostOrder(answer.header.id, 1);
        if (answer.type == PT_INVALID_DEVICE) {
            if (++reconnects > m_timings.maxReconnects)
                throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
            // The server refused the request unrun: it goes again after the handshake.
            connect();
            send(packet, requestId);
            losses = this->losses();
            pingOutstanding = false;
            patience = m_timings.pingPatience;
        } else if (answer.type == PT_RESPONSE && id == requestId) {
            return answer.data;
        } else if (answer.type == PT_PONG && pingOutstanding && id == pingId) {
            pingOutstanding = false;
            patience = m_timings.pingPatience;
        } else if (id == requestId && answer.type == PT_INTERNAL_ERROR) {
            // The server took the request and failed while it ran it: the register may have
            // done what was asked (a receipt may be on it). It is not sent again; its result
            // is asked for, as for a lost connection.
            Logger::instance()->error(TAG, L"Сервер ответил на запрос %04X внутренней ошибкой",
                                      static_cast<unsigned>(requestId));
            return resultOfLostRequest(requestId, ServerFailedText);
        } else if (id == requestId && answer.type == PT_INVALID_DATA) {
            // The server could not read the request, so it did not run it, and it will not
            // answer it: waiting on would only end at the limit.
            throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
        }
    }
}

CmdBuf RPCFiscalPrinter::resultOfLostRequest(std::uint16_t requestId, const wchar_t *unknownText)
{
    // The server may have run the request (a receipt may be on the register): it is never sent
    // again. The server is asked for the result of the request by its id on a new connection;
    // a server that does not give it leaves the outcome unknown to the caller.
    Logger::instance()->warn(TAG, L"Связь с сервером прервалась во время запроса %04X: запрашиваем его результат",
                             static_cast<unsigned>(requestId));
    try {
        if (reopen()) {
            connect();
            PacketData ask;
            ask.type = PT_GET_REQUEST_RESULT;
            send(ask, requestId);
            const std::uint64_t losses = this->losses();
            const Clock::time_point start = Clock::now();
            while (this->losses() == losses && rpcElapsedMs(start) < m_timings.requestReadMs) {
                const PacketData answer = recv();
                if (Utils::NumberUtils::fromHostOrder(answer.header.id, 1) != requestId)
                    continue;
                if (answer.type == PT_RESPONSE)
                    return answer.data;
                break;
            }
        }
    } catch (const Utils::Exception &e) {
        Logger::instance()->warn(TAG, L"Результат запроса %04X не получен: [%d] %ls", static_cast<unsigned>(requestId),
                                 e.code(), e.description().c_str());
    } catch (const NoAnswerException &) {
    }
    Logger::instance()->error(TAG, L"Сервер не сообщил результат запроса %04X", static_cast<unsigned>(requestId));
    throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, unknownText);
}

void RPCFiscalPrinter::doCommand(const std::string &method, const Utils::Properties &input, Utils::Properties &output,
                                 const Utils::Properties &user, bool fileBack)
{
    // The request begins before its file is read.
    const Request scope(*this);
    // The answer to a request that names a secret setting carries its value without its number.
    const Utils::Property *setting = input.getLast(LIBRVK_PARAM_SETTING_ID);
    const SecretAnswers secretAnswers(*this, setting && Utils::SecretSettings::isSecret(setting->asInteger()));
    BsonPtr document(bson_new());
    bson_append_utf8(document.get(), "m", 1, method.c_str(), -1);
    bson_append_bool(document.get(), "w", 1, fileBack);
    Utils::Properties parameters;
    for (Utils::Property *parameter : input)
        parameters.push_back(parameter);
    for (Utils::Property *parameter : user)
        parameters.push_back(parameter);
    Utils::Reflect::serializeMethodProperties(document.get(), parameters, true, true);

    const std::string fileName = rpcFileNameOf(input);
    if (!fileBack && !fileName.empty() && !rpcFileMayBeSent(fileName, settings().RemoteFilesPath))
        Logger::instance()->warn(TAG, L"Файл %ls не передаётся на сервер: он вне папки RemoteFilesPath",
                                 Utils::Encodings::to_wchar(fileName, UTF8).c_str());
    else if (!fileBack && !fileName.empty()) {
        std::ifstream file(fileName, std::ios::binary);
        if (file) {
            std::vector<unsigned char> content;
            char block[2048];
            while (file.read(block, sizeof block) || file.gcount() > 0)
                content.insert(content.end(), block, block + file.gcount());
            if (!content.empty())
                bson_append_binary(document.get(), "f", 1, BSON_SUBTYPE_BINARY, content.data(),
                                   static_cast<std::uint32_t>(content.size()));
        }
    }

    const CmdBuf answer = query(bsonBytes(document.get()), rpcLongMethod(method) ? m_timings.longRequestLimitMs
                                                                                : m_timings.requestLimitMs);
    document.reset();

    bson_t response;
    bson_iter_t iterator;
    if (answer.empty() || !bson_init_static(&response, answer.constData(), answer.size()))
        throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, L"Не удалось разобрать сообщение от сервера");
    if (!bson_iter_init(&iterator, &response))
        throw Utils::Exception(LIBRVK_ERROR_UNKNOWN, L"");
    int code = -1;
    std::wstring description;
    while (bson_iter_next(&iterator)) {
        const std::string key = bson_iter_key(&iterator);
        if (key == "p" && BSON_ITER_HOLDS_ARRAY(&iterator)) {
            bson_iter_t entries;
            if (bson_iter_recurse(&iterator, &entries))
                Utils::Reflect::parseMethodProperties(&entries, output);
        } else if (key == "f" && BSON_ITER_HOLDS_BINARY(&iterator)) {
            if (fileBack && !fileName.empty()) {
                bson_subtype_t subtype;
                std::uint32_t length = 0;
                const std::uint8_t *bytes = nullptr;
                bson_iter_binary(&iterator, &subtype, &length, &bytes);
                std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
                if (file)
                    file.write(reinterpret_cast<const char *>(bytes), length);
            }
        } else if (key == "e" && BSON_ITER_HOLDS_DOCUMENT(&iterator)) {
            bson_iter_t error;
            if (!bson_iter_recurse(&iterator, &error))
                continue;
            while (bson_iter_next(&error)) {
                const std::string member = bson_iter_key(&error);
                if (member == "c" && BSON_ITER_HOLDS_INT32(&error))
                    code = bson_iter_int32(&error);
                else if (member == "d" && BSON_ITER_HOLDS_UTF8(&error))
                    description = utf8Value(&error);
            }
        }
    }
    if (code < 0)
        throw Utils::Exception(LIBRVK_ERROR_UNKNOWN, description);
    if (code > 0)
        throw Utils::Exception(code, description);
}

#define RVK10_DEVICE_METHOD(name, owner) RVK10_RPC_##owner(name)
#define RVK10_RPC_forwarded(name)                                                                                      \
    void RPCFiscalPrinter::name(const Utils::Properties &input, Utils::Properties &output,                          \
                                const Utils::Properties &user)                                                      \
    {                                                                                                               \
        doCommand(remoteMethodName(#name), input, output, user, std::string(#name) == "downloadPicture");          \
    }
#define RVK10_RPC_stub(name) RVK10_RPC_forwarded(name)
#define RVK10_RPC_stub_succeeds(name) RVK10_RPC_forwarded(name)
#define RVK10_RPC_device(name) RVK10_RPC_forwarded(name)
#define RVK10_RPC_base(name)
#include "fiscal_printer/device_methods.h"
#undef RVK10_RPC_forwarded
#undef RVK10_RPC_stub
#undef RVK10_RPC_stub_succeeds
#undef RVK10_RPC_device
#undef RVK10_RPC_base
#undef RVK10_DEVICE_METHOD

}
