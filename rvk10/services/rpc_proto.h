#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "transports/abstract_port.h"
#include "utils/close_count.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Remote {

// Packet type codes of the remote driver server protocol: the client's requests, and the
// server's answers with bit 7 set.
enum PacketType {
    PT_INVALID = 0,
    PT_PING = 1,
    PT_CONNECT = 2,
    PT_REQUEST = 3,
    PT_GET_REQUEST_RESULT = 4,
    PT_GET_MAPPING = 5,
    PT_GET_SERVER_INFO = 6,
    PT_PONG = 0x81,
    PT_CONNECT_OK = 0x82,
    PT_RESPONSE = 0x83,
    PT_INVALID_DEVICE = 0x84,
    PT_INVALID_DATA = 0x86,
    PT_INVALID_VERSION = 0x88,
    PT_DEVICE_BUSY = 0x8A,
    PT_INTERNAL_ERROR = 0x8B,
    PT_CONNECT_ERROR = 0x8C,
    PT_MAPPING = 0x8D,
    PT_SERVER_INFO = 0x8E,
};

constexpr std::uint32_t PacketSign = 0xB65D9C62u;
constexpr int DeviceIdSize = 20;
constexpr int HeaderSize = 31;
constexpr int DefaultServerPort = 19524;

// Keys of the payload documents.
extern const char *const ProtoVersion;
extern const char *const F_VERSION;
extern const char *const F_SETTINGS;
extern const char *const F_MAPPING_KEY;
extern const char *const F_MAPPING_DATA;
extern const char *const F_SERVER_OS;
extern const char *const F_SERVER_VERSION;
extern const char *const F_SERVER_DRIVER;

// The packet header as it travels (little-endian fields, no padding).
#pragma pack(push, 1)
struct Packet {
    std::uint32_t sign = 0;
    unsigned char deviceID[DeviceIdSize] = {};
    std::uint16_t id = 0;
    unsigned char type = 0;
    std::uint32_t len = 0;
};
#pragma pack(pop)
static_assert(sizeof(Packet) == HeaderSize, "the packet header is 31 bytes");

// One packet in memory; `header` is filled by RPCProto::recv and not read by send.
struct PacketData {
    int type = PT_INVALID;
    Utils::CmdBuf data;
    Packet header;
};

std::wstring typeToString(int type);
// Empty while the 20 bytes are zero, else 40 upper-case hexadecimal digits.
std::wstring deviceIdToString(const Packet &packet);

// The framer of the remote driver server protocol on one port: a 31-byte header, then a BSON
// document of `len` bytes. Ids: pings take 1-255, every other packet 256-4095. close() may come
// from another thread during any call, also one that replaces the port: the port is replaced
// under the lock that close() holds while it closes it.
class RPCProto {
public:
    // One request of the calling thread (an open, a command), with the requests nested in it:
    // a write that fails within it reopens the port only while no close() has come since the
    // outermost began, so that a close from another thread leaves the port closed.
    class Request {
    public:
        explicit Request(RPCProto &proto);
        ~Request();
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;

    private:
        RPCProto &m_proto;
    };

    // While one lives, the answers read may carry a secret that they do not name (the value of
    // a secret setting that a request reads): every setting value in their log text is masked.
    // (No packet read has the port's dump: recv logs its payload masked instead.)
    class SecretAnswers {
    public:
        SecretAnswers(RPCProto &proto, bool secret);
        ~SecretAnswers();
        SecretAnswers(const SecretAnswers &) = delete;
        SecretAnswers &operator=(const SecretAnswers &) = delete;

    private:
        RPCProto *m_proto;
    };

    // A received payload above this size is refused before anything is allocated for it.
    static constexpr std::uint32_t MaxPayloadSize = 64u * 1024u * 1024u;

    RPCProto();
    ~RPCProto();
    RPCProto(const RPCProto &) = delete;
    RPCProto &operator=(const RPCProto &) = delete;

    // Takes ownership; the port held before is destroyed unless it is the same object (once a
    // close() on another thread has let go of it).
    void setPort(Ports::AbstractPort *port);
    Ports::AbstractPort *port() const { return m_port.get(); }
    void open();
    void close();
    bool isOpened() const;
    void setDeviceID(const Utils::CmdBuf &id) { m_deviceID = id; }
    const Utils::CmdBuf &deviceID() const { return m_deviceID; }

    // Writes one packet with the id given (0 or more) or the next of the type's range; returns
    // the id used. A failed write reopens the port once and writes again; a second failure is
    // error 2, and so is the first when close() came since the request (or this send) began.
    std::uint16_t send(const PacketData &packet, int id);
    // Reads one packet. A header or payload that does not arrive in full is NoAnswerException;
    // a length above MaxPayloadSize or a payload that is not one BSON document is error 5, and
    // the port is closed (the stream is out of step).
    PacketData recv();
    // Connections lost so far: a read that found the connection gone, a write that had to open
    // the port again. A request whose connection was lost cannot wait for its answer on it.
    std::uint64_t losses() const { return m_losses; }
    // Closes the port and opens it again after the reconnect pause; false, with the port left
    // closed, when close() came since the request began. Errors of the open pass through.
    bool reopen() { return reopen(requestCloses()); }

    // The pause before the port is reopened after a failed write (1000 ms).
    void setReconnectPause(int milliseconds) { m_reconnectPauseMs = milliseconds; }

private:
    std::uint16_t nextId(int type);
    [[noreturn]] void failStream(const std::wstring &description);
    // The close count that the calling thread's request began with (or now, outside one).
    std::uint64_t requestCloses() const;
    // reopen() for a call that began when the close count was `closes`.
    bool reopen(std::uint64_t closes);
    // One read of the port; a failure (not a time-out) counts a lost connection.
    int readPort(unsigned char *buffer, std::size_t size);

    std::unique_ptr<Ports::AbstractPort> m_port;
    // Guards the replacement of m_port against a close() from another thread, which closes it
    // under this lock. The calling thread reads m_port without it, as only it replaces the port.
    std::mutex m_portMutex;
    // close() calls so far (counted under m_portMutex); a close ends the reconnect pause.
    Utils::Threading::CloseCount m_closes;
    // The calling thread's requests under way, and the close count when the outermost began.
    int m_requests = 0;
    int m_secretAnswers = 0;
    std::uint64_t m_requestCloses = 0;
    std::uint64_t m_losses = 0;
    Utils::CmdBuf m_deviceID;
    std::uint16_t m_pingCounter = 255;
    std::uint16_t m_requestCounter = 4095;
    int m_reconnectPauseMs = 1000;
};

}
