#include "scripting/script_task.h"

#include "fiscal_printer/script_context.h"
#include "utils/json_utils.h"

namespace Rvk10::FiscalPrinter::Tasks {

void ScriptTask::parse(const Json::Value &task, bool validateOnly)
{
    m_type = Utils::JsonUtils::parseString(task, L"type");
    m_task = &task;
    m_context->callJsonScriptValidate(m_type, task, validateOnly);
}

void ScriptTask::execute(void *)
{
    bool userScript = false;
    bool shiftOpened = false;
    try {
        m_context->callJsonScript(m_type, *m_task, m_result, userScript, shiftOpened);
    } catch (...) {
        setUserScript(userScript);
        throw;
    }
    setUserScript(userScript);
    setShiftWasOpened(shiftOpened);
}

}
