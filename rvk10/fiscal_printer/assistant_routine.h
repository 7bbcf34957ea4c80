#pragma once

namespace Rvk10::FiscalPrinter {

class FiscalPrinterHandle;

// The link of a handle to the local assistant service. The service protocol comes with the
// scripting and task layer; until then the link stays idle for every handle.
class AssistantRoutine {
public:
    AssistantRoutine(FiscalPrinterHandle *handle, bool assistantLinked);
    ~AssistantRoutine();

    // Whether the link would be started (not a handle of the assistant itself, and bit 1 of
    // KMV10_AO_CONFIG not set).
    bool wanted() const { return m_wanted; }
    bool isRunning() const { return false; }
    void cancel();

private:
    FiscalPrinterHandle *m_handle;
    bool m_wanted;
};

}
