#pragma once

#include <string>

#include "fiscal_printer/base_fiscal_printer.h"
#include "services/rpc_proto.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Remote {

// The waits of the remote device; tests shorten them.
struct RPCTimings {
    // Each read of an answer to a request (a ping goes out when it passes).
    int requestReadMs = 5000;
    // Pings without a PONG before the server is given up.
    int pingPatience = 5;
    // The pause before CONNECT is repeated to a server whose device is busy.
    int busyPauseMs = 1000;
    // The wait for the server's information and for mappings on a temporary channel.
    int channelTimeoutMs = 5000;
    // The longest one request may take, however long the server goes on answering pings: a
    // request the server took and never answers (it lost it, or its answer) fails then as
    // one whose connection was lost. A method that by its nature keeps the register long (a
    // report, firmware, a fiscal storage operation, a script) has the long limit.
    int requestLimitMs = 60000;
    int longRequestLimitMs = 900000;
    // New handshakes that INVALID DEVICE answers may cause within one request.
    int maxReconnects = 3;
};

// The device whose methods run on a remote driver server: each method goes as a REQUEST
// packet and its RESPONSE fills the output. The server's CONNECT OK hands out the device id
// that every later header carries.
class RPCFiscalPrinter : public BaseFiscalPrinter, public RPCProto {
public:
    // The description of error 2 when a request went out and its connection was lost before
    // the answer (or the server stopped answering pings), and the server did not give the
    // request's result afterwards: the register may have done what was asked.
    static const wchar_t *const LostRequestText;
    // The description of error 2 when the server answered a request with INTERNAL ERROR and
    // did not give its result afterwards: it took the request, and the register may have done
    // what was asked before the server failed.
    static const wchar_t *const ServerFailedText;

    RPCFiscalPrinter(void *handle, const Settings &settings);

    void close() override;
    bool isOpened() const override;
    void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters,
              const unsigned char *settingsTemplate) override;

    // The handshake: CONNECT, repeated while the server's device is busy, until CONNECT OK.
    void connect();
    Utils::CmdBuf connectData() const;
    // One REQUEST and the payload of its RESPONSE. A request is never sent twice unless the
    // server refused it unrun (INVALID DEVICE). When its connection is lost before the
    // answer, or the server stops answering pings, the port is opened again, the handshake
    // repeated and GET REQUEST RESULT sent with the request's id: a RESPONSE with that id is
    // the answer, anything else is error 2 with LostRequestText. So is a request the server
    // keeps unanswered past `limitMs` (the timings' requestLimitMs when negative) while it
    // answers pings, and one it answers INTERNAL ERROR (ServerFailedText). INVALID DATA with
    // the request's id (the server could not read it, so it did not run it) is error 603.
    Utils::CmdBuf query(const Utils::CmdBuf &request, int limitMs = -1);
    Utils::CmdBuf pingData() const { return {}; }
    // Runs one device method on the server; with fileBack the file of the answer is written to
    // the input's LIBRVK_PARAM_FILENAME.
    void doCommand(const std::string &method, const Utils::Properties &input, Utils::Properties &output,
                   const Utils::Properties &user, bool fileBack);

    Utils::CmdBuf mappingQuery(const std::wstring &key) const;
    void loadJsonScripts(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user);

#define RVK10_DEVICE_METHOD(name, owner) RVK10_RPC_##owner(name)
#define RVK10_RPC_forwarded(name)                                                                                      \
    void name(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
#define RVK10_RPC_stub(name) RVK10_RPC_forwarded(name)
#define RVK10_RPC_stub_succeeds(name) RVK10_RPC_forwarded(name)
#define RVK10_RPC_device(name) RVK10_RPC_forwarded(name)
#define RVK10_RPC_base(name)
#include "fiscal_printer/device_methods.h"
#undef RVK10_RPC_forwarded
#undef RVK10_RPC_stub
#undef RVK10_RPC_stub_succeeds
#undef RVK10_RPC_device
#undef RVK10_RPC_base
#undef RVK10_DEVICE_METHOD

    void processJson(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void getSettingMapping(const Utils::Properties &input, Utils::Properties &output,
                           const Utils::Properties &user) override;
    void getRemoteServerInfo(const Utils::Properties &input, Utils::Properties &output,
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
    librvk_port getPortType() override { return LIBRVK_PORT_TCPIP; }
    int getPortSubType() override { return 5; }

    const std::wstring &loadedScriptsDirectory() const { return m_loadedScriptsDirectory; }
    void setTimings(const RPCTimings &timings) { m_timings = timings; }
    const RPCTimings &timings() const { return m_timings; }

private:
    // The answer wait of the mapping and server information requests: the deciding packet.
    PacketData waitAnswer(std::uint16_t requestId, int limitMs);
    Utils::CmdBuf resultOfLostRequest(std::uint16_t requestId, const wchar_t *unknownText = LostRequestText);
    void setWaits(int timeoutMs);

    Platform m_devicePlatform = PlatformUnknown;
    int m_deviceModel = 0;
    std::wstring m_serialNumber;
    std::wstring m_loadedScriptsDirectory;
    RPCTimings m_timings;
};

// CONNECT ERROR's document: the code of "e"."c" and the text of "e"."d"; a payload that is
// no BSON is error 603.
std::pair<int, std::wstring> parseConnectErrorData(const Utils::CmdBuf &payload);
// The JSON text of a MAPPING document's "d"; error 603 when it cannot be read.
std::wstring parseMappingData(const Utils::CmdBuf &payload);

}
