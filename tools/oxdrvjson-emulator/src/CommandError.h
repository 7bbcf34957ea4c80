#pragma once

#include <cstdint>

namespace emu {

// Register error bytes the emulator answers with.
namespace err {
constexpr uint8_t FsState = 0x02;          // incorrect fiscal-storage state
constexpr uint8_t NoData = 0x08;           // no requested data
constexpr uint8_t ShiftOver24h = 0x16;     // shift longer than 24 hours
constexpr uint8_t OfdMessage = 0x20;       // message from the operator cannot be accepted
constexpr uint8_t BadParams = 0x33;        // incorrect parameters in the command
constexpr uint8_t NotSupported = 0x37;     // command not supported
constexpr uint8_t ShiftOpen = 0x3C;        // shift open, operation impossible
constexpr uint8_t ShiftClosed = 0x3D;      // shift not open, operation impossible
constexpr uint8_t PaymentsShort = 0x45;    // payments less than the receipt total
constexpr uint8_t NoCash = 0x46;           // not enough cash in the drawer
constexpr uint8_t WrongReceiptType = 0x49; // operation impossible in an open receipt of this type
constexpr uint8_t ReceiptOpen = 0x4A;      // receipt open, operation impossible
constexpr uint8_t CashlessOver = 0x4D;     // cashless payment larger than the receipt total
constexpr uint8_t BadPassword = 0x4F;      // wrong password
constexpr uint8_t Busy = 0x50;             // still printing the previous command
constexpr uint8_t ReceiptClosed = 0x55;    // receipt closed, operation impossible
constexpr uint8_t WaitContinue = 0x58;     // waiting for the continue-printing command
constexpr uint8_t TableUndefined = 0x5D;   // table not defined
constexpr uint8_t NoPaper = 0x6B;          // no receipt paper
constexpr uint8_t FieldReadOnly = 0x7A;    // field not editable
constexpr uint8_t ZeroTotal = 0x8E;        // zero receipt total
} // namespace err

// Thrown by a command handler: the register refuses the command with this error byte.
struct CommandError {
    uint8_t code;
};

} // namespace emu
