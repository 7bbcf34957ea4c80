// Driver scripts and the reflection call.
#include <memory>

#include "fiscal_printer/base_fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/script_context.h"
#include "utils/array_property.h"
#include "utils/exception.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/reflect.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter {

namespace {

ScriptContextPtr requireScriptContext(FiscalPrinterHandle *handle)
{
    ScriptContextPtr context = handle->scriptContext(Scripts::Context::Full);
    if (!context)
        throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Не удалось инициализировать скриптовый движок");
    return context;
}

std::wstring scriptParameters(const Utils::Property *parameters)
{
    return parameters ? parameters->asString() : std::wstring();
}

}

void BaseFiscalPrinter::execDriverScript(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::wstring code = requiredInput(input, LIBRVK_PARAM_SCRIPT_CODE).asString();
    const ScriptContextPtr context = requireScriptContext(handle());
    const std::wstring parameters = scriptParameters(optionalInput(input, LIBRVK_PARAM_SCRIPT_PARAMS));
    handle()->resetInputProperties();
    std::wstring result;
    try {
        context->execScript(code, parameters, result);
    } catch (const Utils::Exception &) {
        handle()->resetOutputProperties();
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_RESULT, result));
        throw;
    }
    handle()->resetOutputProperties();
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_RESULT, result));
}

void BaseFiscalPrinter::execDriverScriptByID(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::wstring name = requiredInput(input, LIBRVK_PARAM_SCRIPT_NAME).asString();
    const ScriptContextPtr context = requireScriptContext(handle());
    const std::wstring parameters = scriptParameters(optionalInput(input, LIBRVK_PARAM_SCRIPT_PARAMS));
    std::wstring result;
    try {
        context->execScriptByID(name, parameters, result);
    } catch (const Utils::Exception &) {
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_RESULT, result));
        throw;
    }
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_RESULT, result));
}

void BaseFiscalPrinter::uploadDriverScript(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const std::uint32_t type = requiredInput(input, LIBRVK_PARAM_SCRIPT_TYPE).asInteger();
    const std::wstring code = requiredInput(input, LIBRVK_PARAM_SCRIPT_CODE).asString();
    const Utils::Property *name = optionalInput(input, LIBRVK_PARAM_SCRIPT_NAME);
    if (!name && type != LIBRVK_SCRIPT_SETTINGS)
        throw Utils::NoRequiredParamException(LIBRVK_PARAM_SCRIPT_NAME);
    switch (type) {
    case LIBRVK_SCRIPT_EXECUTABLE: handle()->uploadExecutableScript(name->asString(), code); break;
    case LIBRVK_SCRIPT_JSON: handle()->uploadJsonScript(name->asString(), code); break;
    case LIBRVK_SCRIPT_SETTINGS: handle()->setSettingsScript(code); break;
    case LIBRVK_SCRIPT_LIBRARY: handle()->uploadLibraryScript(name->asString(), code); break;
    default: throw Utils::Exception(LIBRVK_ERROR_INVALID_SCRIPT_TYPE, std::wstring());
    }
}

void BaseFiscalPrinter::reflectionCall(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Utils::CmdBuf request = requiredInput(input, LIBRVK_PARAM_METHOD_DATA).asArray();
    handle()->resetInputProperties();
    Utils::CmdBuf answer;
    try {
        Utils::Reflect::callMethod(handle(), request, answer);
    } catch (const Utils::Exception &) {
        output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_METHOD_RESULT, answer));
        throw;
    }
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_METHOD_RESULT, answer));
}

}
