#include "services/rpc_proto.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/transport_exceptions.h"
#include "utils/bson_utils.h"
#include "utils/exception.h"
#include "utils/json_log_mask.h"
#include "utils/logger.h"
#include "utils/number_utils.h"
#include "utils/string_utils.h"
#include "utils/wide_format.h"

namespace Rvk10::FiscalPrinter::Remote {

using Utils::CmdBuf;
using Utils::NumberUtils;

const char *const ProtoVersion = "1";
const char *const F_VERSION = "v";
const char *const F_SETTINGS = "s";
const char *const F_MAPPING_KEY = "k";
const char *const F_MAPPING_DATA = "d";
const char *const F_SERVER_OS = "o";
const char *const F_SERVER_VERSION = "v";
const char *const F_SERVER_DRIVER = "d";

namespace {

constexpr int LittleEndian = 1;

struct TypeName {
    int type;
    const wchar_t *name;
};

constexpr TypeName TYPE_NAMES[] = {
    {PT_INVALID, L"INVALID"},
    {PT_PING, L"PING"},
    {PT_CONNECT, L"CONNECT"},
    {PT_REQUEST, L"REQUEST"},
    {PT_GET_REQUEST_RESULT, L"GET REQUEST RESULT"},
    {PT_GET_MAPPING, L"GET MAPPING"},
    {PT_GET_SERVER_INFO, L"GET SERVER INFO"},
    {PT_PONG, L"PONG"},
    {PT_CONNECT_OK, L"CONNECT OK"},
    {PT_RESPONSE, L"RESPONSE"},
    {PT_INVALID_DEVICE, L"INVALID DEVICE"},
    {PT_INVALID_DATA, L"INVALID DATA"},
    {PT_INVALID_VERSION, L"INVALID VERSION"},
    {PT_DEVICE_BUSY, L"DEVICE BUSY"},
    {PT_INTERNAL_ERROR, L"INTERNAL ERROR"},
    {PT_CONNECT_ERROR, L"CONNECT ERROR"},
    {PT_MAPPING, L"MAPPING"},
    {PT_SERVER_INFO, L"SERVER INFO"},
};

// The payload as JSON for the log, with passwords and personal data masked (with
// secretSettingValues every setting value: the payload answers a read of a secret setting);
// changed tells whether anything was.
std::wstring payloadText(const CmdBuf &payload, bool secretSettingValues, bool &changed)
{
    return Utils::JsonLogMask::masked(Utils::BsonUtils::bsonToString(payload), secretSettingValues, changed);
}

void logHeader(const wchar_t *direction, const Packet &header)
{
    Logger::instance()->info(FiscalPrinter::TAG, L"%ls header sign=[%08X] deviceID=[%ls] id=%04X type=[%ls] len=%d",
                             direction, NumberUtils::fromHostOrder(header.sign, LittleEndian),
                             deviceIdToString(header).c_str(),
                             static_cast<unsigned>(NumberUtils::fromHostOrder(header.id, LittleEndian)),
                             typeToString(header.type).c_str(),
                             static_cast<int>(NumberUtils::fromHostOrder(header.len, LittleEndian)));
}

}

std::wstring typeToString(int type)
{
    for (const TypeName &entry : TYPE_NAMES)
        if (entry.type == type)
            return entry.name;
    wchar_t text[32];
    Utils::wide_snprintf(text, sizeof text / sizeof text[0], L"UNKNOWN (%d)", type);
    return text;
}

std::wstring deviceIdToString(const Packet &packet)
{
    const unsigned char *begin = packet.deviceID;
    const unsigned char *end = begin + DeviceIdSize;
    if (std::all_of(begin, end, [](unsigned char b) { return b == 0; }))
        return {};
    return Utils::StringUtils::arrayToString(begin, DeviceIdSize, L"");
}

RPCProto::RPCProto() = default;
RPCProto::~RPCProto() = default;

RPCProto::Request::Request(RPCProto &proto) : m_proto(proto)
{
    if (m_proto.m_requests++ == 0)
        m_proto.m_requestCloses = m_proto.m_closes.now();
}

RPCProto::Request::~Request()
{
    --m_proto.m_requests;
}

RPCProto::SecretAnswers::SecretAnswers(RPCProto &proto, bool secret) : m_proto(secret ? &proto : nullptr)
{
    if (m_proto)
        ++m_proto->m_secretAnswers;
}

RPCProto::SecretAnswers::~SecretAnswers()
{
    if (m_proto)
        --m_proto->m_secretAnswers;
}

void RPCProto::setPort(Ports::AbstractPort *port)
{
    if (port == m_port.get())
        return;
    std::unique_ptr<Ports::AbstractPort> replaced(port);
    {
        std::lock_guard<std::mutex> guard(m_portMutex);
        m_port.swap(replaced);
    }
    // The port before goes here; a close on another thread reaches m_port only under the lock.
}

void RPCProto::open()
{
    if (m_port)
        m_port->open();
}

void RPCProto::close()
{
    std::lock_guard<std::mutex> guard(m_portMutex);
    m_closes.add();
    if (m_port)
        m_port->close();
}

bool RPCProto::isOpened() const
{
    return m_port && m_port->isOpened();
}

std::uint16_t RPCProto::nextId(int type)
{
    if ((type & 0xFF) == PT_PING) {
        m_pingCounter = m_pingCounter + 1 > 255 ? 1 : m_pingCounter + 1;
        return m_pingCounter;
    }
    m_requestCounter = m_requestCounter + 1 > 4095 ? 256 : m_requestCounter + 1;
    return m_requestCounter;
}

std::uint64_t RPCProto::requestCloses() const
{
    return m_requests > 0 ? m_requestCloses : m_closes.now();
}

bool RPCProto::reopen(std::uint64_t closes)
{
    // A port that close() closed since the request began stays closed; one that broke is
    // opened again. The count is read again after the open, as a close that came just before
    // the open began found the port closed and left it to be opened.
    const auto closedSince = [&] { return m_closes.closedSince(closes); };
    if (!m_port || closedSince())
        return false;
    m_port->close();
    if (m_closes.pauseUnlessClosedSince(closes, std::chrono::milliseconds(m_reconnectPauseMs)))
        return false;
    m_port->open();
    if (closedSince()) {
        m_port->close();
        return false;
    }
    return true;
}

std::uint16_t RPCProto::send(const PacketData &packet, int id)
{
    if (!m_port)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    const std::uint64_t closes = requestCloses();
    const std::uint16_t used = id >= 0 ? static_cast<std::uint16_t>(id) : nextId(packet.type);

    Packet header;
    header.sign = NumberUtils::fromHostOrder(PacketSign, LittleEndian);
    if (!m_deviceID.empty())
        std::memcpy(header.deviceID, m_deviceID.constData(), std::min<std::size_t>(DeviceIdSize, m_deviceID.size()));
    header.id = NumberUtils::fromHostOrder(used, LittleEndian);
    header.type = static_cast<unsigned char>(packet.type & 0xFF);
    header.len = NumberUtils::fromHostOrder(static_cast<std::uint64_t>(packet.data.size()), LittleEndian);

    logHeader(L"send", header);
    // A CONNECT carries the passwords, and a packet whose log text had to be masked carries a
    // secret or personal data: the port writes no dump of either.
    bool masked = false;
    if (!packet.data.empty())
        Logger::instance()->info(FiscalPrinter::TAG, L"send data %ls", payloadText(packet.data, false, masked).c_str());

    CmdBuf frame(&header, HeaderSize);
    frame.append(packet.data);
    const Ports::QuietScope quiet(m_port.get(), masked || (packet.type & 0xFF) == PT_CONNECT);
    if (m_port->write(frame.constData(), frame.size()) < 0) {
        ++m_losses;
        if (!reopen(closes) || m_port->write(frame.constData(), frame.size()) < 0)
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }
    return used;
}

void RPCProto::failStream(const std::wstring &description)
{
    Logger::instance()->error(FiscalPrinter::TAG, L"%ls", description.c_str());
    if (m_port)
        m_port->close();
    throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, description);
}

int RPCProto::readPort(unsigned char *buffer, std::size_t size)
{
    const int n = m_port->read(buffer, size);
    if (n < 0)
        ++m_losses;
    return n;
}

PacketData RPCProto::recv()
{
    if (!m_port)
        throw NoAnswerException();
    PacketData packet;
    unsigned char raw[HeaderSize];
    // A packet is read without the port's dump: what it carries (a setting's value, a buyer's
    // data in a document's tags) is known only once it is read, and its line below shows it
    // whole, masked. The port reads ahead, so the header's read is quiet too.
    const Ports::QuietScope quiet(m_port.get(), true);
    if (readPort(raw, HeaderSize) < HeaderSize)
        throw NoAnswerException();
    std::memcpy(&packet.header, raw, HeaderSize);
    logHeader(L"recv", packet.header);

    const std::uint32_t len = NumberUtils::fromHostOrder(packet.header.len, LittleEndian);
    packet.type = packet.header.type;
    if (len == 0)
        return packet;
    if (len > MaxPayloadSize)
        failStream(L"Длина пакета " + std::to_wstring(len) + L" больше допустимой");

    packet.data.resize(len);
    if (readPort(packet.data.data(), len) < static_cast<int>(len))
        throw NoAnswerException();
    if (!Utils::BsonUtils::isDocument(packet.data))
        failStream(L"Данные пакета не являются документом BSON");
    bool masked = false;
    Logger::instance()->info(FiscalPrinter::TAG, L"recv data %ls",
                             payloadText(packet.data, m_secretAnswers > 0, masked).c_str());
    return packet;
}

}
