#include "Tunnel.h"

#include "JsonWriter.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t RX_REQUEST_VERSION = 0x01;
constexpr uint8_t RX_RESPONSE_VERSION = 0x02;
constexpr uint8_t RX_RESET = 0x03;
constexpr uint8_t RX_CONNECT_STATE = 0x10;
constexpr uint8_t RX_DATA = 0x20;
constexpr uint8_t TX_RESPONSE_VERSION = 0x40;
constexpr uint8_t TX_REQUEST_VERSION = 0x42;
constexpr uint8_t TX_PACKET_SIZE = 0x50;
constexpr uint8_t TX_PORT = 0x60;
constexpr uint8_t TX_CONNECT = 0x70;
constexpr uint8_t TX_CLOSE = 0x80;
constexpr uint8_t TX_DATA = 0x90;
constexpr uint8_t TX_LOG = 0xA0;
constexpr size_t MAX_VALUE = 255;
constexpr size_t MAX_KEPT = 1 << 20;  // received bytes kept per socket

bool socketNumber(const std::string& text, int& n)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    n = static_cast<int>(v);
    return !text.empty() && !*end && v >= 0 && v < Tunnel::SOCKETS;
}

} // namespace

Bytes Tunnel::message(uint8_t tag, const Bytes& value)
{
    Bytes out{tag, static_cast<uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

std::vector<Bytes> Tunnel::received(const Bytes& chunk)
{
    std::vector<Bytes> out;
    pending.insert(pending.end(), chunk.begin(), chunk.end());
    size_t at = 0;
    while (pending.size() - at >= 2 && pending.size() - at >= 2u + pending[at + 1]) {
        const uint8_t tag = pending[at];
        const Bytes value(pending.begin() + static_cast<long>(at + 2), pending.begin() + static_cast<long>(at + 2 + pending[at + 1]));
        at += 2 + value.size();
        handle(tag, value, out);
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
    return out;
}

void Tunnel::handle(uint8_t tag, const Bytes& value, std::vector<Bytes>& out)
{
    const int n = tag & 0x0F;
    if (tag == RX_REQUEST_VERSION) {
        ++versionRequests;
        out.push_back(message(TX_RESPONSE_VERSION, {version}));
    } else if (tag == RX_RESPONSE_VERSION) {
        hostVersion = value.empty() ? 0 : value[0];
    } else if (tag == RX_RESET) {
        ++resets;
        for (Socket& s : sockets) s = Socket{};
    } else if ((tag & 0xF0) == RX_CONNECT_STATE && n < SOCKETS) {
        sockets[n].connected = !value.empty() && value[0] == 0x01;
        if (sockets[n].connected) ++sockets[n].connects;
    } else if ((tag & 0xF0) == RX_DATA && n < SOCKETS) {
        Bytes& kept = sockets[n].received;
        kept.insert(kept.end(), value.begin(), value.end());
        if (kept.size() > MAX_KEPT) kept.erase(kept.begin(), kept.begin() + static_cast<long>(kept.size() - MAX_KEPT));
    } else {
        ++unknown;
    }
}

std::string Tunnel::json() const
{
    JsonWriter j;
    j.beginObject().key("resets").value(resets).key("versionRequests").value(versionRequests);
    j.key("hostVersion").value(hostVersion).key("unknown").value(unknown).key("sockets").beginArray();
    for (const Socket& s : sockets)
        j.beginObject().key("connected").value(s.connected).key("connects").value(s.connects).key("received").value(toHex(s.received)).endObject();
    return j.endArray().endObject().text();
}

std::optional<std::string> Tunnel::control(const std::vector<std::string>& w, std::vector<Bytes>& out)
{
    if (w[0] != "tunnel") return std::nullopt;
    if (w.size() == 1) return "OK " + json();
    const std::string usage =
        "ERR usage: tunnel [connect N HOST PORT | send N HEX | close N | window N SIZE | ask-version | version V | log KIND HEX]";
    const std::string& what = w[1];
    int n = 0;
    char* end = nullptr;
    if (what == "connect" && w.size() == 5 && socketNumber(w[2], n) && !w[3].empty() && w[3].size() <= MAX_VALUE) {
        const long port = std::strtol(w[4].c_str(), &end, 10);
        if (w[4].empty() || *end || port < 1 || port > 65535) return usage;
        out.push_back(message(static_cast<uint8_t>(TX_PORT + n), {static_cast<uint8_t>(port & 0xFF), static_cast<uint8_t>(port >> 8)}));
        out.push_back(message(static_cast<uint8_t>(TX_PACKET_SIZE + n), {0xFF}));
        out.push_back(message(static_cast<uint8_t>(TX_CONNECT + n), Bytes(w[3].begin(), w[3].end())));
        return std::string("OK");
    }
    if (what == "send" && w.size() >= 4 && socketNumber(w[2], n)) {
        std::string hex;
        for (size_t i = 3; i < w.size(); ++i) hex += w[i];
        Bytes data;
        if (!fromHex(hex, data) || data.empty()) return usage;
        for (size_t at = 0; at < data.size(); at += MAX_VALUE)
            out.push_back(message(static_cast<uint8_t>(TX_DATA + n),
                                  Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(std::min(data.size(), at + MAX_VALUE)))));
        return std::string("OK");
    }
    if (what == "close" && w.size() == 3 && socketNumber(w[2], n)) {
        out.push_back(message(static_cast<uint8_t>(TX_CLOSE + n), {0x00}));
        return std::string("OK");
    }
    if (what == "window" && w.size() == 4 && socketNumber(w[2], n)) {
        const long size = std::strtol(w[3].c_str(), &end, 10);
        if (w[3].empty() || *end || size < 0 || size > 255) return usage;
        out.push_back(message(static_cast<uint8_t>(TX_PACKET_SIZE + n), {static_cast<uint8_t>(size)}));
        return std::string("OK");
    }
    if (what == "ask-version" && w.size() == 2) {
        out.push_back(message(TX_REQUEST_VERSION, {}));
        return std::string("OK");
    }
    if (what == "version" && w.size() == 3) {
        const long v = std::strtol(w[2].c_str(), &end, 10);
        if (w[2].empty() || *end || v < 0 || v > 255) return usage;
        version = static_cast<uint8_t>(v);
        return std::string("OK");
    }
    if (what == "log" && w.size() >= 4) {
        const long kind = std::strtol(w[2].c_str(), &end, 10);
        std::string hex;
        for (size_t i = 3; i < w.size(); ++i) hex += w[i];
        Bytes data;
        if (w[2].empty() || *end || kind < 0 || kind > 255 || !fromHex(hex, data) || data.size() >= MAX_VALUE) return usage;
        data.insert(data.begin(), static_cast<uint8_t>(kind));
        out.push_back(message(TX_LOG, data));
        return std::string("OK");
    }
    return usage;
}
