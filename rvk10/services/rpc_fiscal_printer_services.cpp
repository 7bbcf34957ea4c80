// The operations of the remote device that are not plain forwarding: settings mappings, the
// server's information, the script files of the scripts folder, JSON tasks and driver scripts.
#include <bson/bson.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>

#include "fiscal_printer/transport_exceptions.h"
#include "services/rpc_fiscal_printer.h"
#include "services/scoped_channel.h"
#include "utils/bool_property.h"
#include "utils/bson_utils.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/number_utils.h"
#include "utils/os_utils.h"
#include "utils/properties.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Remote {

using Utils::CmdBuf;
using Utils::Encodings::UTF8;

namespace {

using ChannelClock = std::chrono::steady_clock;

bool isRemoteCall(const Utils::Properties &input)
{
    const Utils::Property *remote = input.getLast(LIBRVK_PARAM_REMOTE_CALL);
    return remote && remote->asBool();
}

}

CmdBuf RPCFiscalPrinter::mappingQuery(const std::wstring &key) const
{
    bson_t *document = bson_new();
    bson_append_utf8(document, F_MAPPING_KEY, -1, Utils::Encodings::to_char(key, UTF8).c_str(), -1);
    CmdBuf bytes(bson_get_data(document), document->len);
    bson_destroy(document);
    return bytes;
}

PacketData RPCFiscalPrinter::waitAnswer(std::uint16_t requestId, int limitMs)
{
    PacketData last;
    const ChannelClock::time_point start = ChannelClock::now();
    while (last.type == PT_INVALID
           && std::chrono::duration_cast<std::chrono::milliseconds>(ChannelClock::now() - start).count() < limitMs) {
        last = recv();
        if (Utils::NumberUtils::fromHostOrder(last.header.id, 1) == requestId)
            break;
    }
    return last;
}

std::wstring parseMappingData(const CmdBuf &payload)
{
    bson_t document;
    if (payload.empty() || !bson_init_static(&document, payload.constData(), payload.size())) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка разбора BSON");
        throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
    }
    Json::Value root;
    if (!Utils::JsonUtils::parse(Utils::BsonUtils::bsonToCString(&document), root, nullptr, true)) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка разбора JSON");
        throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
    }
    if (!root.isObject() || !root.isMember(F_MAPPING_DATA)) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Не найдено необходимое поле");
        throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
    }
    return Utils::JsonUtils::jsonToStringFast(root[F_MAPPING_DATA]);
}

void RPCFiscalPrinter::getSettingMapping(const Utils::Properties &input, Utils::Properties &output,
                                         const Utils::Properties &)
{
    const std::wstring key = requiredInput(input, LIBRVK_PARAM_MAPPING_KEY).asString();
    PacketData request;
    request.type = PT_GET_MAPPING;
    request.data = mappingQuery(key);
    PacketData answer;
    if (key == L"GuiParametersMapping") {
        // The device's own connection; without one nothing could be asked.
        if (!port())
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        try {
            answer = waitAnswer(send(request, -1), settings().RemoteServerConnectionTimeout);
        } catch (const Utils::Exception &) {
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        }
    } else {
        std::optional<ScopedChannel> channel;
        if (!isOpened())
            channel.emplace(this, m_timings.channelTimeoutMs);
        try {
            answer = waitAnswer(send(request, -1), m_timings.channelTimeoutMs);
        } catch (const Utils::Exception &) {
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        } catch (const NoAnswerException &) {
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        }
    }
    if (answer.type != PT_MAPPING)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_VALUE, parseMappingData(answer.data)));
}

void RPCFiscalPrinter::getRemoteServerInfo(const Utils::Properties &, Utils::Properties &output,
                                           const Utils::Properties &)
{
    std::optional<ScopedChannel> channel;
    if (!isOpened())
        channel.emplace(this, m_timings.channelTimeoutMs);
    PacketData answer;
    try {
        PacketData request;
        request.type = PT_GET_SERVER_INFO;
        answer = waitAnswer(send(request, -1), m_timings.channelTimeoutMs);
    } catch (...) {
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }
    if (answer.type != PT_SERVER_INFO)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    bson_t document;
    bson_iter_t iterator;
    if (answer.data.empty() || !bson_init_static(&document, answer.data.constData(), answer.data.size())
        || !bson_iter_init(&iterator, &document))
        throw Utils::Exception(LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"");
    std::wstring os, version, driver;
    while (bson_iter_next(&iterator)) {
        if (!BSON_ITER_HOLDS_UTF8(&iterator))
            continue;
        const std::string key = bson_iter_key(&iterator);
        std::uint32_t length = 0;
        const char *text = bson_iter_utf8(&iterator, &length);
        const std::wstring value = Utils::Encodings::to_wchar(std::string(text, length), UTF8);
        if (key == F_SERVER_OS)
            os = value;
        else if (key == F_SERVER_VERSION)
            version = value;
        else if (key == F_SERVER_DRIVER)
            driver = value;
    }
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_RPC_SERVER_OS, os));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_RPC_SERVER_VERSION, version));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_RPC_DRIVER_VERSION, driver));
}

void RPCFiscalPrinter::loadJsonScripts(const Utils::Properties &, Utils::Properties &output,
                                       const Utils::Properties &user)
{
    const std::wstring folder = settings().ScriptsPath;
    m_loadedScriptsDirectory = folder;
    if (folder.empty())
        return;
    for (const filesystem::path &entry : Utils::OSUtils::listFiles(filesystem::path(folder), L"js")) {
        std::ifstream file((filesystem::path(folder) / entry).str());
        if (!file)
            continue;
        std::string text, line;
        bool anyLine = false;
        while (std::getline(file, line)) {
            text += line;
            text += '\n';
            anyLine = true;
        }
        if (!anyLine)
            continue;
        const std::wstring fileName = Utils::Encodings::to_wchar(entry.str(), UTF8);
        const std::wstring base = fileName.substr(0, fileName.find(L'.'));
        const std::size_t marker = base.find(L"json_");
        const bool jsonTask = marker != std::wstring::npos;
        const std::wstring name = jsonTask ? base.substr(marker + 5) : base;
        Utils::Properties input;
        input.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_CODE, Utils::Encodings::to_wchar(text, UTF8)));
        input.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SCRIPT_TYPE,
                                                   jsonTask ? LIBRVK_SCRIPT_JSON : LIBRVK_SCRIPT_LIBRARY));
        input.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_NAME, name));
        try {
            uploadDriverScript(input, output, user);
        } catch (...) {
            input.reset();
            throw;
        }
        input.reset();
    }
}

void RPCFiscalPrinter::processJson(const Utils::Properties &input, Utils::Properties &output,
                                   const Utils::Properties &user)
{
    const std::wstring folder = settings().ScriptsPath;
    if (!folder.empty() && folder != m_loadedScriptsDirectory)
        loadJsonScripts(input, output, user);
    BaseFiscalPrinter::processJson(input, output, user);
}

void RPCFiscalPrinter::execDriverScript(const Utils::Properties &input, Utils::Properties &output,
                                        const Utils::Properties &user)
{
    if (isRemoteCall(input))
        doCommand("librvk_exec_driver_script", input, output, user, false);
    else
        BaseFiscalPrinter::execDriverScript(input, output, user);
}

void RPCFiscalPrinter::uploadDriverScript(const Utils::Properties &input, Utils::Properties &output,
                                          const Utils::Properties &user)
{
    if (isRemoteCall(input))
        doCommand("librvk_upload_driver_script", input, output, user, false);
    else
        BaseFiscalPrinter::uploadDriverScript(input, output, user);
}

void RPCFiscalPrinter::execDriverScriptByID(const Utils::Properties &input, Utils::Properties &output,
                                            const Utils::Properties &user)
{
    if (isRemoteCall(input))
        doCommand("librvk_exec_driver_script_by_id", input, output, user, false);
    else
        BaseFiscalPrinter::execDriverScriptByID(input, output, user);
}

}
