#include "services/orbek50_run_command_report.h"

#include <ctime>

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "transports/orbek50_errors.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/property.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50RunCommandReport::Orbek50RunCommandReport(IOrbek50Device *device, int subsystem, int group, int command,
                                                 const Utils::Properties &inParams, int timeout, bool noAnswer)
    : RunCommandReport(subsystem, group, command, inParams), m_device(device), m_timeout(timeout), m_noAnswer(noAnswer)
{
}

bool Orbek50RunCommandReport::fieldOf(const Utils::Property &parameter, Utils::CmdBuf &field)
{
    switch (parameter.type()) {
    case Utils::Property::Integer:
    case Utils::Property::Double:
    case Utils::Property::String:
        field = Utils::CmdBuf::fromString(parameter.asString(), Utils::Encodings::CP866);
        return true;
    case Utils::Property::Bool:
        field = Utils::CmdBuf::fromString(std::string(parameter.asBool() ? "1" : "0"));
        return true;
    case Utils::Property::ByteArray:
        field = parameter.asArray();
        return true;
    case Utils::Property::DateTime: {
        bool ok = false;
        const std::tm broken = Utils::TimeUtils::timeToTm(parameter.asTime_t(), &ok);
        char text[32];
        const std::size_t length = ok ? std::strftime(text, sizeof text, "%d%m%y%H%M%S", &broken) : 0;
        if (length == 0)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_DATE_TIME, std::wstring());
        field = Utils::CmdBuf(text, length);
        return true;
    }
    case 255:
        throw Utils::Exception(LIBRVK_ERROR_UNSUPPORTED_CAST, std::wstring());
    default:
        return false;
    }
}

void Orbek50RunCommandReport::readAll()
{
    IOrbek50Device::Fields fields;
    for (const Utils::Property *parameter : inParams()) {
        Utils::CmdBuf field;
        if (fieldOf(*parameter, field))
            fields.push_back(field);
    }
    int errorCode = 0;
    records() = m_device->runCommand(subsystem(), static_cast<char>(group()), static_cast<char>(command()), fields,
                                     errorCode, m_timeout, m_noAnswer, true);
    setErrorCode(errorCode);
}

void Orbek50RunCommandReport::throwError(int code)
{
    try {
        convertAndThrowError_50(code);
    } catch (const Utils::Exception &) {
        throw;
    } catch (...) {
        throw Utils::Exception(LIBRVK_ERROR_UNKNOWN, std::wstring());
    }
}

}
