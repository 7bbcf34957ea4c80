#include "services/orbek50_reports.h"

#include "librvk10_constants.h"
#include "services/orbek50_document_tlvs_report.h"
#include "services/orbek50_download_firmware_report.h"
#include "services/orbek50_fn_quantity_counters_report.h"
#include "services/orbek50_fn_sum_counters_report.h"
#include "services/orbek50_fn_unsent_counters_report.h"
#include "services/orbek50_registration_tlvs_report.h"
#include "services/orbek50_run_command_report.h"
#include "services/orbek50_scripts_info_report.h"
#include "services/orbek50_user_script_report.h"
#include "utils/encodings.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const Utils::Property &required(const Utils::Properties &input, int id)
{
    const Utils::Property *parameter = input.get(id);
    if (!parameter)
        throw Utils::NoRequiredParamException(id);
    return *parameter;
}

int requiredInteger(const Utils::Properties &input, int id)
{
    return static_cast<int>(required(input, id).asInteger());
}

}

AbstractReport *Orbek50Reports::create(IOrbek50Device *device, const Utils::Properties &input)
{
    switch (requiredInteger(input, LIBRVK_PARAM_RECORDS_TYPE)) {
    case LIBRVK_RT_FN_DOCUMENT_TLVS:
        return new Orbek50DocumentTLVSReport(device, requiredInteger(input, LIBRVK_PARAM_DOCUMENT_NUMBER));
    case LIBRVK_RT_EXEC_USER_SCRIPT: {
        const std::string id =
            Utils::Encodings::to_char(required(input, LIBRVK_PARAM_USER_SCRIPT_ID).asString(), Utils::Encodings::UTF8);
        const Utils::Property *parameters = input.get(LIBRVK_PARAM_USER_SCRIPT_PARAMETER);
        return new Orbek50UserScriptReport(device, id, parameters ? parameters->asArray() : Utils::CmdBuf());
    }
    case LIBRVK_RT_FIRMWARE: {
        const Utils::Property *chunk = input.get(LIBRVK_PARAM_FIRMWARE_CHUNK_SIZE);
        return new Orbek50DownloadFirmwareReport(device, chunk ? chunk->asInteger() : 256u);
    }
    case LIBRVK_RT_FN_REGISTRATION_TLVS:
        return new Orbek50RegistrationTLVSReport(device, requiredInteger(input, LIBRVK_PARAM_REGISTRATION_NUMBER));
    case LIBRVK_RT_FN_SUM_COUNTERS:
        return new Orbek50FnSumCountersReport(device, requiredInteger(input, LIBRVK_PARAM_FN_COUNTERS_TYPE));
    case LIBRVK_RT_FN_QUANTITY_COUNTERS:
        return new Orbek50FnQuantityCountersReport(device, requiredInteger(input, LIBRVK_PARAM_FN_COUNTERS_TYPE));
    case LIBRVK_RT_FN_UNSENT_DOCS_COUNTERS:
        return new Orbek50FnUnsentCountersReport(device);
    case LIBRVK_RT_RUN_COMMAND: {
        const int subsystem = requiredInteger(input, LIBRVK_PARAM_COMMAND_SUBSYSTEM);
        const int group = requiredInteger(input, LIBRVK_PARAM_COMMAND_GROUP);
        const int command = requiredInteger(input, LIBRVK_PARAM_COMMAND_CODE);
        // A view of the input's command fields: the reader keeps copies of them.
        Utils::Properties fields;
        for (Utils::Property *parameter : input)
            if (parameter->id() == LIBRVK_PARAM_COMMAND_BUFFER)
                fields.push_back(parameter);
        const Utils::Property *timeout = input.get(LIBRVK_PARAM_TIMEOUT_ENQ);
        const Utils::Property *noAnswer = input.get(LIBRVK_PARAM_NO_NEED_ANSWER);
        return new Orbek50RunCommandReport(device, subsystem, group, command, fields,
                                           timeout ? static_cast<int>(timeout->asInteger()) : -1,
                                           noAnswer && noAnswer->asBool());
    }
    case LIBRVK_RT_SCRIPTS_INFO:
        return new Orbek50ScriptsInfoReport(device);
    default:
        return nullptr;
    }
}

}
