// Result codes of the register's answers (16-bit, sent low byte first).
#pragma once

#include <cstdint>
#include <string>

namespace Result {

constexpr uint16_t OK = 0x3030;
constexpr uint16_t NO_PAPER = 0x3231;
constexpr uint16_t COVER_OPENED = 0x3232;
constexpr uint16_t INVALID_SCRIPT_NUMBER = 0x3380;
constexpr uint16_t FN_UNKNOWN_COMMAND = 0x3431;
constexpr uint16_t FN_INVALID_STATE = 0x3432;
constexpr uint16_t FN_NO_MORE_DATA = 0x3438;
constexpr uint16_t INVALID_POSITIONS_COUNT = 0x343E;
constexpr uint16_t POSITION_NOT_BEGUN = 0x3634;
constexpr uint16_t CHECK_STATE = 0x3635;          // no marking code check, or not its state for this command
constexpr uint16_t MARK_NOT_CHECKED = 0x346E;
constexpr uint16_t WRONG_COMMAND_ORDER = 0x3463;  // the storage's commands in the wrong order
constexpr uint16_t INVALID_COMMAND_LENGTH = 0x4231;
constexpr uint16_t INVALID_COMMAND_FORMAT = 0x4232;
constexpr uint16_t NOT_SUPPORTED = 0x4233;
constexpr uint16_t INVALID_RECEIPT_TYPE = 0x4451;
constexpr uint16_t INVALID_TOTAL = 0x4454;
constexpr uint16_t INVALID_SUM = 0x4455;
constexpr uint16_t INVALID_DATE_TIME = 0x4456;
constexpr uint16_t INVALID_TAG_NUMBER = 0x445A;
constexpr uint16_t TAX_SUM_TOO_MUCH = 0x4464;
constexpr uint16_t DATE_TIME_LESS_THAN_FS = 0x4465;
constexpr uint16_t OPERATION_DENIED_IN_CURRENT_FFD = 0x4467;
constexpr uint16_t RECORD_NOT_FOUND_IN_JOURNAL = 0x4641;
constexpr uint16_t INVALID_BARCODE_PARAMS = 0x5032;
constexpr uint16_t NO_MEMORY = 0x5035;
constexpr uint16_t INVALID_MODE = 0x6131;  // not allowed now: the host reads the status to learn why
constexpr uint16_t SHIFT_EXPIRED = 0x6135;
constexpr uint16_t DENIED_IN_CLOSED_SHIFT = 0x6136;
constexpr uint16_t DENIED_IN_OPENED_SHIFT = 0x6137;
constexpr uint16_t ARCHIVE_CLOSED = 0x6139;
constexpr uint16_t NEGATIVE_MATH_RESULT = 0x6232;
constexpr uint16_t NONCASH_PAYMENTS_TOO_MUCH = 0x6233;

// A code as the control port takes it: four hexadecimal digits (3432), or 0 for none.
bool parse(const std::string& text, uint16_t& code);

} // namespace Result
