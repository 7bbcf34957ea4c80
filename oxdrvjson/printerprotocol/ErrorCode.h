#pragma once
// The code space of results: 0 success, 1 to 255 the register's error byte,
// negative values the driver's own codes.

namespace oxdrv {

using ErrorCode = int;

namespace errc {
constexpr ErrorCode NoError = 0;
constexpr ErrorCode IoError = -1;
constexpr ErrorCode TransportUnavailable = -2;
constexpr ErrorCode PortBusy = -3;
constexpr ErrorCode InvalidAnswerLength = -7;
constexpr ErrorCode Unknown = -8;
constexpr ErrorCode OutOfRange = -9;
constexpr ErrorCode ProtocolError = -11;
constexpr ErrorCode NotSupported = -12;
constexpr ErrorCode ServerConnectionFailed = -16;
constexpr ErrorCode PortNotOpened = -17;
constexpr ErrorCode OperationTimeout = -50;
constexpr ErrorCode CrptGeneral = -100;
// The marking service's reasons why an item may not be sold: -100 - reason.
constexpr ErrorCode CrptNotRegistered = -101;
constexpr ErrorCode CrptPriceMismatch = -107;

// Register error bytes the driver reacts to.
constexpr ErrorCode DeviceBadFsState = 2;
constexpr ErrorCode DeviceSessionOver24h = 22;
constexpr ErrorCode DeviceBadParameters = 51;
constexpr ErrorCode DeviceNotSupported = 55;
constexpr ErrorCode DeviceBusyPrinting = 80;
} // namespace errc

enum class LogicError : int { UnknownTag = 11 };

} // namespace oxdrv
