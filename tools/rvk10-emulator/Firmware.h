// The register's firmware and how new firmware reaches it: the boot loader
// on the boot channel (its information block, blocks written by address, a
// restart), and the transfer on the system channel (begin, blocks by offset,
// end with the image's check, restart), blocks of the other data kinds, and
// the installed image read back in blocks. A flashed main image is installed
// at the next restart. Faults: a block refused mid-way, no boot loader.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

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
    // The firmware versions (fiscal 32h 32h) once an image with a new version is installed; nothing before.
    std::optional<FiscalAnswer> versions() const;
    // The register restarts: a main image flashed and checked is installed.
    void restarted();

    // firmware [reset | refuse BLOCK CODE | next-version TEXT], boot on|off | project N | model N |
    // version N | area BASE LENGTH; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults() { refuseBlock = -1; }

    static constexpr size_t BLOCK = 256;

private:
    enum class Transfer { None, Receiving, Checked, Refused };
    enum class Path { None, Boot, System };

    FiscalAnswer block(const FieldList& f);
    FiscalAnswer dataBlock(uint8_t kind, const FieldList& f);
    FiscalAnswer end();
    FiscalAnswer readBack(const FieldList& f) const;
    // A block of a transfer arrived: a new transfer starts when the path or the kind changes.
    void received(Path path, int kind, const Bytes& data, bool first);
    void install(const Bytes& image);
    std::optional<std::string> bootControl(const std::vector<std::string>& words);
    std::string json() const;

    // The boot loader and its information block.
    bool bootLoader = true;
    uint32_t projectId = 7;
    uint32_t modelNumber = 69;
    uint32_t bootProtocol = 1;
    uint32_t flashBase = 0x08010000;
    uint32_t flashLength = 65536;
    Bytes flash;                       // what the boot loader wrote, from the flash base on

    Transfer transfer = Transfer::None;
    Bytes receiving;                   // the main image of the system channel transfer
    Bytes checked;                     // a checked image waiting for the restart
    Bytes installed;                   // the image the register runs (read back with 22h 34h)
    std::optional<std::string> installedVersion;
    std::string nextVersion;           // the version a flashed image brings (empty: the versions stay)
    Bytes dataKind[3];                 // data kinds 1 and 2 as received

    // The last transfer, as the control port tells it.
    Path lastPath = Path::None;
    int lastKind = 0;
    size_t lastBlocks = 0;
    Bytes lastBytes;
    bool lastEnded = false;
    int restarts = 0;

    int refuseBlock = -1;              // this block of each transfer is refused ...
    uint16_t refuseCode = 0;           // ... with this code
};
