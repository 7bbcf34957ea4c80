// The register's firmware and how new firmware reaches it: the boot loader
// on the boot channel (its information block, blocks written by address, a
// restart), and, for a register without one, the transfer on the system
// channel (begin, blocks by offset, end with the image's check, restart),
// blocks of the other data kinds, and the installed image read back in
// blocks. A flashed main image is installed at the next restart, and the
// firmware versions then name its version. Faults: a block refused mid-way.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class Firmware {
public:
    using FieldList = std::vector<Bytes>;

    Firmware();

    // Boot channel commands (the two command bytes, then raw data); nothing for other commands.
    std::optional<FiscalAnswer> boot(const Bytes& command);
    // System channel 2Bh 40h, 41h, 45h, 48h, 49h and 22h 34h; nothing for other commands.
    std::optional<FiscalAnswer> system(uint8_t c0, uint8_t c1, const FieldList& f);
    // The firmware versions (fiscal 32h 32h) once a flashed image is installed; nothing before.
    std::optional<FiscalAnswer> versions() const;
    // The register restarts: a main image flashed and checked is installed.
    void restarted();

    // firmware [boot on|off [LENGTH] | refuse BLOCK CODE | next-version TEXT]; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults() { refuseBlock = -1; }

    static constexpr size_t BLOCK = 256;
    static constexpr uint32_t FLASH_BASE = 0x08020000;

private:
    enum class Transfer { None, Receiving, Checked, Refused };

    FiscalAnswer block(const FieldList& f);
    FiscalAnswer dataBlock(uint8_t kind, const FieldList& f);
    FiscalAnswer end();
    FiscalAnswer readBack(const FieldList& f) const;
    std::string json() const;

    bool bootLoader = false;           // no boot loader channel at start: the system channel transfer
    uint32_t flashLength = 65536;
    Bytes flash;                       // what the boot loader wrote, from the flash base on
    Transfer transfer = Transfer::None;
    Bytes receiving;                   // the main image of the system channel transfer
    Bytes checked;                     // a checked image waiting for the restart
    Bytes installed;                   // the image the register runs (read back with 22h 34h)
    std::optional<std::string> installedVersion;
    std::string nextVersion = "VL-EMU-70";
    std::vector<Bytes> dataKinds[3];   // blocks of data kinds 1 and 2 as received
    size_t blocksReceived = 0;
    int refuseBlock = -1;              // this block of the next transfers is refused ...
    uint16_t refuseCode = 0;           // ... with this code
    int flashes = 0;
    int restarts = 0;
};
