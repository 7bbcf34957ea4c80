// The register's side of the network tunnel through the host (channel C4h):
// small tag-length-value messages. The register answers the host's version
// requests and takes its reset, connection states and received data; on the
// control port a test makes the register open a connection to a host and
// port, send data, close it, ask for the host's version or send a log record.
#pragma once

#include "Bytes.h"

#include <optional>
#include <string>
#include <vector>

class Tunnel {
public:
    static constexpr int SOCKETS = 4;

    // Channel data from the host (messages may be split over chunks): the messages the register sends back.
    std::vector<Bytes> received(const Bytes& chunk);
    // tunnel [connect N HOST PORT | send N HEX | close N | window N SIZE | ask-version | version V | log KIND HEX]:
    // the answer line; what the register sends goes to `out`. Nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words, std::vector<Bytes>& out);

private:
    struct Socket {
        bool connected = false;
        int connects = 0;      // connection states "connected" reported
        Bytes received;        // data the host passed on from the remote side
    };
    static Bytes message(uint8_t tag, const Bytes& value);
    void handle(uint8_t tag, const Bytes& value, std::vector<Bytes>& out);
    std::string json() const;

    Bytes pending;             // bytes of an incomplete message
    uint8_t version = 3;       // what the register answers a version request with
    int resets = 0;
    int versionRequests = 0;
    int hostVersion = -1;      // the host's version answer (-1: none yet)
    int unknown = 0;           // messages of tags the register does not know
    Socket sockets[SOCKETS];
};
