#pragma once
// The handlers of the JSON tasks, each run on the classic interface that the
// entry made and connected for the task, and what they share: the error
// answer, the document items printer and the marking-code check.

#include "json/jutils.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace kkt_driver {

class classic_interface;

// The fiscal document format version that "configure" kept for the calling
// thread (or, when it has configured nothing, the last one kept; 12 at load).
int ffdVersion();

// The task's "password" (an integer); negative when it has none.
std::int64_t taskPassword(const json& task);

// Sets the task's password on the interface; the error answer "no password
// found" when the task has none (nothing is sent then).
std::optional<json> usePassword(classic_interface& ci, const json& task);

// {"code", "message", "status"}: "failed" unless the code is 0; logged at error level.
json errorResponse(int code, const std::string& message);

json configure(classic_interface& ci, const json& task);
json openShift(classic_interface& ci, const json& task);
json closeShift(classic_interface& ci, const json& task);
json cashIncome(classic_interface& ci, const json& task);
json cashOutcome(classic_interface& ci, const json& task);
json continuePrint(classic_interface& ci, const json& task);
json nonFiscal(classic_interface& ci, const json& task);
json loadImage(classic_interface& ci, const json& task);
json reportX(classic_interface& ci, const json& task);
json check(classic_interface& ci, const json& task);
json checkCorrection(classic_interface& ci, const json& task);
json validateMarks(classic_interface& ci, const json& task);
json beginValidateMark(classic_interface& ci, const json& task);
json acceptMarkingCode(classic_interface& ci, const json& task);
json declineMarkingCode(classic_interface& ci, const json& task);
json getFnStatus(classic_interface& ci, const json& task);
json getEcrStatus(classic_interface& ci, const json& task);
json getDeviceInfo(classic_interface& ci, const json& task);
json ofdExchangeStatus(classic_interface& ci, const json& task);
json getRegistrationInfo(classic_interface& ci, const json& task);
json getFnInfo(classic_interface& ci, const json& task);

// The document items of a task; 0, 32769 for a bad item, 32773 for an unknown
// barcode type, or the code of the first classic call that failed.
int print_items(classic_interface& ci, const json& items, bool delayed);
int print_items(classic_interface& ci, const json& items, bool delayed, int checkType, bool validate, json& answers);

// Checks one marking code (and accepts it when asked); the validation answer.
json validateMark(classic_interface& ci, const json& params, bool accept);

// Codes of the answers.
constexpr int kNoKey = 32769;
constexpr int kUnknownType = 80;
constexpr int kNoDevice = 32770;
constexpr int kCannotConnect = 32771;
constexpr int kUnknownBarcode = 32773;
constexpr int kSystemError = 32775;
// The register's answer cannot be passed on (a number of the wrong form): the
// driver's own protocol error, a failure of the link's class.
constexpr int kBadAnswer = -11;

} // namespace kkt_driver
