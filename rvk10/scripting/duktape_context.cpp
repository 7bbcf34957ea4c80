#include "scripting/duktape_context.h"

#include <atomic>
#include <cmath>
#include <type_traits>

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

// Safe-call bodies: [function, text] with the text decoded and called; [value] encoded as JSON.
duk_ret_t decodeAndCall(duk_context *ctx, void *)
{
    duk_json_decode(ctx, -1);
    duk_call(ctx, 1);
    return 1;
}

// A whole number as the engine reads its decimal digits: exactly up to 2^53, beyond that
// rounded by the engine's own number reading (which rounds some halfway cases up).
template <typename Whole> void pushWholeNumber(duk_context *ctx, Whole number)
{
    constexpr Whole exact = Whole(1) << 53;
    if (number <= exact && (std::is_unsigned_v<Whole> || number >= -exact)) {
        duk_push_number(ctx, static_cast<double>(number));
        return;
    }
    const std::string digits = std::to_string(number);
    duk_push_lstring(ctx, digits.data(), digits.size());
    duk_to_number(ctx, -1);
}

// Pushes a parsed JSON value as the script value that decoding its compact text gives: the
// members in the parsed value's (sorted) order, strings as their bytes, a real as its double
// (the text's 17 digits read back to it), a whole number as above. The reader that parsed the
// value bounds its depth.
void pushJsonValue(duk_context *ctx, const Json::Value &value)
{
    duk_require_stack(ctx, 2);
    switch (value.type()) {
    case Json::nullValue: duk_push_null(ctx); return;
    case Json::intValue: pushWholeNumber(ctx, value.asLargestInt()); return;
    case Json::uintValue: pushWholeNumber(ctx, value.asLargestUInt()); return;
    case Json::realValue: duk_push_number(ctx, value.asDouble()); return;
    case Json::booleanValue: duk_push_boolean(ctx, value.asBool()); return;
    case Json::stringValue: {
        const char *begin = nullptr;
        const char *end = nullptr;
        value.getString(&begin, &end);
        duk_push_lstring(ctx, begin, static_cast<duk_size_t>(end - begin));
        return;
    }
    case Json::arrayValue: {
        duk_push_array(ctx);
        const Json::ArrayIndex size = value.size();
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            pushJsonValue(ctx, value[i]);
            duk_put_prop_index(ctx, -2, i);
        }
        return;
    }
    case Json::objectValue:
        duk_push_object(ctx);
        for (auto member = value.begin(); member != value.end(); ++member) {
            const char *end = nullptr;
            const char *name = member.memberName(&end);
            pushJsonValue(ctx, *member);
            duk_put_prop_lstring(ctx, -2, name, static_cast<duk_size_t>(end - name));
        }
        return;
    }
    duk_push_undefined(ctx);
}

// Kept in the heap stash from a validation to its execution: the task object that the
// validation of a script taking the validated task checked.
const char *const VALIDATED_TASK_KEY = DUK_HIDDEN_SYMBOL("validatedTask");

// Safe-call body: [function] or [function, number] called with the task as its first argument:
// pushed from the parsed task (and kept in the stash, with keep), or the kept one (with kept).
struct TaskCall {
    const Json::Value *task;
    bool flagged;
    bool keep;
    bool kept;
};

duk_ret_t pushTaskAndCall(duk_context *ctx, void *data)
{
    const auto *call = static_cast<const TaskCall *>(data);
    duk_push_heap_stash(ctx);
    if (call->kept) {
        duk_get_prop_string(ctx, -1, VALIDATED_TASK_KEY);
        duk_del_prop_string(ctx, -2, VALIDATED_TASK_KEY);
    } else {
        pushJsonValue(ctx, *call->task);
        if (call->keep) {
            duk_dup_top(ctx);
            duk_put_prop_string(ctx, -3, VALIDATED_TASK_KEY);
        }
    }
    duk_remove(ctx, -2);
    if (call->flagged)
        duk_swap(ctx, -1, -2);
    duk_call(ctx, call->flagged ? 2 : 1);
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

// The error code of a Result written out as JSON. A code no int holds is the script's own
// fault and fails it: JSON writes Infinity and NaN as null, which would read as success.
int answeredError(const Json::Value &parsed)
{
    if (!parsed.isMember("error"))
        return 0;
    const Json::Value &code = parsed["error"];
    if (code.isBool() || (code.isNumeric() && code.isConvertibleTo(Json::intValue)))
        return code.asInt();
    throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR,
                           L"Код ошибки результата скрипта не является целым числом: " +
                               (code.isNull() ? std::wstring(L"null") : Utils::JsonUtils::jsonToStringFast(code)));
}

// Whether the value on top of the stack is a Result of error 0: a check of the library's own
// scripts that passed, taken without writing the Result out as JSON.
bool isPassedCheck(duk_context *ctx)
{
    if (!isResult(ctx, -1))
        return false;
    duk_get_prop_string(ctx, -1, "error");
    const bool passed = duk_is_number(ctx, -1) && duk_get_number(ctx, -1) == 0;
    duk_pop(ctx);
    return passed;
}

const wchar_t *const UNKNOWN_SETTING_TYPE = L"Неизвестный тип настройки";

// The text of a settings script file of the scripts folder; user scripts come only from the
// folder the integrator set.
std::string readScriptBody(const std::string &folder, const std::string &name)
{
    std::string text;
    const std::string path = folder + "/" + name;
    if (folder.empty() || !readScriptFile(path, text))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, L"Скрипт не найден");
    Logger::instance()->info(TAG, L"Используется пользовательский скрипт: \"%ls\"", to_wchar(path, UTF8).c_str());
    return text;
}

// The low 8 bits of a numeric element of a byte-array setting, whatever its range: an
// unsigned number above the signed range, or a real out of every integer range (0), is no
// failure.
unsigned char settingByte(const Json::Value &element)
{
    if (element.isUInt64())
        return static_cast<unsigned char>(element.asUInt64() & 0xFF);
    if (element.isInt64())
        return static_cast<unsigned char>(static_cast<unsigned long long>(element.asInt64()) & 0xFF);
    const double number = element.asDouble();
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return 0;
    return static_cast<unsigned char>(static_cast<unsigned long long>(static_cast<long long>(number)) & 0xFF);
}

duk_ret_t constructDate(duk_context *ctx, void *)
{
    duk_new(ctx, 1);
    return 1;
}

std::string methodError(const char *function, const char *what)
{
    return std::string("Ошибка выполнения метода \"") + function + "()\" скрипта: " + what;
}

// Kept in the heap stash, out of the scripts' reach: a function that puts the global object
// back as it was when it was made (the built-in globals, Result, Rvk, the utilities, File,
// require), answering false when a script left a global that cannot be removed. Called with
// false when only the library's own scripts ran since the last reset: they add globals and
// may assign to them, but never redefine one's attributes, so a kept global that still holds
// its value is taken as it was without reading its whole descriptor.
const char *const GLOBALS_RESET_KEY = DUK_HIDDEN_SYMBOL("resetGlobals");
const char *const EVALUATED_SCRIPTS_KEY = DUK_HIDDEN_SYMBOL("evaluatedScripts");
const char *const GLOBALS_SNAPSHOT = R"JS((function (global) {
    var names = Object.getOwnPropertyNames, keys = Object.keys, describe = Object.getOwnPropertyDescriptor;
    var define = Object.defineProperty, has = Object.prototype.hasOwnProperty;
    var kept = names(global), saved = Object.create(null), i, proto = Object.getPrototypeOf(global);
    // Per kept global: its value, and whether it is a data property with a defined value whose
    // name nothing on the global's prototype chain has, so that reading that value back tells it
    // is still there.
    var values = [], direct = [];
    for (i = 0; i < kept.length; ++i) {
        saved[kept[i]] = describe(global, kept[i]);
        values.push(saved[kept[i]].value);
        direct.push(!saved[kept[i]].get && !saved[kept[i]].set && saved[kept[i]].value !== undefined &&
                    !(proto !== null && kept[i] in proto));
    }
    function same(now, then) {
        return now && now.value === then.value && now.get === then.get && now.set === then.set &&
            now.writable === then.writable && now.enumerable === then.enumerable &&
            now.configurable === then.configurable;
    }
    // The engine reaches a variable of an enclosing function by name on every use: the reset
    // works on local copies of them. Without thorough the engine has compared the kept globals
    // it can (direct ones holding an object or a text) with their values itself and hands over
    // the indexes of the others, in order.
    function reset(thorough, suspects) {
        var g = global, k = kept, s = saved, d = direct, vs = values, count = thorough ? k.length : suspects.length;
        // The library's own scripts make globals only by declaring or assigning them, which
        // makes them enumerable: after them the enumerable names are enough.
        var clean = true, present = thorough ? names(g) : keys(g), length = present.length, j, n, name, then;
        for (j = 0; j < length; ++j) {
            if (!(present[j] in s) && !delete g[present[j]])
                clean = false;
        }
        for (n = 0; n < count; ++n) {
            j = thorough ? n : suspects[n];
            name = k[j];
            if (!thorough && d[j] && g[name] === vs[j])
                continue;
            then = s[name];
            if (!thorough && !d[j] && !then.get && !then.set && has.call(g, name) && g[name] === then.value)
                continue;
            if (same(describe(g, name), then))
                continue;
            try {
                define(g, name, then);
            } catch (e) {
                clean = false;
            }
        }
        return clean;
    }
    reset.kept = kept;
    reset.values = values;
    reset.direct = direct;
    return reset;
})(this)
)JS";

std::atomic<unsigned long> &engineCount()
{
    static std::atomic<unsigned long> count{0};
    return count;
}


}

DuktapeContext::DuktapeContext(void *handle, const std::wstring &scriptsPath, int flags)
    : m_driver(std::make_unique<JSDriver>(handle))
{
    m_scriptsPath = scriptsPath.empty() ? std::string() : to_char(scriptsPath, UTF8);
    m_scriptsPathText = std::make_unique<char[]>(m_scriptsPath.size() + 1);
    std::copy(m_scriptsPath.c_str(), m_scriptsPath.c_str() + m_scriptsPath.size() + 1, m_scriptsPathText.get());
    m_host.limits = &m_limits;
    m_ctx = duk_create_heap(ScriptLimits::allocate, ScriptLimits::reallocate, ScriptLimits::release, &m_host,
                            fatalHandler);
    if (!m_ctx)
        throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L"Ошибка JS-движка: не удалось создать контекст");
    ++engineCount();
    m_limits.watch(engineHeapOf(m_ctx));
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
    duk_push_heap_stash(m_ctx);
    duk_eval_string(m_ctx, GLOBALS_SNAPSHOT);
    keepGlobalsToCompare();
    duk_put_prop_string(m_ctx, -2, GLOBALS_RESET_KEY);
    duk_pop(m_ctx);
    m_modulesGeneration = libraryModulesGeneration();
}

unsigned long DuktapeContext::enginesCreated() { return engineCount(); }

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

void DuktapeContext::setLimits(int timeMs, int heapMiB) { m_limits.configure(timeMs, heapMiB); }

void DuktapeContext::setRealTimeLimit(int realTimeMs, Utils::Threading::CloseCount *closes)
{
    m_limits.configureRealTime(realTimeMs, closes);
}

template <typename Operation> void DuktapeContext::guarded(Operation operation)
{
    m_limits.begin();
    try {
        operation();
    } catch (...) {
        m_limits.end();
        // A script that answered its own error left the engine sound; anything else did not.
        if (!m_answeredError)
            m_reusable = false;
        m_answeredError = false;
        // Whatever the script made of it, a script past a limit failed for that reason (the
        // memory first: a script that caught its refusals may then have run out of time).
        if (m_limits.heapExhausted())
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR,
                                   Utils::StringUtils::format(L"Скрипту не хватило допустимой памяти (%d МБ)",
                                                              m_limits.heapMiB()));
        if (m_limits.timedOut())
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR,
                                   Utils::StringUtils::format(L"Скрипт выполнялся дольше допустимого (%d мс)",
                                                              m_limits.timeMs()));
        if (m_limits.realTimedOut())
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR,
                                   Utils::StringUtils::format(L"Скрипт шёл по часам дольше допустимого (%d мс)",
                                                              m_limits.realTimeMs()));
        if (m_limits.closed())
            throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L"Скрипт прерван: соединение с ККТ закрыто");
        throw;
    }
    m_limits.end();
    // A script that caught the refusal of its memory finished, but the heap it filled is
    // not handed to the next request.
    if (m_limits.heapExhausted())
        m_reusable = false;
}

void DuktapeContext::failWithAnswer(int code, const std::wstring &description)
{
    m_answeredError = duk_get_top(m_ctx) == 0;
    throw Utils::Exception(code, description);
}

void DuktapeContext::keepGlobalsToCompare()
{
    // [reset function]: its kept names, values and direct flags, reachable from the stash
    // through the function, so that their heap addresses stay valid.
    duk_get_prop_literal(m_ctx, -1, "kept");
    duk_get_prop_literal(m_ctx, -2, "values");
    duk_get_prop_literal(m_ctx, -3, "direct");
    const duk_size_t count = duk_get_length(m_ctx, -3);
    m_keptGlobals.resize(count);
    for (duk_size_t j = 0; j < count; ++j) {
        KeptGlobal &kept = m_keptGlobals[j];
        duk_get_prop_index(m_ctx, -3, static_cast<duk_uarridx_t>(j));
        kept.name = duk_get_heapptr(m_ctx, -1);
        duk_get_prop_index(m_ctx, -3, static_cast<duk_uarridx_t>(j));
        duk_get_prop_index(m_ctx, -3, static_cast<duk_uarridx_t>(j));
        // Objects and texts (which the engine keeps once per content) are the same value
        // exactly when they are at the same address.
        kept.value = duk_to_boolean(m_ctx, -1) ? duk_get_heapptr(m_ctx, -2) : nullptr;
        duk_pop_3(m_ctx);
    }
    duk_pop_3(m_ctx);
}

namespace {

// Safe-call body: [reset function, false] -> [reset function, false, suspects], the indexes of
// the kept globals whose values the comparison by address could not tell unchanged.
duk_ret_t pushSuspectGlobals(duk_context *ctx, void *data)
{
    const auto *kept = static_cast<const std::vector<DuktapeContext::KeptGlobal> *>(data);
    duk_push_array(ctx);
    duk_push_global_object(ctx);
    duk_uarridx_t suspects = 0;
    for (std::size_t j = 0; j < kept->size(); ++j) {
        const DuktapeContext::KeptGlobal &global = (*kept)[j];
        if (global.value) {
            duk_push_heapptr(ctx, global.name);
            duk_get_prop(ctx, -2);
            const bool same = duk_get_heapptr(ctx, -1) == global.value;
            duk_pop(ctx);
            if (same)
                continue;
        }
        duk_push_uint(ctx, static_cast<duk_uint_t>(j));
        duk_put_prop_index(ctx, -3, suspects++);
    }
    duk_pop(ctx);
    return 1;
}

}

void DuktapeContext::resetGlobals()
{
    duk_set_top(m_ctx, 0);
    duk_push_heap_stash(m_ctx);
    duk_get_prop_string(m_ctx, -1, GLOBALS_RESET_KEY);
    const bool thorough = hasForeignCode(m_ctx);
    duk_push_boolean(m_ctx, thorough);
    if (!thorough && duk_safe_call(m_ctx, pushSuspectGlobals, &m_keptGlobals, 0, 1) != DUK_EXEC_SUCCESS)
        m_reusable = false;
    else if (duk_pcall(m_ctx, thorough ? 1 : 2) != DUK_EXEC_SUCCESS || !duk_to_boolean(m_ctx, -1))
        m_reusable = false;
    duk_set_top(m_ctx, 0);
    m_globalsFresh = m_reusable;
}

bool DuktapeContext::recycle()
{
    if (!m_reusable || hasForeignCode(m_ctx) || m_modulesGeneration != libraryModulesGeneration())
        return false;
    dropValidatedTask();
    resetGlobals();
    m_jsonScripts.clear();
    m_executableScripts.clear();
    m_settingsScript.clear();
    m_taskPending = false;
    m_executionAnnounced = false;
    return m_reusable;
}

void DuktapeContext::evaluate(const std::string &text)
{
    m_globalsFresh = false;
    // Global eval code, so that the functions and variables a script declares can be removed
    // again before the next task. The engine keeps each text's compiled function in its stash
    // (by the text), so that the validation and the execution of each task load none.
    duk_push_heap_stash(m_ctx);
    if (!duk_get_prop_string(m_ctx, -1, EVALUATED_SCRIPTS_KEY)) {
        duk_pop(m_ctx);
        duk_push_bare_object(m_ctx);
        duk_dup_top(m_ctx);
        duk_put_prop_string(m_ctx, -3, EVALUATED_SCRIPTS_KEY);
    }
    duk_remove(m_ctx, -2);
    duk_push_lstring(m_ctx, text.data(), text.size());
    if (!duk_get_prop(m_ctx, -2)) {
        duk_pop(m_ctx);
        if (pushCompiled(m_ctx, text, DUK_COMPILE_EVAL) != 0) {
            duk_remove(m_ctx, -2);
            throwEngineError(L"Ошибка разбора/выполнения скрипта: " + prettyStackTrace(m_ctx), 1);
        }
        duk_push_lstring(m_ctx, text.data(), text.size());
        duk_dup(m_ctx, -2);
        duk_put_prop(m_ctx, -4);
    }
    duk_remove(m_ctx, -2);
    if (duk_pcall(m_ctx, 0) != 0)
        throwEngineError(L"Ошибка разбора/выполнения скрипта: " + prettyStackTrace(m_ctx), 1);
    duk_pop(m_ctx);
}

std::string DuktapeContext::findJsonScript(const std::wstring &type, bool logAlways, bool validateOnly, bool &userScript,
                                           bool &builtIn)
{
    builtIn = false;
    Logger *log = Logger::instance();
    const bool logging = logAlways || validateOnly;
    // A type names a script file: one that is no plain name (a path, an empty text) is no type
    // of any script, and no file is looked for.
    const std::string name = to_char(type, UTF8);
    if (!isValidScriptName(name))
        throw Utils::InvalidJsonValueException(L"type", type);
    const auto uploadedScript = m_jsonScripts.find(type);
    if (uploadedScript != m_jsonScripts.end()) {
        if (logging)
            log->info(TAG, L"Используется загруженный скрипт: \"%ls\"", type.c_str());
        markForeignCode(m_ctx);
        return uploadedScript->second;
    }
    if (!m_scriptsPath.empty()) {
        const std::string path = m_scriptsPath + "/json_" + name + ".js";
        std::string text;
        if (readScriptFile(path, text)) {
            userScript = true;
            markForeignCode(m_ctx);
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
    builtIn = true;
    return builtin;
}

void DuktapeContext::dropValidatedTask()
{
    if (!m_taskKept)
        return;
    m_taskKept = false;
    duk_push_heap_stash(m_ctx);
    duk_del_prop_string(m_ctx, -1, VALIDATED_TASK_KEY);
    duk_pop(m_ctx);
}

void DuktapeContext::callWithTask(const char *function, const Json::Value &task, const double *announcement,
                                  TaskHandOver handOver)
{
    m_globalsFresh = false;
    duk_get_global_string(m_ctx, function);
    if (announcement)
        duk_push_number(m_ctx, *announcement);
    TaskCall call{&task, announcement != nullptr, handOver == TaskHandOver::Keep, handOver == TaskHandOver::Kept};
    if (handOver != TaskHandOver::None)
        m_taskKept = handOver == TaskHandOver::Keep;
    if (duk_safe_call(m_ctx, pushTaskAndCall, &call, announcement ? 2 : 1, 1) != DUK_EXEC_SUCCESS)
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

bool DuktapeContext::takesValidatedTask()
{
    duk_get_global_string(m_ctx, "executeTakesValidatedTask");
    const bool takes = duk_is_boolean(m_ctx, -1) && duk_get_boolean(m_ctx, -1);
    duk_pop(m_ctx);
    return takes;
}

void DuktapeContext::callJsonScriptValidate(const std::wstring &type, const Json::Value &task, bool validateOnly)
{
    guarded([&] {
        dropValidatedTask();
        // Each task starts from the globals the engine was set up with (put back already when
        // nothing ran since the engine was readied); its execution then keeps what its
        // validation defined.
        if (!m_globalsFresh)
            resetGlobals();
        m_taskPending = true;
        m_executionAnnounced = false;
        bool userScript = false;
        bool builtIn = false;
        evaluate(findJsonScript(type, false, validateOnly, userScript, builtIn));
        if (!duk_get_global_string(m_ctx, "validateTask")) {
            duk_pop(m_ctx);
            if (validateOnly)
                throw Utils::Exception(LIBRVK_ERROR_VALIDATE_FUNC_NOT_FOUND, L"Функция \"validateTask()\" не найдена");
            return;
        }
        duk_pop(m_ctx);
        const bool announce = builtIn && !validateOnly;
        if (announce)
            m_announcement += 1;
        callWithTask("validateTask", task, announce ? &m_announcement : nullptr,
                     announce && takesValidatedTask() ? TaskHandOver::Keep : TaskHandOver::None);
        if (builtIn && isPassedCheck(m_ctx)) {
            duk_pop(m_ctx);
        } else {
            const Json::Value parsed = takeResult("validateTask");
            if (const int code = answeredError(parsed); code != 0)
                failWithAnswer(code, Utils::JsonUtils::parseString(parsed, L"errorDescription"));
        }
        if (announce) {
            m_executionAnnounced = true;
            m_announcedType = type;
            m_announcedTask = &task;
        }
        // A driver call the script made and whose failure it handled leaves no error behind.
        m_driver->resetError();
    });
}

void DuktapeContext::callJsonScript(const std::wstring &type, const Json::Value &task, std::wstring &result,
                                    bool &userScript, bool &shiftOpened)
{
    guarded([&] { runJsonScript(type, task, result, userScript, shiftOpened); });
}

void DuktapeContext::runJsonScript(const std::wstring &type, const Json::Value &task, std::wstring &result,
                                   bool &userScript, bool &shiftOpened)
{
    userScript = false;
    shiftOpened = false;
    const bool announced = m_taskPending && m_executionAnnounced && type == m_announcedType && &task == m_announcedTask;
    const bool taskKept = announced && m_taskKept;
    m_executionAnnounced = false;
    m_announcedTask = nullptr;
    if (!taskKept)
        dropValidatedTask();
    if (!m_taskPending)
        resetGlobals();
    m_taskPending = false;
    bool builtIn = false;
    evaluate(findJsonScript(type, true, false, userScript, builtIn));
    if (!duk_get_global_string(m_ctx, "execute"))
        throwEngineError(L"Функция \"execute()\" не найдена", 1);
    duk_pop(m_ctx);
    if (!builtIn)
        dropValidatedTask();
    callWithTask("execute", task, announced && builtIn ? &m_announcement : nullptr,
                 taskKept && builtIn ? TaskHandOver::Kept : TaskHandOver::None);
    m_taskKept = false;
    const Json::Value parsed = takeResult("execute");
    result.clear();
    if (parsed.isMember("events") && parsed["events"].isObject())
        shiftOpened = parsed["events"].get("shiftAutoOpened", false).asBool();
    if (parsed.isMember("result"))
        result = Utils::JsonUtils::jsonToStringFast(parsed["result"]);
    if (const int code = answeredError(parsed); code != 0)
        failWithAnswer(code, Utils::JsonUtils::parseString(parsed, L"errorDescription"));
    m_driver->resetError();
}

void DuktapeContext::execScript(const std::wstring &code, const std::wstring &params, std::wstring &result)
{
    guarded([&] {
        markForeignCode(m_ctx);
        runExecutable(code, params, result);
    });
}

void DuktapeContext::runExecutable(const std::wstring &code, const std::wstring &params, std::wstring &result)
{
    resetGlobals();
    m_taskPending = false;
    m_executionAnnounced = false;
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
            if (const int code = answeredError(parsed); code != 0)
                failWithAnswer(code, wide(parsed.get("errorDescription", "").asString()));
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
    guarded([&] { runExecutableByID(name, params, result); });
}

void DuktapeContext::runExecutableByID(const std::wstring &name, const std::wstring &params, std::wstring &result)
{
    Logger *log = Logger::instance();
    const std::string id = to_char(name, UTF8);
    if (!isValidScriptName(id))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, std::wstring());
    const auto uploadedScript = m_executableScripts.find(name);
    if (uploadedScript != m_executableScripts.end()) {
        log->info(TAG, L"Используется загруженный скрипт: \"%ls\"", name.c_str());
        markForeignCode(m_ctx);
        runExecutable(uploadedScript->second, params, result);
        return;
    }
    const std::string builtin = getInternalExecScript(id);
    if (!builtin.empty()) {
        log->info(TAG, L"Используется встроенный скрипт: \"%ls\"", name.c_str());
        runExecutable(to_wchar(builtin, UTF8), params, result);
        return;
    }
    const std::string path = (m_scriptsPath.empty() ? std::string() : m_scriptsPath + "/") + "exec_" + id + ".js";
    std::string text;
    if (m_scriptsPath.empty() || !readScriptFile(path, text))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_NAME, std::wstring());
    log->info(TAG, L"Используется пользовательский скрипт: \"%ls\"", to_wchar(path, UTF8).c_str());
    markForeignCode(m_ctx);
    runExecutable(to_wchar(text, UTF8), params, result);
}

void DuktapeContext::pushSettingsFunction(const char *function)
{
    resetGlobals();
    markForeignCode(m_ctx);
    evaluate(m_settingsScript.empty() ? readScriptBody(m_scriptsPath, "settings.js") : m_settingsScript);
    if (!duk_get_global_string(m_ctx, function) || !duk_is_function(m_ctx, -1))
        throwEngineError(wide(std::string("Не найден метод \"") + function + "()\""), 1);
}

void DuktapeContext::callSettingsFunction(const char *function, int arguments)
{
    if (duk_pcall(m_ctx, arguments) != DUK_EXEC_SUCCESS)
        throwEngineError(wide(methodError(function, "")) + prettyStackTrace(m_ctx), 1);
}

Json::Value DuktapeContext::readSetting(unsigned id)
{
    Json::Value value;
    guarded([&] {
        pushSettingsFunction("readSetting");
        duk_push_uint(m_ctx, id);
        callSettingsFunction("readSetting", 1);
        if (duk_is_buffer_data(m_ctx, -1)) {
            duk_size_t size = 0;
            const auto *data = static_cast<const unsigned char *>(duk_get_buffer_data(m_ctx, -1, &size));
            value = Json::Value(Json::objectValue);
            value["__type"] = "buffer";
            value["__array"] = Utils::base64_encode(data, static_cast<std::uint32_t>(size));
        } else if (isResult(m_ctx, -1)) {
            const Json::Value parsed = takeResult("readSetting");
            if (const int code = answeredError(parsed); code != 0)
                failWithAnswer(code, wide(parsed.get("errorDescription", "").asString()));
            value = parsed.isMember("result") ? parsed["result"] : Json::Value();
            return;
        } else if (duk_is_object(m_ctx, -1)) {
            std::string text;
            if (!encodeTop(m_ctx, text) || !Utils::JsonUtils::parse(text, value))
                throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, UNKNOWN_SETTING_TYPE);
            return;
        } else if (duk_is_number(m_ctx, -1)) {
            value = duk_get_number(m_ctx, -1);
        } else if (duk_is_string(m_ctx, -1)) {
            duk_size_t size = 0;
            const char *data = duk_get_lstring(m_ctx, -1, &size);
            value = repairUtf8(std::string(data, size));
        } else if (duk_is_boolean(m_ctx, -1)) {
            value = duk_get_boolean(m_ctx, -1) != 0;
        } else if (!duk_is_null_or_undefined(m_ctx, -1)) {
            throwEngineError(UNKNOWN_SETTING_TYPE, 1);
        }
        duk_pop(m_ctx);
    });
    return value;
}

void DuktapeContext::writeSetting(unsigned id, const Json::Value &value)
{
    guarded([&] {
        pushSettingsFunction("writeSetting");
        duk_push_uint(m_ctx, id);
        switch (value.type()) {
        case Json::intValue: duk_push_number(m_ctx, static_cast<double>(value.asLargestInt())); break;
        case Json::uintValue: duk_push_number(m_ctx, static_cast<double>(value.asLargestUInt())); break;
        case Json::realValue: duk_push_number(m_ctx, value.asDouble()); break;
        case Json::stringValue: {
            const std::string text = value.asString();
            duk_push_lstring(m_ctx, text.data(), text.size());
            break;
        }
        case Json::booleanValue: duk_push_boolean(m_ctx, value.asBool()); break;
        case Json::arrayValue: {
            auto *bytes = static_cast<unsigned char *>(duk_push_fixed_buffer(m_ctx, value.size()));
            for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
                // Each element is a byte; one that is no number has no byte form.
                if (!value[i].isNumeric())
                    throwEngineError(UNKNOWN_SETTING_TYPE, 3);
                bytes[i] = settingByte(value[i]);
            }
            break;
        }
        default: throwEngineError(UNKNOWN_SETTING_TYPE, 2);
        }
        callSettingsFunction("writeSetting", 2);
        finishWrite();
    });
}

void DuktapeContext::writeSettingDateTime(unsigned id, long seconds)
{
    guarded([&] {
        pushSettingsFunction("writeSetting");
        duk_push_uint(m_ctx, id);
        duk_get_global_string(m_ctx, "Date");
        duk_push_number(m_ctx, static_cast<double>(seconds) * 1000.0);
        if (duk_safe_call(m_ctx, constructDate, nullptr, 2, 1) != DUK_EXEC_SUCCESS)
            throwEngineError(L"Не удалось создать объект Date: " + wide(duk_safe_to_string(m_ctx, -1)), 3);
        callSettingsFunction("writeSetting", 2);
        finishWrite();
    });
}

void DuktapeContext::finishWrite()
{
    if (isResult(m_ctx, -1)) {
        std::string text;
        Json::Value parsed;
        if (encodeTop(m_ctx, text) && Utils::JsonUtils::parse(text, parsed) && parsed.isObject()) {
            if (const int code = answeredError(parsed); code != 0)
                failWithAnswer(code, wide(parsed.get("errorDescription", "").asString()));
        }
        m_driver->resetError();
        return;
    }
    duk_pop(m_ctx);
    m_driver->resetError();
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
