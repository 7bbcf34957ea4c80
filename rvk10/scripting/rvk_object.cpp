#include "scripting/rvk_object.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <string>

#include "fiscal_printer/fiscal_printer_error.h"
#include "librvk10.h"
#include "scripting/js_driver.h"
#include "scripting/native_guard.h"
#include "scripting/script_constants.h"
#include "utils/encodings.h"
#include "utils/number.h"
#include "utils/string_utils.h"

namespace Rvk10::Scripts {

namespace {

// The key as a literal too: the natives read it on every call, and a literal key is looked up
// without being hashed again.
#define RVK10_DRIVER_KEY_LITERAL DUK_HIDDEN_SYMBOL("native")
const char *const NATIVE_KEY = RVK10_DRIVER_KEY_LITERAL;
const char *const SCRIPTS_PATH_KEY = DUK_HIDDEN_SYMBOL("scriptsPath");
const unsigned IGNORE_IF_EMPTY = 1;

using Utils::Encodings::to_char;
using Utils::Encodings::UTF8;

std::string text(duk_context *ctx, duk_idx_t idx)
{
    duk_size_t size = 0;
    const char *data = duk_require_lstring(ctx, idx, &size);
    return std::string(data, size);
}

void pushText(duk_context *ctx, const std::string &value) { duk_push_lstring(ctx, value.data(), value.size()); }

// A Result built with new Result(code, description, result, events): the code and the
// description are on the stack below the two arguments 0 and 1 of the native.
duk_ret_t newResult(duk_context *ctx)
{
    duk_get_global_literal(ctx, "Result");
    duk_insert(ctx, -3);
    duk_dup(ctx, 0);
    duk_dup(ctx, 1);
    duk_new(ctx, 4);
    return 1;
}

duk_ret_t resultNative(duk_context *ctx)
{
    const double code = duk_require_number(ctx, 0);
    duk_push_number(ctx, code);
    if (duk_is_null_or_undefined(ctx, 1)) {
        // The code truncated to an integer; one that no int holds (beyond its range, or not
        // finite) is looked up as the end of the range, which no row of the table has.
        const int whole = code >= INT_MIN && code <= INT_MAX ? static_cast<int>(code) : (code > 0 ? INT_MAX : INT_MIN);
        const std::wstring description = FiscalPrinter::FiscalPrinterError::tableText(whole);
        pushText(ctx, to_char(description, UTF8));
    } else {
        duk_dup(ctx, 1);
    }
    duk_get_global_literal(ctx, "Result");
    duk_insert(ctx, -3);
    duk_dup(ctx, 2);
    duk_dup(ctx, 3);
    duk_new(ctx, 4);
    return 1;
}

duk_ret_t okNative(duk_context *ctx)
{
    duk_push_int(ctx, 0);
    duk_push_literal(ctx, "Ошибок нет");
    return newResult(ctx);
}

duk_ret_t errorNative(duk_context *ctx)
{
    return guardedNative(ctx, [&] {
        JSDriver *driver = native(ctx);
        duk_push_int(ctx, driver->errorCode());
        pushText(ctx, driver->errorDescription());
        return newResult(ctx);
    });
}

duk_ret_t raiseNative(duk_context *ctx)
{
    JSDriver *driver = native(ctx);
    if (driver->errorCode() == 0)
        return 0;
    pushText(ctx, driver->errorDescription());
    return duk_error(ctx, DUK_ERR_EVAL_ERROR, "%s", duk_get_string(ctx, -1));
}

duk_ret_t versionNative(duk_context *ctx)
{
    pushText(ctx, native(ctx)->version());
    return 1;
}

duk_ret_t getSingleSettingNative(duk_context *ctx)
{
    const std::string name = text(ctx, 0);
    return guardedNative(ctx, [&] {
        pushText(ctx, native(ctx)->getSingleSetting(name));
        return 1;
    });
}

duk_ret_t getSettingsNative(duk_context *ctx)
{
    return guardedNative(ctx, [&] {
        pushText(ctx, native(ctx)->getSettings());
        return 1;
    });
}

// The three setters; the magic picks the family: 0 printable, 1 non-printable, 2 user.
template<typename Value>
void store(JSDriver *driver, int family, int id, const Value &value)
{
    switch (family) {
    case 0: driver->setParam(id, value); break;
    case 1: driver->setNonPrintableParam(id, value); break;
    default: driver->setUserParam(id, value); break;
    }
}

duk_ret_t setterNative(duk_context *ctx)
{
    const int family = duk_get_current_magic(ctx);
    JSDriver *driver = native(ctx);
    const int id = duk_require_int(ctx, 0);
    const unsigned flags = duk_is_number(ctx, 2) ? static_cast<unsigned>(duk_get_int(ctx, 2)) : 0;
    const bool skipEmpty = (flags & IGNORE_IF_EMPTY) != 0;
    if (duk_is_buffer_data(ctx, 1)) {
        duk_size_t size = 0;
        const auto *data = static_cast<const unsigned char *>(duk_get_buffer_data(ctx, 1, &size));
        if (!(skipEmpty && size == 0))
            store(driver, family, id, JSDriver::Bytes(data, data + size));
    } else if (duk_is_number(ctx, 1)) {
        store(driver, family, id, duk_get_number(ctx, 1));
    } else if (duk_is_string(ctx, 1)) {
        const std::string value = text(ctx, 1);
        if (!(skipEmpty && value.empty()))
            store(driver, family, id, value);
    } else if (duk_is_boolean(ctx, 1)) {
        store(driver, family, id, duk_get_boolean(ctx, 1) != 0);
    } else if (duk_is_object(ctx, 1)) {
        if (!duk_get_global_string(ctx, "Date"))
            return duk_error(ctx, DUK_ERR_EVAL_ERROR, "Не удалось найти класс \"Date\"");
        if (!duk_instanceof(ctx, 1, -1))
            return duk_error(ctx, DUK_ERR_TYPE_ERROR, "Неподдерживаемый тип параметра");
        duk_push_string(ctx, "valueOf");
        duk_call_prop(ctx, 1, 0);
        const double seconds = std::trunc(duk_get_number(ctx, -1) / 1000.0);
        std::tm broken{};
        const time_t time = std::isfinite(seconds) ? static_cast<time_t>(seconds) : 0;
        if (!std::isfinite(seconds) || !gmtime_r(&time, &broken))
            return duk_error(ctx, DUK_ERR_TYPE_ERROR, "Неверная дата и/или время");
        store(driver, family, id, broken);
    } else if (!skipEmpty) {
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "Неподдерживаемый тип параметра");
    }
    return 0;
}

duk_ret_t getParamBoolNative(duk_context *ctx)
{
    duk_push_boolean(ctx, native(ctx)->getParamBool(duk_require_int(ctx, 0)));
    return 1;
}

duk_ret_t getParamIntNative(duk_context *ctx)
{
    duk_push_number(ctx, native(ctx)->getParamInt(duk_require_int(ctx, 0)));
    return 1;
}

duk_ret_t getParamDoubleNative(duk_context *ctx)
{
    duk_push_number(ctx, native(ctx)->getParamDouble(duk_require_int(ctx, 0)));
    return 1;
}

duk_ret_t getParamStringNative(duk_context *ctx)
{
    const int id = duk_require_int(ctx, 0);
    return guardedNative(ctx, [&] {
        pushText(ctx, native(ctx)->getParamStr(id));
        return 1;
    });
}

duk_ret_t getParamDateTimeNative(duk_context *ctx)
{
    std::tm broken = native(ctx)->getParamDateTime(duk_require_int(ctx, 0));
    const double ms = static_cast<double>(timegm(&broken)) * 1000.0;
    duk_get_global_string(ctx, "Date");
    duk_push_number(ctx, ms);
    duk_new(ctx, 1);
    return 1;
}

duk_ret_t getParamByteArrayNative(duk_context *ctx)
{
    const int id = duk_require_int(ctx, 0);
    return guardedNative(ctx, [&] {
        const JSDriver::Bytes bytes = native(ctx)->getParamByteArray(id);
        void *buffer = duk_push_fixed_buffer(ctx, bytes.size());
        if (!bytes.empty())
            std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char *>(buffer));
        return 1;
    });
}

duk_ret_t isParamAvailableNative(duk_context *ctx)
{
    duk_push_boolean(ctx, native(ctx)->isParamAvailable(duk_require_int(ctx, 0)));
    return 1;
}

duk_ret_t errorCodeNative(duk_context *ctx)
{
    duk_push_int(ctx, native(ctx)->errorCode());
    return 1;
}

duk_ret_t errorDescriptionNative(duk_context *ctx)
{
    return guardedNative(ctx, [&] {
        pushText(ctx, native(ctx)->errorDescription());
        return 1;
    });
}

duk_ret_t errorRecommendationNative(duk_context *ctx)
{
    return guardedNative(ctx, [&] {
        pushText(ctx, native(ctx)->errorRecommendation());
        return 1;
    });
}

duk_ret_t resetErrorNative(duk_context *ctx)
{
    native(ctx)->resetError();
    return 0;
}

// The logged text of a value: numbers with six decimals at most, buffers in hexadecimal.
std::string logText(duk_context *ctx, duk_idx_t idx)
{
    if (duk_is_null(ctx, idx))
        return "(null)";
    if (duk_is_undefined(ctx, idx))
        return "(undefined)";
    if (duk_is_string(ctx, idx))
        return text(ctx, idx);
    if (duk_is_number(ctx, idx)) {
        std::string number = Utils::Number::sixDecimalString(duk_get_number(ctx, idx));
        if (number.find('.') != std::string::npos) {
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.')
                number.pop_back();
        }
        return number == "-0" ? "0" : number;
    }
    if (duk_is_boolean(ctx, idx))
        return duk_get_boolean(ctx, idx) ? "1" : "0";
    if (duk_is_buffer_data(ctx, idx)) {
        duk_size_t size = 0;
        const auto *data = static_cast<const unsigned char *>(duk_get_buffer_data(ctx, idx, &size));
        return size == 0 ? std::string("[empty Array]") : Utils::StringUtils::arrayToCString(data, size, " ");
    }
    duk_dup(ctx, idx);
    const char *json = duk_json_encode(ctx, -1);
    std::string result = json ? json : "";
    duk_pop(ctx);
    return result;
}

duk_ret_t logWriteNative(duk_context *ctx)
{
    const std::string tag = text(ctx, 0);
    const int level = duk_require_int(ctx, 1);
    const std::string message = logText(ctx, 2);
    return guardedNative(ctx, [&] {
        duk_push_int(ctx, native(ctx)->logWrite(tag, level, message));
        return 1;
    });
}

duk_ret_t changeLabelNative(duk_context *ctx)
{
    const std::string label = text(ctx, 0);
    return guardedNative(ctx, [&] {
        duk_push_int(ctx, native(ctx)->changeLabel(label));
        return 1;
    });
}

duk_ret_t enableAutoClicheNative(duk_context *ctx)
{
    return guardedNative(ctx, [&] {
        native(ctx)->enableAutoCliche();
        return 0;
    });
}

duk_ret_t disableAutoClicheNative(duk_context *ctx)
{
    return guardedNative(ctx, [&] {
        native(ctx)->disableAutoCliche();
        return 0;
    });
}

duk_ret_t resetParamsNative(duk_context *ctx)
{
    duk_push_int(ctx, native(ctx)->resetParams());
    return 1;
}

// The driver operations, by the magic of their native: the C entry, or none for the
// external-device operations, which do nothing.
struct Operation {
    const char *name;
    JSDriver::Operation entry;
};

const Operation operations[] = {
#define RVK10_SCRIPT_OPERATION(name, entry) {#name, entry},
#define RVK10_SCRIPT_EXTERNAL(name) {#name, nullptr},
#include "script_operations.h"
#undef RVK10_SCRIPT_OPERATION
#undef RVK10_SCRIPT_EXTERNAL
};

duk_ret_t operationNative(duk_context *ctx)
{
    const Operation &operation = operations[duk_get_current_magic(ctx)];
    JSDriver *driver = native(ctx);
    return guardedNative(ctx, [&] {
        duk_push_int(ctx, operation.entry ? driver->run(operation.entry) : 0);
        return 1;
    });
}

struct Method {
    const char *name;
    duk_c_function function;
    duk_idx_t arguments;
    int magic;
};

const Method methods[] = {
    {"result", resultNative, 4, 0},
    {"error", errorNative, 2, 0},
    {"ok", okNative, 2, 0},
    {"raise", raiseNative, 0, 0},
    {"version", versionNative, 0, 0},
    {"getSingleSetting", getSingleSettingNative, 1, 0},
    {"getSettings", getSettingsNative, 0, 0},
    {"setParam", setterNative, 3, 0},
    {"setNonPrintableParam", setterNative, 3, 1},
    {"setUserParam", setterNative, 3, 2},
    {"getParamBool", getParamBoolNative, 1, 0},
    {"getParamInt", getParamIntNative, 1, 0},
    {"getParamDouble", getParamDoubleNative, 1, 0},
    {"getParamString", getParamStringNative, 1, 0},
    {"getParamDateTime", getParamDateTimeNative, 1, 0},
    {"getParamByteArray", getParamByteArrayNative, 1, 0},
    {"isParamAvailable", isParamAvailableNative, 1, 0},
    {"errorCode", errorCodeNative, 0, 0},
    {"errorDescription", errorDescriptionNative, 0, 0},
    {"errorRecommendation", errorRecommendationNative, 0, 0},
    {"resetError", resetErrorNative, 0, 0},
    {"logWrite", logWriteNative, 3, 0},
    {"changeLabel", changeLabelNative, 1, 0},
    {"enableAutoCliche", enableAutoClicheNative, 0, 0},
    {"disableAutoCliche", disableAutoClicheNative, 0, 0},
    {"resetParams", resetParamsNative, 1, 0},
};

void defineConstant(duk_context *ctx, duk_idx_t object, const char *name)
{
    duk_push_string(ctx, name);
    duk_insert(ctx, -2);
    duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE
                                  | DUK_DEFPROP_CLEAR_CONFIGURABLE);
}

void putMethod(duk_context *ctx, duk_idx_t object, const char *name, duk_c_function function, duk_idx_t arguments,
               int magic)
{
    duk_push_c_function(ctx, function, arguments);
    duk_set_magic(ctx, -1, magic);
    duk_put_prop_string(ctx, object, name);
}

}

JSDriver *native(duk_context *ctx)
{
    duk_push_this(ctx);
    duk_memory_functions heap;
    duk_get_memory_functions(ctx, &heap);
    if (const auto *host = static_cast<const RvkHost *>(heap.udata)) {
        if (host->object && duk_get_heapptr(ctx, -1) == host->object) {
            duk_pop(ctx);
            return host->driver;
        }
    }
    JSDriver *driver = nullptr;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_literal(ctx, -1, RVK10_DRIVER_KEY_LITERAL);
        driver = static_cast<JSDriver *>(duk_get_pointer(ctx, -1));
        duk_pop(ctx);
    }
    duk_pop(ctx);
    if (!driver)
        duk_error(ctx, DUK_ERR_TYPE_ERROR, "Метод вызван не как метод объекта Rvk");
    return driver;
}

const char *rvkScriptsPath(duk_context *ctx)
{
    duk_get_global_string(ctx, "Rvk");
    const char *path = nullptr;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, SCRIPTS_PATH_KEY);
        path = static_cast<const char *>(duk_get_pointer(ctx, -1));
        duk_pop(ctx);
    }
    duk_pop(ctx);
    return path ? path : "";
}

void createRvkObject(duk_context *ctx, JSDriver *driver, const char *scriptsPath)
{
    const duk_idx_t rvk = duk_push_object(ctx);
    for (const Method &m : methods)
        putMethod(ctx, rvk, m.name, m.function, m.arguments, m.magic);
    int magic = 0;
    for (const Operation &operation : operations)
        putMethod(ctx, rvk, operation.name, operationNative, 1, magic++);
    duk_push_uint(ctx, IGNORE_IF_EMPTY);
    defineConstant(ctx, rvk, "IGNORE_IF_EMPTY");
    for (std::size_t i = 0; i < scriptConstantCount; ++i) {
        const ScriptConstant &constant = scriptConstants[i];
        if (constant.text)
            duk_push_string(ctx, constant.text);
        else
            duk_push_number(ctx, constant.value);
        defineConstant(ctx, rvk, constant.name);
    }
    duk_push_pointer(ctx, driver);
    defineConstant(ctx, rvk, NATIVE_KEY);
    duk_push_pointer(ctx, const_cast<char *>(scriptsPath));
    defineConstant(ctx, rvk, SCRIPTS_PATH_KEY);
    duk_memory_functions heap;
    duk_get_memory_functions(ctx, &heap);
    if (auto *host = static_cast<RvkHost *>(heap.udata)) {
        host->object = duk_get_heapptr(ctx, rvk);
        host->driver = driver;
    }
    duk_put_global_string(ctx, "Rvk");
}

}

#undef RVK10_DRIVER_KEY_LITERAL
