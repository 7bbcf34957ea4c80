#include "fiscal_printer/assistant_routine.h"

#include "fiscal_printer/driver_environment.h"

namespace Rvk10::FiscalPrinter {

AssistantRoutine::AssistantRoutine(FiscalPrinterHandle *handle, bool assistantLinked)
    : m_handle(handle), m_wanted(!assistantLinked && !(DriverEnvironment::aoConfig() & 2))
{
}

AssistantRoutine::~AssistantRoutine()
{
    cancel();
}

void AssistantRoutine::cancel() {}

}
