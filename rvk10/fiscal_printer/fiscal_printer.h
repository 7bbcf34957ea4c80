#pragma once

#include <mutex>
#include <string>

#include "fiscal_printer/assistant_cache.h"
#include "services/orbek50_marking_table.h"
#include "fiscal_printer/monitoring_device_data.h"
#include "fiscal_printer/settings.h"
#include "librvk10.h"
#include "utils/encodings.h"
#include "utils/properties.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter {

struct KKTParameter;

// The device implementation behind an opened handle. Every driver method takes the input,
// output and user parameter sets, adds its results to the output set and reports a failure
// by throwing Utils::Exception with a driver error code.
class FiscalPrinter {
public:
    enum Platform { PlatformUnknown = 0, Platform2x = 1, Platform50 = 2 };
    static const char *const TAG;

    explicit FiscalPrinter(const Settings &settings);
    virtual ~FiscalPrinter();

    virtual void close() = 0;
    virtual bool isOpened() const = 0;

#define RVK10_DEVICE_METHOD(name, owner)                                                                               \
    virtual void name(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) = 0;
#include "fiscal_printer/device_methods.h"
#undef RVK10_DEVICE_METHOD

    virtual Utils::Encodings::Encoding getAttributesEncoding() const = 0;
    virtual void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters, const unsigned char *settingsTemplate) = 0;
    virtual const char *getGuiParameters() const = 0;
    virtual const KKTParameter *getParameters() const = 0;
    virtual char *getGuiPatternQueries() const = 0;
    virtual bool validateMergePositionsSupport(std::wstring &reasons, bool collectAll);
    virtual void checkMergePositionsSupport();
    virtual void enableAutoCliche() = 0;
    virtual void disableAutoCliche() = 0;
    virtual std::wstring getSerialNumber() = 0;
    virtual int getDeviceModel() = 0;
    virtual Platform getDevicePlatform() = 0;
    virtual librvk_port getPortType() = 0;
    virtual int getPortSubType() = 0;
    virtual void getStateForAssistant(bool &shiftOpened, bool &documentOpened);
    virtual Orbek::MarkingTable markingTable();
    virtual void setMarkingTable(const Orbek::MarkingTable &table);
    virtual std::wstring errorRecommendation() const;
    virtual void setErrorRecommendation(const std::wstring &text);
    virtual Monitoring::DeviceSettings getMonitoringDeviceSettings();
    virtual void readOutputPropertyEvent(int id);
    // A method call of the C interface on the calling thread begins or ends (calls nested in
    // it, such as a task script's, too).
    virtual void methodCallBegins();
    virtual void methodCallEnds();
    virtual bool isCertification() = 0;

    Settings settings() const { return m_settings; }
    AssistantCache *assistantCache() { return &m_assistantCache; }

protected:
    Settings &mutableSettings() { return m_settings; }

private:
    Settings m_settings;
    AssistantCache m_assistantCache;
    Orbek::MarkingTable m_markingTable;
    // Written by the calling thread, read by the handle when it keeps an error (maybe a close's).
    std::wstring m_errorRecommendation;
    mutable std::mutex m_recommendationMutex;
};

}
