#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fiscal_printer/base_fiscal_printer.h"

namespace Rvk10::FiscalPrinter::Remote {

// The device of a register that runs its own driver as a service (model 99999): every driver
// method goes to the service as one 0-terminated JSON "methodCall" message over TCP, and the
// service's answer becomes the output parameters or an error. close() may come from another
// thread during any call, also the init that replaces the port: the port is replaced under the
// lock that close() holds while it closes it. A command (and the open) that loses its connection
// opens it again, but not once a close() came since it began: that close leaves the port closed.
class RemoteFiscalPrinter : public BaseFiscalPrinter {
public:
    RemoteFiscalPrinter(void *handle, const Settings &settings);
    ~RemoteFiscalPrinter() override;

    void close() override;
    bool isOpened() const override;
    void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters,
              const unsigned char *settingsTemplate) override;

    // One exchange with the service; with write the file of the answer is written to the
    // input's LIBRVK_PARAM_FILENAME instead of being sent.
    void doCommand(const std::string &methodName, const Utils::Properties &input, Utils::Properties &output,
                   const Utils::Properties &user, bool write);
    // The request message of a method call, without its closing 0 byte.
    static std::string requestText(const std::string &methodName, const Utils::Properties &input, bool write);

#define RVK10_DEVICE_METHOD(name, owner) RVK10_REMOTE_##owner(name)
#define RVK10_REMOTE_forwarded(name)                                                                                   \
    void name(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
#define RVK10_REMOTE_stub(name) RVK10_REMOTE_forwarded(name)
#define RVK10_REMOTE_stub_succeeds(name) RVK10_REMOTE_forwarded(name)
#define RVK10_REMOTE_device(name) RVK10_REMOTE_forwarded(name)
#define RVK10_REMOTE_base(name)
#include "fiscal_printer/device_methods.h"
#include "utils/close_count.h"
#undef RVK10_REMOTE_forwarded
#undef RVK10_REMOTE_stub
#undef RVK10_REMOTE_stub_succeeds
#undef RVK10_REMOTE_device
#undef RVK10_REMOTE_base
#undef RVK10_DEVICE_METHOD

    void processJson(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void getSettingMapping(const Utils::Properties &input, Utils::Properties &output,
                           const Utils::Properties &user) override;
    void execDriverScript(const Utils::Properties &input, Utils::Properties &output,
                          const Utils::Properties &user) override;
    void uploadDriverScript(const Utils::Properties &input, Utils::Properties &output,
                            const Utils::Properties &user) override;
    void execDriverScriptByID(const Utils::Properties &input, Utils::Properties &output,
                              const Utils::Properties &user) override;

    Utils::Encodings::Encoding getAttributesEncoding() const override;
    const char *getGuiParameters() const override { return nullptr; }
    const KKTParameter *getParameters() const override { return nullptr; }
    char *getGuiPatternQueries() const override { return nullptr; }
    void enableAutoCliche() override {}
    void disableAutoCliche() override {}
    std::wstring getSerialNumber() override { return m_serialNumber; }
    int getDeviceModel() override { return m_deviceModel; }
    Platform getDevicePlatform() override { return m_devicePlatform; }
    librvk_port getPortType() override;
    int getPortSubType() override;

    int remoteTimeoutMs() const { return m_remoteTimeoutMs; }
    Ports::AbstractPort *port() const { return m_port.get(); }
    // The pause before each reconnection attempt (5000 ms); tests shorten it.
    void setReconnectPause(int milliseconds) { m_reconnectPauseMs = milliseconds; }
    // The longest answer the service may send.
    static constexpr std::size_t MaxAnswerSize = 64u * 1024u * 1024u;

private:
    // doCommand for a request that began when the close count was `closes`.
    void command(const std::string &methodName, const Utils::Properties &input, Utils::Properties &output,
                 bool write, std::uint64_t closes);
    bool writeMessage(const std::string &bytes);
    // The answer up to its 0 byte (without it); empty when nothing came.
    std::string readAnswer();
    // Tries to open the port again until the service's time-out, unless close() has come since
    // the close count was `closes`.
    void reconnect(std::uint64_t closes);
    // Opens the port again; false (the port closed) when close() came since the close count
    // was `closes`, before or during the open.
    bool reopen(std::uint64_t closes);

    std::unique_ptr<Ports::AbstractPort> m_port;
    // Guards the replacement of m_port against a close() from another thread, which closes it
    // under this lock. The calling thread reads m_port without it, as only it replaces the port.
    std::mutex m_portMutex;
    // close() calls so far (counted under m_portMutex); a close ends the pause before the port
    // is opened again.
    Utils::Threading::CloseCount m_closes;
    std::wstring m_serialNumber;
    int m_deviceModel = 0;
    Platform m_devicePlatform = PlatformUnknown;
    int m_remoteTimeoutMs = 600000;
    int m_reconnectPauseMs = 5000;
};

}
