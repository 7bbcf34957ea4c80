#include "services/orbek50_scripts_info_report.h"

#include <string>

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "utils/encodings.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50ScriptsInfoReport::Orbek50ScriptsInfoReport(IOrbek50Device *device) : m_device(device) {}

void Orbek50ScriptsInfoReport::readAll()
{
    std::vector<ScriptInfo> list;
    for (int number = 0; number <= LIMIT; ++number) {
        IOrbek50Device::Fields answer;
        try {
            answer = m_device->queryFiscal('Q', '4', {Utils::CmdBuf::fromString(std::to_string(number))}, -1, false);
        } catch (const Utils::Exception &error) {
            if (error.code() != LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                throw;
            records() = list;
            return;
        }
        ScriptInfo script;
        if (!answer.empty())
            script.name = Utils::Encodings::to_wchar(answer[0].asCString(), Utils::Encodings::UTF8);
        if (answer.size() > 1)
            script.hash = answer[1];
        const unsigned long flags = answer.size() > 2 ? std::strtoul(answer[2].asCString().c_str(), nullptr, 10) : 0;
        script.embedded = (flags & 1u) == 0;
        list.push_back(script);
    }
    throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, std::wstring());
}

}
