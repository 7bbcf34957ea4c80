// JSON tasks: processJson runs one task or an array of tasks, validateJson checks them.
#include <json/value.h>
#include <memory>
#include <utility>

#include "fiscal_printer/base_fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/script_context.h"
#include "fiscal_printer/task.h"
#include "utils/bool_property.h"
#include "utils/exception.h"
#include "utils/invalid_json_value_exception.h"
#include "utils/invalid_json_value_type_exception.h"
#include "utils/json_property.h"
#include "utils/json_utils.h"
#include "utils/json_value_not_found_exception.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

[[noreturn]] void failParse(const std::wstring &message)
{
    throw Utils::Exception(LIBRVK_ERROR_RECEIPT_PARSE_ERROR, message);
}

// The task text of the input parsed into root.
// The type of one task element: a text, or the element has none (a number or null is no type).
std::wstring taskType(const Json::Value &element)
{
    if (!element.isObject() || !element.isMember("type") || !element["type"].isString())
        throw Utils::JsonValueNotFoundException(L"type");
    return Utils::JsonUtils::parseString(element, L"type");
}

Json::Value parseTaskText(const Utils::Property &data)
{
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = Utils::JsonUtils::parse(to_char(data.asString(), UTF8), root, &errors);
    } catch (const Json::Exception &e) {
        failParse(Utils::StringUtils::format(L"Ошибка парсинга запроса (%ls)", to_wchar(e.what(), UTF8).c_str()));
    }
    if (!parsed)
        failParse(Utils::StringUtils::format(L"Ошибка парсинга запроса (%ls)", to_wchar(errors, UTF8).c_str()));
    return root;
}

// Runs body and turns the JSON-reading faults into error 501.
template<typename Body>
void withJsonFaults(Body body)
{
    try {
        body();
    } catch (const Utils::InvalidJsonValueException &e) {
        failParse(Utils::StringUtils::format(L"Ошибка парсинга запроса (некорректное значение поля \"%ls\" (%ls))",
                                             e.path().c_str(), e.value().c_str()));
    } catch (const Utils::JsonValueNotFoundException &e) {
        failParse(Utils::StringUtils::format(L"Ошибка парсинга запроса (поле \"%ls\" отсутствует)", e.path().c_str()));
    } catch (const Utils::InvalidJsonValueTypeException &e) {
        failParse(Utils::StringUtils::format(L"Ошибка парсинга запроса (поле \"%ls\" имеет неверный тип)", e.path().c_str()));
    }
}

void appendResults(Utils::Properties &gathered, Tasks::Task &task)
{
    gathered.push_back(new Utils::JsonProperty(LIBRVK_PARAM_JSON_DATA, task.result()));
    if (task.isShiftWasOpened())
        gathered.push_back(new Utils::BoolProperty(LIBRVK_PARAM_SHIFT_AUTO_OPENED, true));
    if (task.isUserScript())
        gathered.push_back(new Utils::BoolProperty(LIBRVK_PARAM_IS_USER_SCRIPT, true));
}

// The tasks of the text: an object is one task; any other kind than an array is refused.
Json::Value taskArray(const Utils::Property &data)
{
    Json::Value root = parseTaskText(data);
    if (!root.isArray() && !root.isObject())
        failParse(L"JSON-задание должно иметь вид JSON-объекта");
    if (root.isObject()) {
        Json::Value array(Json::arrayValue);
        array.append(std::move(root));
        return array;
    }
    return root;
}

[[noreturn]] void noScriptEngine()
{
    throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Не удалось инициализировать скриптовый движок");
}

}

void BaseFiscalPrinter::processJson(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Json::Value root = taskArray(requiredInput(input, LIBRVK_PARAM_JSON_DATA));
    const ScriptContextPtr context = handle()->scriptContext(Scripts::Context::Full);
    Utils::Properties gathered;
    struct GatheredOwner {
        Utils::Properties &set;
        ~GatheredOwner() { set.reset(); }
    } owner{gathered};
    withJsonFaults([&] {
        for (const Json::Value &element : root) {
            const std::wstring type = taskType(element);
            std::unique_ptr<Tasks::Task> task;
            if (type != L"methodCall") {
                if (!context)
                    noScriptEngine();
                task = Tasks::Task::createScriptTask(context.get());
                if (!task)
                    noScriptEngine();
            } else {
                task = Tasks::Task::createMethodCall();
                if (!task)
                    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
            }
            handle()->resetInputProperties();
            task->parse(element, false);
            try {
                task->execute(handle());
                appendResults(gathered, *task);
            } catch (const Utils::Exception &) {
                appendResults(gathered, *task);
                handle()->resetOutputProperties();
                handle()->outputProperties() = gathered;
                throw;
            }
            handle()->resetOutputProperties();
            handle()->outputProperties() = gathered;
        }
    });
    (void)output;
}

void BaseFiscalPrinter::validateJson(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Json::Value root = taskArray(requiredInput(input, LIBRVK_PARAM_JSON_DATA));
    withJsonFaults([&] {
        for (const Json::Value &element : root) {
            taskType(element);
            const ScriptContextPtr context = handle()->scriptContext(Scripts::Context::Full);
            if (!context)
                noScriptEngine();
            const std::unique_ptr<Tasks::Task> task = Tasks::Task::createScriptTask(context.get());
            if (!task)
                noScriptEngine();
            handle()->resetInputProperties();
            task->parse(element, true);
        }
    });
}

}
