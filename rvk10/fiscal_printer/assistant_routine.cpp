#include "fiscal_printer/assistant_routine.h"

#include <cstdlib>
#include <json/value.h>

#include "fiscal_printer/assistant_cache.h"
#include "fiscal_printer/driver_environment.h"
#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_detector.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/settings.h"
#include "librvk10.h"
#include "transports/tcp_port.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/thread.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

const char *const TAG = "Assistant";
const wchar_t *const HOST = L"127.0.0.1";
const std::size_t READ_SIZE = 1024;
// A request that grows beyond this without completing is dropped.
const std::size_t REQUEST_LIMIT = 65536;
const char *const SECRET_MASK = "********";

std::atomic<int> &cycleInterval()
{
    static std::atomic<int> value{2000};
    return value;
}

std::atomic<int> &pingTimeout()
{
    static std::atomic<int> value{5000};
    return value;
}

std::wstring wide(const std::string &text) { return to_wchar(text, UTF8); }

const char *resultText(int code)
{
    switch (code) {
    case 0: return "Ok";
    case 1: return "ECR is not available";
    case 2: return "Session is opened";
    case 3: return "Receipt is opened";
    case 4: return "Driver is already unlocked";
    case 5: return "The field \"MethodCalls\" is incorrect, available values are {\"deny\", \"wait\"}";
    case 6: return "Unknown method";
    case 7: return "JSON parsing error";
    case 8: return "Internal assistant error";
    case 9: return "Unknown state";
    case 10: return "Qr code print command is accepted";
    default: return "Unknown error code";
    }
}

void setResultCode(Json::Value &answer, int code)
{
    answer["Result"] = code;
    answer["ResultDescription"] = resultText(code);
}

// The styled text of a value on one line.
std::string oneLine(const Json::Value &value)
{
    std::string text = value.toStyledString();
    std::string line;
    for (const char c : text) {
        if (c != '\n' && c != '\r')
            line += c;
    }
    return line;
}

void logJson(const Json::Value &object, const std::wstring &prefix)
{
    if (!object.isObject())
        return;
    Logger *log = Logger::instance();
    for (const std::string &name : object.getMemberNames()) {
        if (name == "Request")
            continue;
        log->info(TAG, L"%ls %ls = %ls", prefix.c_str(), wide(name).c_str(), wide(oneLine(object[name])).c_str());
    }
}

std::string environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

}

void AssistantRoutine::setTimings(int cycleMs, int pingTimeoutMs)
{
    cycleInterval() = cycleMs;
    pingTimeout() = pingTimeoutMs;
}

AssistantRoutine::AssistantRoutine(FiscalPrinterHandle *handle, bool assistantHandle) : m_handle(handle)
{
    if (assistantHandle || (DriverEnvironment::aoConfig() & 2))
        return;
    m_port = DriverEnvironment::assistantPort();
    if (m_port == 0)
        return;
    m_wanted = true;
    m_tcp.reset(Ports::TcpPort::create(false, TAG));
    m_tcp->setHost(HOST);
    m_tcp->setPort(m_port);
    m_tcp->setLog(false);
    m_tcp->setAutoReconnect(true);
    m_tcp->setWaitTimeouts(300, 100, 0);
    m_tcp->setConnectionTimeout(2000);
    m_thread.reset(Utils::Threading::Thread::create(this, "ASST"));
    Logger::instance()->info(TAG, L"Начало работы потока с ассистентом");
    m_thread->start(cycleInterval(), -1);
}

AssistantRoutine::~AssistantRoutine()
{
    if (m_wanted) {
        cancel();
        Logger::instance()->info(TAG, L"Завершение работы потока с ассистентом");
    }
    m_thread.reset();
    m_tcp.reset();
}

bool AssistantRoutine::isRunning() const { return m_thread && !m_thread->isStopped(); }

void AssistantRoutine::cancel()
{
    m_stopping = true;
    if (!m_thread || m_thread->isStopped())
        return;
    m_thread->requestStop();
    m_thread->stop();
    if (m_tcp)
        m_tcp->close();
    // The lock never outlives the link.
    try {
        m_handle->unlockDriver();
    } catch (...) {
    }
}

void AssistantRoutine::closePort(bool log)
{
    if (!m_tcp->isOpened())
        return;
    m_tcp->close();
    if (log)
        Logger::instance()->info(TAG, L"<=x=> Закрываем соединение с сервером %ls:%d", HOST, m_port);
}

void AssistantRoutine::thread_routine()
{
    Logger *log = Logger::instance();
    if (m_stopping || m_thread->isStopRequested()) {
        log->info(TAG, L"<=x=> Штатное завершение соединения с сервером %ls:%d", HOST, m_port);
        m_handle->unlockDriver();
        return;
    }
    try {
        if (!m_tcp->isOpened()) {
            m_tcp->open();
            if (m_tcp->isOpened())
                log->info(TAG, L"<===> Соединение с сервером %ls:%d успешно установлено", HOST, m_port);
        }
        if (!m_tcp->isOpened())
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
        unsigned char chunk[READ_SIZE];
        const int count = m_tcp->read(chunk, sizeof chunk);
        if (count < 0) {
            if (m_stopping)
                return;
            log->error(TAG, L"<=x=> Потеря соединения с сервером... Пытаемся восстановить связь ...");
            m_tcp->close();
            m_buffer.clear();
            m_handle->unlockDriver();
            return;
        }
        if (count > 0 && isDataReady(std::string(reinterpret_cast<const char *>(chunk), static_cast<std::size_t>(count)))) {
            const std::string answer = processRequest(m_buffer.substr(0, m_buffer.find('\0')));
            m_buffer.clear();
            if (!answer.empty())
                m_tcp->write(reinterpret_cast<const unsigned char *>(answer.data()), answer.size());
        }
        watchdog();
    } catch (const Utils::Exception &e) {
        if (m_stopping)
            return;
        if (e.code() != LIBRVK_ERROR_NO_CONNECTION)
            log->error(TAG, L"Исключение (%ls), код ошибки %d", e.description().c_str(), e.code());
        m_buffer.clear();
        m_handle->unlockDriver();
        closePort(true);
    } catch (const std::exception &e) {
        if (m_stopping)
            return;
        log->error(TAG, L"Необрабатываемое исключение (%ls)", wide(e.what()).c_str());
        m_buffer.clear();
        m_handle->unlockDriver();
        closePort(true);
    }
}

void AssistantRoutine::watchdog()
{
    if (!m_handle->isLockDriver())
        return;
    if (Utils::TimeUtils::tickCount() - m_lastPing < static_cast<std::uint64_t>(pingTimeout().load()))
        return;
    Logger *log = Logger::instance();
    log->info(TAG, L"Истек таймаут ожидания ping от ОРБЕК Vantrel. Пытаемся восстановить связь с кассой ...");
    m_handle->unlockDriver();
    if (m_handle->isOpened()) {
        log->info(TAG, L"Связь с кассой успешно восстановлена ...");
        return;
    }
    m_handle->lockDriver(false, false, true);
    log->error(TAG, L"??? Истек таймаут ожидания ping от ОРБЕК Vantrel. Касса недоступна, продолжаем находиться в "
                    L"заблокированном состоянии ...");
}

bool AssistantRoutine::isDataReady(const std::string &chunk)
{
    m_buffer += chunk;
    if (m_buffer.size() > REQUEST_LIMIT) {
        m_buffer.clear();
        return false;
    }
    int opening = 0;
    int closing = 0;
    for (const char c : m_buffer) {
        if (c == '{')
            ++opening;
        else if (c == '}')
            ++closing;
        if (closing > opening) {
            m_buffer.clear();
            return false;
        }
    }
    const std::size_t first = m_buffer.find('{');
    if (first != std::string::npos)
        m_buffer.erase(0, first);
    return opening == closing;
}

std::string AssistantRoutine::processRequest(const std::string &request)
{
    if (request.empty())
        return std::string();
    Json::Value root;
    if (!Utils::JsonUtils::parse(request, root))
        return Json::Value().toStyledString();
    Logger *log = Logger::instance();
    Json::Value answer(Json::objectValue);
    try {
        const std::string method = root.get("Request", "").asString();
        log->info(TAG, L"%ls", wide(method).c_str());
        logJson(root, L">");
        if (method == "GetProtocolVer")
            answer = getProtocolVersion();
        else if (method == "GetDriverStatus")
            answer = getDriverStatus();
        else if (method == "GetEnvironmentVariables")
            answer = getEnvironmentVariables();
        else if (method == "GetDriverSettings")
            answer = getDriverSettings();
        else if (method == "GetDeviceStatusVariables")
            answer = getDeviceStatusVariables();
        else if (method == "LockDevice")
            answer = lockDevice(root);
        else if (method == "UnlockDevice")
            answer = unlockDevice();
        else if (method == "Ping")
            answer = ping(root);
        else if (method == "PrintQRCode")
            answer = printQr(root.get("Message", "").asString());
        else {
            log->error(TAG, L"Неизвестный метод [%ls]", wide(method).c_str());
            answer["Method"] = method;
            setResultCode(answer, 6);
        }
    } catch (const Json::LogicError &e) {
        log->error(TAG, L"Ошибка при при разборе JSON-запроса (%ls)", wide(e.what()).c_str());
        answer = Json::Value(Json::objectValue);
        answer["JsonError"] = e.what();
        setResultCode(answer, 7);
    } catch (const Utils::Exception &e) {
        log->error(TAG, L"При обработке запроса возникло необрабатываемое исключение (%ls)", e.description().c_str());
        answer = Json::Value(Json::objectValue);
        setResultCode(answer, 8);
    } catch (const std::exception &e) {
        log->error(TAG, L"При обработке запроса возникло необрабатываемое исключение (%ls)", wide(e.what()).c_str());
        answer = Json::Value(Json::objectValue);
        setResultCode(answer, 8);
    }
    logJson(answer, L"<");
    return answer.toStyledString();
}

Json::Value AssistantRoutine::getProtocolVersion()
{
    Json::Value answer(Json::objectValue);
    answer["ProrocolVer"] = "1.0";
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::getDriverStatus()
{
    const Utils::OSUtils::AppInfo app = Utils::OSUtils::getAppInfo();
    Json::Value answer(Json::objectValue);
    answer["DriverVer"] = to_char(app.version, UTF8);
    answer["ProcessId"] = static_cast<Json::UInt64>(Utils::OSUtils::getCurrentPID());
    answer["DriverPath"] = to_char(app.applicationPath, UTF8);
    answer["LogDirectory"] = Utils::OSUtils::logDirectory().str();
    answer["LogConfigDirectory"] = Utils::OSUtils::configFile().str();
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::getEnvironmentVariables()
{
    Json::Value answer(Json::objectValue);
    for (const char *name : {"KMV10_LOG_CONFIG_FILE", "KMV10_SCRIPTS_PATH", "KMV10_HOME", "KMV10_STAT_DEBUG"})
        answer["EnvironmentVariables"][name] = environmentValue(name);
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::getDriverSettings()
{
    FiscalPrinterDetector *detector = m_handle->detector();
    if (!detector)
        throw Utils::Exception(LIBRVK_ERROR_NOT_CONFIGURED, std::wstring());
    Json::Value settings = detector->settings().serializeJson();
    // The assistant is not authenticated: it never gets the passwords.
    for (const std::string &name : settings.getMemberNames()) {
        if (Settings::isPasswordKey(wide(name)) && !settings[name].asString().empty())
            settings[name] = SECRET_MASK;
    }
    Json::Value answer(Json::objectValue);
    answer["DriverSettings"] = settings;
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::getDeviceStatusVariables()
{
    Json::Value answer(Json::objectValue);
    const AssistantCache &cache = *m_handle->impl()->assistantCache();
    if (!cache.isEcrConnect()) {
        setResultCode(answer, 1);
        return answer;
    }
    const AssistantCacheData state = cache.data();
    answer["SerialNumber"] = to_char(state.serialNumber, UTF8);
    answer["FnSerialNumber"] = to_char(state.fnSerialNumber, UTF8);
    answer["UIN"] = to_char(state.uin, UTF8);
    answer["MAC"] = to_char(state.mac, UTF8);
    answer["Firmware"] = to_char(state.firmware, UTF8);
    answer["Model"] = state.realModel;
    answer["IsSessionOpened"] = state.sessionOpened;
    answer["IsReceiptOpened"] = state.receiptOpened;
    answer["IsFiscal"] = state.fiscal;
    answer["IsFnFiscal"] = state.fnFiscal;
    answer["FatalErrorFlag"] = state.fatalFlags;
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::lockDevice(const Json::Value &request)
{
    Json::Value answer(Json::objectValue);
    const bool requireClosedSession = request.get("RequireClosedSession", false).asBool();
    const std::string mode = request.get("MethodCalls", "").asString();
    if (mode != "deny" && mode != "wait") {
        setResultCode(answer, 5);
        return answer;
    }
    try {
        if (!m_handle->detector())
            throw Utils::Exception(1, std::wstring());
        const AssistantCacheData state = m_handle->impl()->assistantCache()->data();
        if (requireClosedSession && state.sessionOpened)
            throw Utils::Exception(2, std::wstring());
        if (state.receiptOpened)
            throw Utils::Exception(3, std::wstring());
        m_handle->lockDriver(requireClosedSession, true, mode == "deny");
        answer = getDriverSettings();
        m_lastPing = Utils::TimeUtils::tickCount();
    } catch (const Utils::Exception &e) {
        answer = Json::Value(Json::objectValue);
        setResultCode(answer, e.code());
    }
    return answer;
}

Json::Value AssistantRoutine::unlockDevice()
{
    Json::Value answer(Json::objectValue);
    if (!m_handle->isLockDriver()) {
        setResultCode(answer, 4);
        return answer;
    }
    m_handle->unlockDriver();
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::ping(const Json::Value &request)
{
    Json::Value answer(Json::objectValue);
    if (request.get("Status", "").asString() != "Work") {
        setResultCode(answer, 9);
        return answer;
    }
    m_lastPing = Utils::TimeUtils::tickCount();
    answer["Status"] = m_handle->isLockDriver() ? "Locked" : "Unlocked";
    setResultCode(answer, 0);
    return answer;
}

Json::Value AssistantRoutine::printQr(const std::string &text)
{
    void *handle = m_handle;
    librvk_begin_nonfiscal_document(handle);
    librvk_set_param_str(handle, LIBRVK_PARAM_BARCODE, wide(text).c_str());
    librvk_set_param_int(handle, LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR);
    librvk_set_param_int(handle, LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_CENTER);
    librvk_set_param_int(handle, LIBRVK_PARAM_SCALE, 5);
    librvk_print_barcode(handle);
    librvk_end_nonfiscal_document(handle);
    Json::Value answer(Json::objectValue);
    setResultCode(answer, 10);
    return answer;
}

}
