// A remote driver server for the remote device tests: it listens on a loopback address, reads
// the client's packets and answers each as the test's handler says.
#pragma once

#include "standin_process.h"

#include <bson/bson.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <locale.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace ServicesTest {

using WireBytes = std::vector<std::uint8_t>;

struct RpcSeen {
    std::uint16_t id = 0;
    int type = 0;
    WireBytes deviceId;
    WireBytes payload;
    // The payload as relaxed extended JSON ("" without one).
    std::string json;
};

struct RpcReply {
    std::uint16_t id = 0;
    int type = 0;
    WireBytes payload;
    WireBytes deviceId = WireBytes(20, 0);
    // Sent as they stand instead of a packet when not empty.
    WireBytes raw;
};

inline WireBytes rpcPacketBytes(const RpcReply &reply)
{
    if (!reply.raw.empty())
        return reply.raw;
    WireBytes bytes{0x62, 0x9C, 0x5D, 0xB6};
    bytes.insert(bytes.end(), reply.deviceId.begin(), reply.deviceId.end());
    bytes.push_back(reply.id & 0xFF);
    bytes.push_back(reply.id >> 8);
    bytes.push_back(static_cast<std::uint8_t>(reply.type));
    const std::uint32_t len = static_cast<std::uint32_t>(reply.payload.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back((len >> (8 * i)) & 0xFF);
    bytes.insert(bytes.end(), reply.payload.begin(), reply.payload.end());
    return bytes;
}

// A BSON document built by `fill`.
template <class Fill>
WireBytes bsonDocument(const Fill &fill)
{
    bson_t *document = bson_new();
    fill(document);
    WireBytes bytes(bson_get_data(document), bson_get_data(document) + document->len);
    bson_destroy(document);
    return bytes;
}

// A RESPONSE document: output parameters written by `params` into "p", then "e".
template <class Params>
WireBytes rpcResponse(int code, const char *description, const Params &params)
{
    return bsonDocument([&](bson_t *document) {
        bson_t array;
        bson_append_array_begin(document, "p", 1, &array);
        params(&array);
        bson_append_array_end(document, &array);
        bson_t error;
        bson_append_document_begin(document, "e", 1, &error);
        bson_append_int32(&error, "c", 1, code);
        bson_append_utf8(&error, "d", 1, description, -1);
        bson_append_document_end(document, &error);
    });
}

inline WireBytes rpcResponse(int code, const char *description)
{
    return rpcResponse(code, description, [](bson_t *) {});
}

// One parameter entry of a RESPONSE's "p" (the array keys are the entries' indexes).
template <class Value>
void rpcParameter(bson_t *array, int index, int type, int id, const Value &value)
{
    const std::string key = std::to_string(index);
    bson_t entry;
    bson_append_document_begin(array, key.c_str(), -1, &entry);
    bson_append_int32(&entry, "t", 1, type);
    bson_append_int32(&entry, "s", 1, 0);
    bson_append_int32(&entry, "n", 1, id);
    value(&entry);
    bson_append_document_end(array, &entry);
}

class RpcStandIn {
public:
    using Handler = std::function<std::vector<RpcReply>(const RpcSeen &)>;

    // Port 0 takes a free port of the system; false from listening() when the address is taken.
    RpcStandIn(const char *address, int port, Handler handler)
        : m_handler(std::move(handler)), m_server([this](int client, int) { serve(client); }, 4, address, port)
    {
    }
    RpcStandIn(const RpcStandIn &) = delete;
    RpcStandIn &operator=(const RpcStandIn &) = delete;

    bool listening() const { return m_server.listening(); }
    int port() const { return m_server.port(); }
    std::vector<RpcSeen> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    int connections() const { return m_server.connections(); }
    // Closes the connection being served (the client sees its peer gone).
    void dropClient() { m_server.dropClient(); }

private:
    void serve(int client)
    {
        for (;;) {
            std::uint8_t header[31];
            if (!LoopbackServer::readAll(client, header, sizeof header))
                return;
            RpcSeen packet;
            packet.id = static_cast<std::uint16_t>(header[24] | (header[25] << 8));
            packet.type = header[26];
            packet.deviceId.assign(header + 4, header + 24);
            const std::uint32_t len = header[27] | (header[28] << 8) | (header[29] << 16)
                                      | (static_cast<std::uint32_t>(header[30]) << 24);
            if (len > (1u << 20))
                return;
            packet.payload.resize(len);
            if (len && !LoopbackServer::readAll(client, packet.payload.data(), len))
                return;
            bson_t document;
            if (len && bson_init_static(&document, packet.payload.data(), len)) {
                // A server's numbers do not follow the locale a test sets for the client: the
                // text is written in the C locale (libbson's doubles follow the numeric locale).
                static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
                const locale_t previous = ::uselocale(c);
                char *json = bson_as_relaxed_extended_json(&document, nullptr);
                ::uselocale(previous);
                if (json)
                    packet.json = json;
                bson_free(json);
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(packet);
            }
            for (const RpcReply &reply : m_handler(packet)) {
                const WireBytes bytes = rpcPacketBytes(reply);
                ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            }
        }
    }

    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<RpcSeen> m_seen;
    LoopbackServer m_server;
};

}
