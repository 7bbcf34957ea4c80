#include "scripting/duktape_context.h"

#include "fiscal_printer/fiscal_printer.h"
#include "scripting/builtin_scripts.h"
#include "scripting/compiled_scripts.h"
#include "scripting/js_driver.h"
#include "scripting/module_search.h"
#include "scripting/rvk_object.h"
#include "scripting/script_utilities.h"
#include "scripting/utf8_repair.h"
#include "transports/base64.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/invalid_json_value_exception.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/number.h"
#include "utils/string_utils.h"

namespace Rvk10::Scripts {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

const char *const TAG = FiscalPrinter::FiscalPrinter::TAG;
const char *const TEST_SCRIPT = "rvk10_test_script";

std::wstring wide(const std::string &text) { return to_wchar(repairUtf8(text), UTF8); }

void fatalHandler(void *, const char *message)
{
    throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR,
                           L"Ошибка JS-движка: " + wide(message ? message : ""));
}

// The stack trace of the value on top of the stack, without the engine's own frames.
std::wstring prettyStackTrace(duk_context *ctx)
{
    const std::wstring trace = wide(duk_safe_to_stacktrace(ctx, -1));
    std::vector<std::wstring> kept;
    for (const std::wstring &line : Utils::StringUtils::split(trace, L"\n", true)) {
        const std::size_t internal = line.find(L"internal");
        if (internal != std::wstring::npos && internal + 8 == line.size())
            continue;
        kept.push_back(line);
    }
    return Utils::StringUtils::join(kept, L"\n");
}

// Safe-call bodies: [function, text] decoded and called; [value] encoded as JSON.
duk_ret_t decodeAndCall(duk_context *ctx, void *)
{
    duk_json_decode(ctx, -1);
    duk_call(ctx, 1);
    return 1;
}

duk_ret_t encodeJson(duk_context *ctx, void *)
{
    duk_json_encode(ctx, -1);
    return 1;
}

// The JSON text of the value on top of the stack (which is popped), or false.
bool encodeTop(duk_context *ctx, std::string &text)
{
    if (duk_safe_call(ctx, encodeJson, nullptr, 1, 1) != DUK_EXEC_SUCCESS || !duk_is_string(ctx, -1)) {
        duk_pop(ctx);
        return false;
    }
    duk_size_t size = 0;
    const char *data = duk_get_lstring(ctx, -1, &size);
    text = repairUtf8(std::string(data, size));
    duk_pop(ctx);
    return true;
}

std::string methodError(const char *function, const char *what)
{
    return std::string("Ошибка выполнения метода \"") + function + "()\" скрипта: " + what;
}

const wchar_t *const UNKNOWN_SETTING_KIND = L"Неизвестный тип настройки";

// Safe-call body: [seconds] becomes new Date(seconds × 1000).
duk_ret_t constructDate(duk_context *ctx, void *)
{
    const duk_double_t milliseconds = duk_get_number(ctx, -1) * 1000.0;
    duk_pop(ctx);
    duk_get_global_string(ctx, "Date");
    duk_push_number(ctx, milliseconds);
    duk_new(ctx, 1);
    return 1;
}

// A setting value as the settings script takes it; false for a kind it cannot take.
bool pushSettingValue(duk_context *ctx, const Json::Value &value)
{
    switch (value.type()) {
    case Json::intValue:
        duk_push_number(ctx, static_cast<duk_double_t>(value.asLargestInt()));
        return true;
    case Json::uintValue:
        duk_push_number(ctx, static_cast<duk_double_t>(value.asLargestUInt()));
        return true;
    case Json::realValue:
        duk_push_number(ctx, value.asDouble());
        return true;
    case Json::stringValue: {
        const std::string text = value.asString();
        duk_push_lstring(ctx, text.data(), text.size());
        return true;
    }
    case Json::booleanValue:
        duk_push_boolean(ctx, value.asBool());
        return true;
    case Json::arrayValue: {
        // One byte per element, each the low 8 bits of its number.
        for (const Json::Value &element : value)
            if (!element.isNumeric() && !element.isBool())
                return false;
        auto *bytes = static_cast<unsigned char *>(duk_push_fixed_buffer(ctx, value.size()));
        Json::ArrayIndex index = 0;
        for (const Json::Value &element : value) {
            long long number = 0;
            if (element.isBool())
                number = element.asBool() ? 1 : 0;
            else if (element.isIntegral())
                number = element.isUInt64() ? static_cast<long long>(element.asUInt64()) : element.asInt64();
            else
                number = static_cast<long long>(element.asDouble());
            bytes[index++] = static_cast<unsigned char>(number & 0xFF);
        }
        return true;
    }
    default:
        return false;
    }
}

[[noreturn]] void failWithResult(const Json::Value &parsed)
{
    throw Utils::Exception(parsed["error"].asInt(), Utils::JsonUtils::parseString(parsed, L"errorDescription"));
}

}

DuktapeContext::DuktapeContext(void *handle, const std::wstring &scriptsPath, int flags)
    : m_driver(std::make_unique<JSDriver>(handle))
{
    m_scriptsPath = scriptsPath.empty() ? std::string() : to_char(scriptsPath, UTF8);
    m_scriptsPathText = std::make_unique<char[]>(m_scriptsPath.size() + 1);
    std::copy(m_scriptsPath.c_str(), m_scriptsPath.c_str() + m_scriptsPath.size() + 1, m_scriptsPathText.get());
    m_ctx = duk_create_heap(nullptr, nullptr, nullptr, this, fatalHandler);
    if (!m_ctx)
        throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L"Ошибка JS-движка: не удалось создать контекст");
    installModuleLoader(m_ctx);
    createResultObject(m_ctx);
    createRvkObject(m_ctx, m_driver.get(), m_scriptsPathText.get());
    createUtils(m_ctx);
    createFileRoutine(m_ctx);
    if (flags & NoDeviceSettings) {
        duk_get_global_string(m_ctx, "Rvk");
        duk_del_prop_string(m_ctx, -1, "readDeviceSetting");
        duk_del_prop_string(m_ctx, -1, "writeDeviceSetting");
        duk_pop(m_ctx);
    }
}

DuktapeContext::~DuktapeContext()
{
    if (m_ctx)
        duk_destroy_heap(m_ctx);
}

void DuktapeContext::throwEngineError(const std::wstring &text, int pop)
{
    throwEngineError(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, text, pop);
}

void DuktapeContext::throwEngineError(int code, const std::wstring &text, int pop)
{
    if (pop > 0)
        duk_pop_n(m_ctx, pop);
    throw Utils::Exception(code, text);
}

void DuktapeContext::evaluate(const std::string &text)
{
    if (pushCompiled(m_ctx, text, 0) != 0 || duk_pcall(m_ctx, 0) != 0)
        throwEngineError(L"Ошибка разбора/выполнения скрипта: " + prettyStackTrace(m_ctx), 1);
    duk_pop(m_ctx);
}

std::string DuktapeContext::findJsonScript(const std::wstring &type, bool logAlways, bool validateOnly, bool &userScript)
{
    Logger *log = Logger::instance();
    const bool logging = logAlways || validateOnly;
    const std::string name = to_char(type, UTF8);
    if (!isValidScriptName(name))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, std::wstring());
    const auto uploadedScript = m_jsonScripts.find(type);
    if (uploadedScript != m_jsonScripts.end()) {
        if (logging)
            log->info(TAG, L"Используется загруженный скрипт: \"%ls\"", type.c_str());
        return uploadedScript->second;
    }
    if (!m_scriptsPath.empty()) {
        const std::string path = m_scriptsPath + "/json_" + name + ".js";
        std::string text;
        if (readScriptFile(path, text)) {
            userScript = true;
            if (logging)
                log->info(TAG, L"Используется пользовательский скрипт: \"%ls\"", to_wchar(path, UTF8).c_str());
            return text;
        }
        if (logging)
            log->info(TAG, L"По пути \"%ls\" пользовательский скрипт не найден, используется внутренний",
                      to_wchar(m_scriptsPath, UTF8).c_str());
    }
    const std::string builtin = getInternalJsonScript(name);
    if (builtin.empty()) {
        log->info(TAG, L"Скрипт с id \"%ls\" не найден", type.c_str());
        throw Utils::InvalidJsonValueException(L"type", type);
    }
    return builtin;
}

void DuktapeContext::callWithTask(const char *function, const std::string &task)
{
    duk_get_global_string(m_ctx, function);
    duk_push_lstring(m_ctx, task.data(), task.size());
    if (duk_safe_call(m_ctx, decodeAndCall, nullptr, 2, 1) != DUK_EXEC_SUCCESS)
        throwEngineError(wide(methodError(function, "")) + prettyStackTrace(m_ctx), 1);
}

Json::Value DuktapeContext::takeResult(const char *function)
{
    if (!isResult(m_ctx, -1))
        throwEngineError(wide(methodError(function, "результат должен быть объектом \"Result\"")), 1);
    std::string text;
    Json::Value parsed;
    if (!encodeTop(m_ctx, text) || !Utils::JsonUtils::parse(text, parsed) || !parsed.isObject())
        throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, wide(methodError(function, "не удалось разобрать результат")));
    return parsed;
}

void DuktapeContext::callJsonScriptValidate(const std::wstring &type, const std::string &task, bool validateOnly)
{
    bool userScript = false;
    evaluate(findJsonScript(type, false, validateOnly, userScript));
    if (!duk_get_global_string(m_ctx, "validateTask")) {
        duk_pop(m_ctx);
        if (validateOnly)
            throw Utils::Exception(LIBRVK_ERROR_VALIDATE_FUNC_NOT_FOUND, L"Функция \"validateTask()\" не найдена");
        return;
    }
    duk_pop(m_ctx);
    callWithTask("validateTask", task);
    const Json::Value parsed = takeResult("validateTask");
    if (parsed["error"].asInt() != 0)
        failWithResult(parsed);
    // A driver call the script made and whose failure it handled leaves no error behind.
    m_driver->resetError();
}

void DuktapeContext::callJsonScript(const std::wstring &type, const std::string &task, std::wstring &result,
                                    bool &userScript, bool &shiftOpened)
{
    userScript = false;
    shiftOpened = false;
    evaluate(findJsonScript(type, true, false, userScript));
    if (!duk_get_global_string(m_ctx, "execute"))
        throwEngineError(L"Функция \"execute()\" не найдена", 1);
    duk_pop(m_ctx);
    callWithTask("execute", task);
    const Json::Value parsed = takeResult("execute");
    result.clear();
    if (parsed.isMember("events") && parsed["events"].isObject())
        shiftOpened = parsed["events"].get("shiftAutoOpened", false).asBool();
    if (parsed.isMember("result"))
        result = Utils::JsonUtils::jsonToStringFast(parsed["result"]);
    if (parsed["error"].asInt() != 0)
        failWithResult(parsed);
    m_driver->resetError();
}

void DuktapeContext::execScript(const std::wstring &code, const std::wstring &params, std::wstring &result)
{
    std::string parameters = to_char(params, UTF8);
    if (!parameters.empty()) {
        Json::Value root;
        if (!Utils::JsonUtils::parse(parameters, root) || !(root.isArray() || root.isObject()))
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_PARAMS, std::wstring());
    } else {
        parameters = "{}";
    }
    evaluate(std::string("function ") + TEST_SCRIPT + "(__scriptParams){" + to_char(code, UTF8) + "\n}");
    duk_get_global_string(m_ctx, TEST_SCRIPT);
    duk_push_lstring(m_ctx, parameters.data(), parameters.size());
    if (duk_safe_call(m_ctx, decodeAndCall, nullptr, 2, 1) != DUK_EXEC_SUCCESS)
        throwEngineError(L"Ошибка выполнения скрипта: " + prettyStackTrace(m_ctx), 1);
    if (isResult(m_ctx, -1)) {
        std::string text;
        Json::Value parsed;
        if (encodeTop(m_ctx, text) && Utils::JsonUtils::parse(text, parsed) && parsed.isObject()) {
            if (parsed.isMember("result"))
                result = Utils::JsonUtils::jsonToStringFast(parsed["result"]);
            if (parsed["error"].asInt() != 0)
                throw Utils::Exception(parsed["error"].asInt(), wide(parsed.get("errorDescription", "").asString()));
        }
        m_driver->resetError();
        return;
    }
    if (duk_is_buffer_data(m_ctx, -1)) {
        duk_size_t size = 0;
        const auto *data = static_cast<const unsigned char *>(duk_get_buffer_data(m_ctx, -1, &size));
        result = Utils::StringUtils::arrayToString(data, size, L" ");
    } else if (duk_is_object(m_ctx, -1)) {
        std::string text;
        Json::Value parsed;
        if (encodeTop(m_ctx, text) && Utils::JsonUtils::parse(text, parsed))
            result = Utils::JsonUtils::jsonToStringFast(parsed);
        m_driver->resetError();
        return;
    } else if (duk_is_number(m_ctx, -1)) {
        result = wide(Utils::Number::fromDouble(duk_get_number(m_ctx, -1)).toString());
    } else if (duk_is_string(m_ctx, -1)) {
        duk_size_t size = 0;
        const char *data = duk_get_lstring(m_ctx, -1, &size);
        result = wide(std::string(data, size));
    } else if (duk_is_boolean(m_ctx, -1)) {
        result = duk_get_boolean(m_ctx, -1) ? L"true" : L"false";
    } else if (duk_is_null(m_ctx, -1)) {
        result = L"null";
    }
    duk_pop(m_ctx);
    m_driver->resetError();
}

void DuktapeContext::execScriptByID(const std::wstring &name, const std::wstring &params, std::wstring &result)
{
    Logger *log = Logger::instance();
    const std::string id = to_char(name, UTF8);
    if (!isValidScriptName(id))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, std::wstring());
    const auto uploadedScript = m_executableScripts.find(name);
    if (uploadedScript != m_executableScripts.end()) {
        log->info(TAG, L"Используется загруженный скрипт: \"%ls\"", name.c_str());
        execScript(uploadedScript->second, params, result);
        return;
    }
    const std::string builtin = getInternalExecScript(id);
    if (!builtin.empty()) {
        log->info(TAG, L"Используется встроенный скрипт: \"%ls\"", name.c_str());
        execScript(to_wchar(builtin, UTF8), params, result);
        return;
    }
    const std::string path = (m_scriptsPath.empty() ? std::string() : m_scriptsPath + "/") + "exec_" + id + ".js";
    std::string text;
    if (m_scriptsPath.empty() || !readScriptFile(path, text))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, std::wstring());
    log->info(TAG, L"Используется пользовательский скрипт: \"%ls\"", to_wchar(path, UTF8).c_str());
    execScript(to_wchar(text, UTF8), params, result);
}

void DuktapeContext::pushSettingsFunction(const char *function)
{
    std::string text = m_settingsScript;
    if (text.empty()) {
        // User files are read only from a scripts folder the integrator set.
        const std::string path = m_scriptsPath + "/settings.js";
        if (m_scriptsPath.empty() || !readScriptFile(path, text))
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, L"Скрипт не найден");
        Logger::instance()->info(TAG, L"Используется пользовательский скрипт: \"%ls\"", to_wchar(path, UTF8).c_str());
    }
    evaluate(text);
    duk_get_global_string(m_ctx, function);
    if (!duk_is_function(m_ctx, -1))
        throwEngineError(L"Не найден метод \"" + wide(function) + L"()\"", 1);
}

void DuktapeContext::callSettingsFunction(const char *function, int arguments)
{
    if (duk_pcall(m_ctx, arguments) != DUK_EXEC_SUCCESS)
        throwEngineError(wide(methodError(function, "")) + prettyStackTrace(m_ctx), 1);
}

void DuktapeContext::readSetting(unsigned id, Json::Value &value)
{
    pushSettingsFunction("readSetting");
    duk_push_uint(m_ctx, id);
    callSettingsFunction("readSetting", 1);
    value = Json::Value();
    if (duk_is_buffer_data(m_ctx, -1)) {
        duk_size_t size = 0;
        const auto *data = static_cast<const unsigned char *>(duk_get_buffer_data(m_ctx, -1, &size));
        value["__type"] = "buffer";
        value["__array"] = Utils::base64_encode(data, static_cast<std::uint32_t>(size));
        duk_pop(m_ctx);
    } else if (isResult(m_ctx, -1)) {
        std::string text;
        Json::Value parsed;
        if (!encodeTop(m_ctx, text) || !Utils::JsonUtils::parse(text, parsed) || !parsed.isObject())
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, wide(methodError("readSetting", "не удалось разобрать результат")));
        if (parsed["error"].asInt() != 0)
            throw Utils::Exception(parsed["error"].asInt(), wide(parsed.get("errorDescription", "").asString()));
        if (parsed.isMember("result"))
            value = parsed["result"];
    } else if (duk_is_object(m_ctx, -1)) {
        std::string text;
        if (!encodeTop(m_ctx, text) || !Utils::JsonUtils::parse(text, value))
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, UNKNOWN_SETTING_KIND);
    } else if (duk_is_number(m_ctx, -1)) {
        value = Json::Value(static_cast<double>(duk_get_number(m_ctx, -1)));
        duk_pop(m_ctx);
    } else if (duk_is_string(m_ctx, -1)) {
        duk_size_t size = 0;
        const char *data = duk_get_lstring(m_ctx, -1, &size);
        value = Json::Value(repairUtf8(std::string(data, size)));
        duk_pop(m_ctx);
    } else if (duk_is_boolean(m_ctx, -1)) {
        value = Json::Value(static_cast<bool>(duk_get_boolean(m_ctx, -1)));
        duk_pop(m_ctx);
    } else if (duk_is_null_or_undefined(m_ctx, -1)) {
        duk_pop(m_ctx);
    } else {
        throwEngineError(UNKNOWN_SETTING_KIND, 1);
    }
    m_driver->resetError();
}

void DuktapeContext::takeWriteAnswer()
{
    if (isResult(m_ctx, -1)) {
        std::string text;
        Json::Value parsed;
        if (encodeTop(m_ctx, text) && Utils::JsonUtils::parse(text, parsed) && parsed.isObject() &&
            parsed["error"].asInt() != 0)
            throw Utils::Exception(parsed["error"].asInt(), wide(parsed.get("errorDescription", "").asString()));
    } else {
        duk_pop(m_ctx);
    }
    m_driver->resetError();
}

void DuktapeContext::writeSetting(unsigned id, const Json::Value &value)
{
    pushSettingsFunction("writeSetting");
    duk_push_uint(m_ctx, id);
    if (!pushSettingValue(m_ctx, value))
        throwEngineError(UNKNOWN_SETTING_KIND, 2);
    callSettingsFunction("writeSetting", 2);
    takeWriteAnswer();
}

void DuktapeContext::writeSettingDateTime(unsigned id, long seconds)
{
    pushSettingsFunction("writeSetting");
    duk_push_uint(m_ctx, id);
    duk_push_number(m_ctx, static_cast<duk_double_t>(seconds));
    if (duk_safe_call(m_ctx, constructDate, nullptr, 1, 1) != DUK_EXEC_SUCCESS) {
        const std::string error = duk_safe_to_string(m_ctx, -1);
        throwEngineError(L"Не удалось создать объект Date: " + wide(error), 3);
    }
    callSettingsFunction("writeSetting", 2);
    takeWriteAnswer();
}

void DuktapeContext::setSettingsScript(const std::string &utf8) { m_settingsScript = utf8; }

void DuktapeContext::uploadJsonScript(const std::wstring &name, const std::string &utf8) { m_jsonScripts[name] = utf8; }

void DuktapeContext::uploadExecutableScript(const std::wstring &name, const std::wstring &text)
{
    m_executableScripts[name] = text;
}

void DuktapeContext::uploadLibraryScript(const std::wstring &name, const std::string &utf8)
{
    uploadLibraryModule(name, utf8);
}

}
