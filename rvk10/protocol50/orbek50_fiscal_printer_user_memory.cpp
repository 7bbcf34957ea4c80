// The user memory of the protocol 5.0 device (bytes and strings at numeric addresses, committed
// explicitly) and the scripts stored in the device, run now or deferred into a document.
#include "protocol50/orbek50_fiscal_printer.h"

#include <memory>
#include <string>

#include "fiscal_printer/receipt/item_script.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/array_property.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/script_result_property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

enum UserMemoryOperation { UMO_GET_SIZE, UMO_READ_DATA, UMO_WRITE_DATA, UMO_READ_STRING, UMO_WRITE_STRING, UMO_COMMIT };

const int SCRIPT_CALL_TIMEOUT_MS = 300000;

}

Utils::CmdBuf Orbek50FiscalPrinter::doReadUserMemoryData(unsigned address, unsigned count)
{
    const Fields answer = queryFiscal('Q', 'B', {Orbek50Fields::decimal(address), Orbek50Fields::decimal(count)});
    return answer.empty() ? Utils::CmdBuf() : answer[0];
}

void Orbek50FiscalPrinter::doWriteUserMemoryData(unsigned address, const Utils::CmdBuf &data)
{
    queryFiscal('Q', 'C', {Orbek50Fields::decimal(address), data});
}

std::wstring Orbek50FiscalPrinter::doReadUserMemoryString(unsigned address)
{
    const Fields answer = queryFiscal('Q', 'E', {Orbek50Fields::decimal(address)});
    return answer.empty() ? std::wstring()
                          : Utils::Encodings::to_wchar(Orbek50Fields::string(answer[0]), Utils::Encodings::CP866);
}

void Orbek50FiscalPrinter::doWriteUserMemoryString(unsigned address, const std::wstring &text)
{
    queryFiscal('Q', 'F',
                {Orbek50Fields::decimal(address), Utils::CmdBuf::fromString(text, Utils::Encodings::CP866)});
}

void Orbek50FiscalPrinter::userMemoryOperation(const Utils::Properties &input, Utils::Properties &output,
                                               const Utils::Properties &)
{
    forgetRegistrationData();
    const int operation = static_cast<int>(requiredInput(input, LIBRVK_PARAM_USER_MEMORY_OPERATION).asInteger());
    const auto address = [&] {
        return static_cast<unsigned>(requiredInput(input, LIBRVK_PARAM_USER_MEMORY_ADDRESS).asInteger());
    };
    switch (operation) {
    case UMO_GET_SIZE: {
        const Fields answer = queryFiscal('Q', 'A');
        const std::string text = answer.empty() ? std::string() : Orbek50Fields::string(answer[0]);
        unsigned size = 0;
        if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos)
            size = static_cast<unsigned>(std::stoul(text));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_COUNT, size));
        break;
    }
    case UMO_READ_DATA: {
        const unsigned at = address();
        const unsigned count = static_cast<unsigned>(requiredInput(input, LIBRVK_PARAM_COUNT).asInteger());
        output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_USER_MEMORY_DATA, doReadUserMemoryData(at, count)));
        break;
    }
    case UMO_WRITE_DATA: {
        const unsigned at = address();
        doWriteUserMemoryData(at, requiredInput(input, LIBRVK_PARAM_USER_MEMORY_DATA).asArray());
        break;
    }
    case UMO_READ_STRING:
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_USER_MEMORY_STRING, doReadUserMemoryString(address())));
        break;
    case UMO_WRITE_STRING: {
        const unsigned at = address();
        doWriteUserMemoryString(at, requiredInput(input, LIBRVK_PARAM_USER_MEMORY_STRING).asString());
        break;
    }
    case UMO_COMMIT:
        queryFiscal('Q', 'D');
        break;
    default:
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    }
}

void Orbek50FiscalPrinter::callScript(const Utils::Properties &input, Utils::Properties &output,
                                      const Utils::Properties &)
{
    forgetRegistrationData();
    const std::string id =
        Utils::Encodings::to_char(requiredInput(input, LIBRVK_PARAM_USER_SCRIPT_ID).asString(), Utils::Encodings::UTF8);
    const Utils::Property *parameterInput = optionalInput(input, LIBRVK_PARAM_USER_SCRIPT_PARAMETER);
    const Utils::CmdBuf parameter = parameterInput ? parameterInput->asArray() : Utils::CmdBuf();
    const Utils::Property *deferInput = optionalInput(input, LIBRVK_PARAM_DEFER);
    const int defer = deferInput ? static_cast<int>(deferInput->asInteger()) : LIBRVK_DEFER_NONE;
    if (defer == LIBRVK_DEFER_NONE) {
        const Fields answer = doRunUserScript(id, parameter, SCRIPT_CALL_TIMEOUT_MS);
        for (std::size_t i = 0; i < answer.size() && i < 5; ++i)
            output.push_back(
                new Utils::ScriptResultProperty(LIBRVK_PARAM_USER_SCRIPT_RESULT_1 + static_cast<int>(i), answer[i]));
    } else if (defer == LIBRVK_DEFER_PRE) {
        preDocumentItems.push_back(std::make_unique<Receipt::ItemScript>(id, parameter));
    } else if (defer == LIBRVK_DEFER_POST) {
        postDocumentItems.push_back(std::make_unique<Receipt::ItemScript>(id, parameter));
    }
}

}
