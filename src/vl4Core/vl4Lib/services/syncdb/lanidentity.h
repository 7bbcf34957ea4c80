#pragma once

#include <QString>

// How the devices of the venue name each other on the local network.
//
// The sender id is "<short name>-<LAN id>". The LAN id is a name-based UUID
// (version 5) of the device uuid under a namespace of our own: stable across
// restarts, the same on both transports, and it cannot be turned back into
// the device uuid, which is the terminal's cloud credential and therefore
// never goes onto the local network.
//
// Ids that other devices send are checked with isValidSenderId before they
// are used, logged or stored: a short name of lower-case letters, "-", and
// then letters, digits, ".", "_" or "-", MaxSenderIdLength characters at most.
namespace LanIdentity {

constexpr int MaxSenderIdLength = 80;

// The LAN id of a device uuid (lower-case, without braces); empty for an empty uuid.
QString lanId(const QString& deviceUuid);
// "<short name>-<LAN id>".
QString senderId(const QString& shortName, const QString& deviceUuid);
bool isValidSenderId(const QString& id);

} // namespace LanIdentity
