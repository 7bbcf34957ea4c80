#pragma once
// Plain TCP sockets on 127.0.0.1 with ports chosen by the system.

#include <cstdint>
#include <utility>

namespace oxtest {

// A listening socket; its port in `port`.
int loopbackListener(std::uint16_t& port);
// Two connected sockets (client, server) with TCP_NODELAY.
std::pair<int, int> loopbackPair();

} // namespace oxtest
