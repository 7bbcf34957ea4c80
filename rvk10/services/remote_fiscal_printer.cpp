#include "services/remote_fiscal_printer.h"

#include <chrono>
#include <fstream>
#include <json/value.h>
#include <optional>
#include <vector>

#include "services/remote_method_names.h"
#include "transports/abstract_port.h"
#include "transports/base64.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/command_result_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/json_log_mask.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/mac_property.h"
#include "utils/orbek2_fn_array_property.h"
#include "utils/properties.h"
#include "utils/script_result_property.h"
#include "utils/secret_settings.h"
#include "utils/string_property.h"
#include "utils/vln_property.h"

namespace Rvk10::FiscalPrinter::Remote {

using Utils::Encodings::UTF8;

namespace {

using ServiceClock = std::chrono::steady_clock;

long long serviceElapsedMs(ServiceClock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(ServiceClock::now() - since).count();
}

const char ServiceRecoveryRequest[] = "getLastResult";

std::string serviceFileName(const Utils::Properties &input)
{
    const Utils::Property *name = input.getLast(LIBRVK_PARAM_FILENAME);
    return name ? Utils::Encodings::to_char(name->asString(), UTF8) : std::string();
}

Json::Value valueOf(const Utils::Property &parameter)
{
    switch (parameter.type()) {
    case Utils::Property::Integer: return Json::Value(static_cast<Json::UInt>(parameter.asInteger()));
    case Utils::Property::Double: return Json::Value(parameter.asDouble());
    case Utils::Property::Bool: return Json::Value(parameter.asBool());
    case Utils::Property::String: return Json::Value(Utils::Encodings::to_char(parameter.asString(), UTF8));
    case Utils::Property::ByteArray: {
        Json::Value bytes(Json::arrayValue);
        for (unsigned char b : parameter.asArray())
            bytes.append(static_cast<Json::UInt>(b));
        return bytes;
    }
    case Utils::Property::DateTime: return Json::Value(static_cast<Json::UInt64>(parameter.asTime_t()));
    default: return Json::Value();
    }
}

Utils::Property *byteArrayOf(int id, const Utils::CmdBuf &bytes, const std::string &subType)
{
    if (subType == "fnArray")
        return new Utils::FNArrayProperty(id, bytes);
    if (subType == "fnOrbek2Array")
        return new Utils::Orbek2FNArrayProperty(id, bytes);
    if (subType == "macArray")
        return new Utils::MACProperty(id, bytes);
    if (subType == "scriptResult")
        return new Utils::ScriptResultProperty(id, bytes);
    if (subType == "vln")
        return new Utils::VLNProperty(id, bytes);
    if (subType == "commandResult")
        return new Utils::CommandResultProperty(id, bytes);
    return new Utils::ArrayProperty(id, bytes);
}

// One answer parameter as a property, or null for a type the driver does not know.
Utils::Property *propertyOf(const Json::Value &entry)
{
    if (!entry.isObject() || !entry["type"].isIntegral() || !entry["id"].isIntegral())
        return nullptr;
    const int id = entry["id"].asInt();
    const Json::Value &value = entry["value"];
    switch (entry["type"].asInt()) {
    case 0: return new Utils::IntegerProperty(id, value.isNumeric() ? static_cast<std::uint32_t>(value.asUInt64()) : 0);
    case 1: return new Utils::DoubleProperty(id, value.isNumeric() ? value.asDouble() : 0.0);
    case 2: return new Utils::BoolProperty(id, value.isBool() ? value.asBool() : value.isNumeric() && value.asInt() != 0);
    case 3:
        return new Utils::StringProperty(id, value.isString() ? Utils::Encodings::to_wchar(value.asString(), UTF8)
                                                              : std::wstring());
    case 4: {
        Utils::CmdBuf bytes;
        if (value.isArray())
            for (const Json::Value &b : value)
                bytes.push_back(static_cast<unsigned char>(b.isNumeric() ? b.asUInt64() % 256 : 0));
        const std::string subType = entry["subType"].isString() ? entry["subType"].asString() : std::string();
        return byteArrayOf(id, bytes, subType);
    }
    case 5:
        return new Utils::DateTimeProperty(id, value.isNumeric() ? static_cast<std::int64_t>(value.asUInt64()) : 0);
    default: return nullptr;
    }
}

}

RemoteFiscalPrinter::RemoteFiscalPrinter(void *handle, const Settings &settings) : BaseFiscalPrinter(handle, settings) {}

RemoteFiscalPrinter::~RemoteFiscalPrinter() = default;

void RemoteFiscalPrinter::close()
{
    std::lock_guard<std::mutex> guard(m_portMutex);
    m_closes.add();
    if (m_port)
        m_port->close();
}

bool RemoteFiscalPrinter::reopen(std::uint64_t closes)
{
    if (m_closes.closedSince(closes))
        return false;
    m_port->open();
    m_port->setWaitTimeouts(m_remoteTimeoutMs, 100, 0);
    // A close() that came after the check above, before the open began, found the port closed
    // and left nothing for the open to see: it still wins.
    if (m_closes.closedSince(closes)) {
        m_port->close();
        return false;
    }
    return true;
}

bool RemoteFiscalPrinter::isOpened() const
{
    return m_port && m_port->isOpened();
}

Utils::Encodings::Encoding RemoteFiscalPrinter::getAttributesEncoding() const
{
    return static_cast<Utils::Encodings::Encoding>(3);
}

librvk_port RemoteFiscalPrinter::getPortType()
{
    return m_port ? m_port->type() : LIBRVK_PORT_TCPIP;
}

int RemoteFiscalPrinter::getPortSubType()
{
    return m_port ? m_port->subtype() : 0;
}

void RemoteFiscalPrinter::init(int, Ports::AbstractPort *port, const KKTParameter *, const unsigned char *)
{
    // The device's reads below retry as a command does, but never past a close() that came
    // since this open began.
    const std::uint64_t closes = m_closes.now();
    const int timeout = settings().RemoteTimeout;
    m_remoteTimeoutMs = timeout < 1 || timeout > 899999 ? 600000 : timeout;
    Logger::instance()->info(TAG, L"Время ожидания ответа сервиса: %d мс", m_remoteTimeoutMs);
    if (port != m_port.get()) {
        std::unique_ptr<Ports::AbstractPort> replaced(port);
        {
            std::lock_guard<std::mutex> guard(m_portMutex);
            m_port.swap(replaced);
        }
        // The port before goes here; a close on another thread reaches m_port only under the lock.
    }
    if (m_port)
        m_port->setWaitTimeouts(m_remoteTimeoutMs, 100, 0);

    Utils::Properties none;
    Utils::Properties flags;
    try {
        command("librvk_read_model_flags", none, flags, false, closes);
        const Utils::Property *newPlatform = flags.getLast(LIBRVK_PARAM_NEW_PLATFORM);
        m_devicePlatform = newPlatform && newPlatform->asBool() ? Platform50 : Platform2x;
    } catch (const std::exception &) {
        m_devicePlatform = PlatformUnknown;
    }
    flags.reset();
    const auto queryData = [this, closes](std::uint32_t dataType, int id, auto &&take) {
        Utils::Properties input;
        Utils::Properties output;
        input.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DATA_TYPE, dataType));
        try {
            command("librvk_query_data", input, output, false, closes);
            if (const Utils::Property *value = output.getLast(id))
                take(*value);
        } catch (const std::exception &) {
        }
        input.reset();
        output.reset();
    };
    m_serialNumber.clear();
    queryData(LIBRVK_DT_SERIAL_NUMBER, LIBRVK_PARAM_SERIAL_NUMBER,
              [this](const Utils::Property &value) { m_serialNumber = value.asString(); });
    m_deviceModel = 0;
    queryData(LIBRVK_DT_MODEL_INFO, LIBRVK_PARAM_MODEL,
              [this](const Utils::Property &value) { m_deviceModel = static_cast<int>(value.asInteger()); });
}

std::string RemoteFiscalPrinter::requestText(const std::string &methodName, const Utils::Properties &input, bool write)
{
    Json::Value request(Json::objectValue);
    request["type"] = "methodCall";
    request["methodName"] = methodName;
    Json::Value params(Json::arrayValue);
    for (const Utils::Property *parameter : input) {
        if (!parameter)
            continue;
        Json::Value entry(Json::objectValue);
        entry["type"] = parameter->type();
        entry["id"] = parameter->id();
        if (parameter->id() == LIBRVK_PARAM_FILENAME) {
            entry["write"] = write;
            if (!write) {
                std::ifstream file(Utils::Encodings::to_char(parameter->asString(), UTF8), std::ios::binary);
                if (!file)
                    throw Utils::Exception(LIBRVK_ERROR_FILE_NOT_FOUND, L"");
                std::vector<unsigned char> content;
                char block[2048];
                while (file.read(block, sizeof block) || file.gcount() > 0)
                    content.insert(content.end(), block, block + file.gcount());
                entry["value"] = Utils::base64_encode(content.data(), static_cast<std::uint32_t>(content.size()));
            }
        } else {
            const Json::Value value = valueOf(*parameter);
            if (!value.isNull())
                entry["value"] = value;
        }
        params.append(entry);
    }
    request["params"] = params;
    std::string text = Utils::JsonUtils::jsonToCStringFast(request);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool RemoteFiscalPrinter::writeMessage(const std::string &bytes)
{
    return m_port && m_port->write(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size() + 1)
                         == static_cast<int>(bytes.size() + 1);
}

std::string RemoteFiscalPrinter::readAnswer()
{
    std::string answer;
    if (!m_port)
        return answer;
    // Each byte waits up to the service's time-out; the whole answer may take twice that at
    // most, however slowly the service drips it.
    const ServiceClock::time_point start = ServiceClock::now();
    while (serviceElapsedMs(start) < 2LL * m_remoteTimeoutMs) {
        unsigned char byte = 0;
        if (m_port->read(&byte, 1) < 1)
            break;
        if (byte == 0)
            return answer;
        if (answer.size() >= MaxAnswerSize)
            throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, L"Ответ сервиса слишком длинный");
        answer.push_back(static_cast<char>(byte));
    }
    return answer;
}

void RemoteFiscalPrinter::reconnect(std::uint64_t closes)
{
    const ServiceClock::time_point start = ServiceClock::now();
    do {
        if (m_closes.closedSince(closes))
            return;
        m_port->close();
        if (m_closes.pauseUnlessClosedSince(closes, std::chrono::milliseconds(m_reconnectPauseMs)))
            return;
        try {
            if (reopen(closes))
                break;
            return;
        } catch (const Utils::Exception &e) {
            Logger::instance()->warn(TAG, L"Потеря связи с Андроид-сервисом: [%d] %ls", e.code(),
                                     e.description().c_str());
        }
    } while (serviceElapsedMs(start) < m_remoteTimeoutMs);
}

void RemoteFiscalPrinter::doCommand(const std::string &methodName, const Utils::Properties &input,
                                    Utils::Properties &output, const Utils::Properties &, bool write)
{
    command(methodName, input, output, write, m_closes.now());
}

void RemoteFiscalPrinter::command(const std::string &methodName, const Utils::Properties &input,
                                  Utils::Properties &output, bool write, std::uint64_t closes)
{
    if (!m_port)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    const std::string request = requestText(methodName, input, write);
    const std::string fileName = serviceFileName(input);
    // A request whose log text had to be masked carries a secret or personal data: the port
    // writes no dump of it. The answer to one that names a secret setting carries its value
    // without its number: its setting values are masked in its line.
    const Utils::Property *setting = input.getLast(LIBRVK_PARAM_SETTING_ID);
    const bool secretAnswer = setting && Utils::SecretSettings::isSecret(setting->asInteger());
    bool masked = false;
    Logger::instance()->debug(
        TAG, L"> %ls", Utils::JsonLogMask::masked(Utils::Encodings::to_wchar(request, UTF8), false, masked).c_str());
    std::optional<Ports::QuietScope> quiet;
    quiet.emplace(m_port.get(), masked);

    if (!writeMessage(request)) {
        // A port that the caller closed since the command began stays closed; one that broke is
        // opened again for one more write.
        if (m_closes.closedSince(closes))
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        m_port->close();
        try {
            if (!reopen(closes))
                throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        } catch (const Utils::Exception &) {
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        }
        if (!writeMessage(request))
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }

    // An answer is read without the port's dump: what it carries (a task's answer with a secret
    // setting or a buyer's data, a setting's value) is known only once it is read, and its line
    // below shows it whole, masked.
    quiet.reset();
    quiet.emplace(m_port.get(), true);
    std::string answer = readAnswer();
    if (answer.empty()) {
        reconnect(closes);
        if (!m_port->isOpened() || !writeMessage(ServiceRecoveryRequest))
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
        answer = readAnswer();
        if (answer.empty())
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }
    Logger::instance()->debug(
        TAG, L"< %ls",
        Utils::JsonLogMask::masked(Utils::Encodings::to_wchar(answer, UTF8), secretAnswer, masked).c_str());

    Json::Value root;
    if (!Utils::JsonUtils::parse(answer, root) || !root.isObject())
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    const Json::Value &params = root["data"].isObject() ? root["data"]["params"] : Json::Value::nullSingleton();
    if (params.isArray()) {
        for (const Json::Value &entry : params) {
            if (write && entry.isObject() && entry["id"].isIntegral() && entry["id"].asInt() == LIBRVK_PARAM_FILENAME
                && entry["type"].isIntegral() && entry["type"].asInt() == Utils::Property::String) {
                const std::vector<unsigned char> content =
                    Utils::base64_decode(entry["value"].isString() ? entry["value"].asString() : std::string());
                if (!content.empty() && !fileName.empty()) {
                    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
                    if (file)
                        file.write(reinterpret_cast<const char *>(content.data()),
                                   static_cast<std::streamsize>(content.size()));
                }
                continue;
            }
            if (Utils::Property *property = propertyOf(entry))
                output.push_back(property);
        }
    }
    const Json::Value &result = root["result"];
    const int code = result.isObject() && result["error"].isIntegral() ? result["error"].asInt() : 0;
    if (code != 0) {
        const std::wstring description = result["description"].isString()
                                             ? Utils::Encodings::to_wchar(result["description"].asString(), UTF8)
                                             : std::wstring();
        throw Utils::Exception(code, description);
    }
}

#define RVK10_DEVICE_METHOD(name, owner) RVK10_REMOTE_##owner(name)
#define RVK10_REMOTE_forwarded(name)                                                                                   \
    void RemoteFiscalPrinter::name(const Utils::Properties &input, Utils::Properties &output,                       \
                                   const Utils::Properties &user)                                                   \
    {                                                                                                               \
        doCommand(remoteMethodName(#name), input, output, user, std::string(#name) == "downloadPicture");          \
    }
#define RVK10_REMOTE_stub(name) RVK10_REMOTE_forwarded(name)
#define RVK10_REMOTE_stub_succeeds(name) RVK10_REMOTE_forwarded(name)
#define RVK10_REMOTE_device(name) RVK10_REMOTE_forwarded(name)
#define RVK10_REMOTE_base(name)
#include "fiscal_printer/device_methods.h"
#undef RVK10_REMOTE_forwarded
#undef RVK10_REMOTE_stub
#undef RVK10_REMOTE_stub_succeeds
#undef RVK10_REMOTE_device
#undef RVK10_REMOTE_base
#undef RVK10_DEVICE_METHOD

void RemoteFiscalPrinter::processJson(const Utils::Properties &input, Utils::Properties &output,
                                      const Utils::Properties &user)
{
    doCommand("librvk_process_json", input, output, user, false);
}

void RemoteFiscalPrinter::getSettingMapping(const Utils::Properties &input, Utils::Properties &output,
                                            const Utils::Properties &user)
{
    if (requiredInput(input, LIBRVK_PARAM_MAPPING_KEY).asString() == L"GuiParametersMapping")
        doCommand("librvk_util_mapping", input, output, user, false);
    else
        BaseFiscalPrinter::getSettingMapping(input, output, user);
}

void RemoteFiscalPrinter::execDriverScript(const Utils::Properties &input, Utils::Properties &output,
                                           const Utils::Properties &user)
{
    const Utils::Property *remote = input.getLast(LIBRVK_PARAM_REMOTE_CALL);
    if (remote && remote->asBool())
        doCommand("librvk_exec_driver_script", input, output, user, false);
    else
        BaseFiscalPrinter::execDriverScript(input, output, user);
}

void RemoteFiscalPrinter::uploadDriverScript(const Utils::Properties &input, Utils::Properties &output,
                                             const Utils::Properties &user)
{
    doCommand("librvk_upload_driver_script", input, output, user, false);
}

void RemoteFiscalPrinter::execDriverScriptByID(const Utils::Properties &input, Utils::Properties &output,
                                               const Utils::Properties &user)
{
    doCommand("librvk_exec_driver_script_by_id", input, output, user, false);
}

}
