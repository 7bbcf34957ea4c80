#include "Firmware.h"

#include "JsonWriter.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace Result;

// The header of a main firmware image: a signature, the image's whole size (both 32-bit little-endian).
constexpr uint32_t IMAGE_SIGNATURE = 0xF82C91F2;
constexpr size_t IMAGE_HEADER = 8;
constexpr uint16_t INVALID_CONTAINER = 0x6242;  // the image fails its check

// The boot loader's information block.
constexpr uint32_t BOOT_MAGIC = 0x12345678;
constexpr uint32_t PROJECT_ID = 7410;
constexpr uint32_t MODEL_NUMBER = 69;
constexpr uint32_t BOOT_PROTOCOL = 1;
constexpr size_t BOOT_BLOCK = 112;

uint32_t le32(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

void putLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

FiscalAnswer none() { return FiscalAnswer::fields(std::vector<std::string>{}); }

// The image the register runs at start: the header and a few bytes of code.
Bytes factoryImage()
{
    Bytes image(IMAGE_HEADER + 600);
    putLe32(image, 0, IMAGE_SIGNATURE);
    putLe32(image, 4, static_cast<uint32_t>(image.size()));
    for (size_t i = IMAGE_HEADER; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

} // namespace

Firmware::Firmware() : installed(factoryImage()) {}

std::optional<FiscalAnswer> Firmware::boot(const Bytes& c)
{
    if (c.size() < 2) return std::nullopt;
    if (!bootLoader) return std::nullopt;  // no boot loader channel: the table answers (not supported)
    const Bytes data(c.begin() + 2, c.end());
    if (c[0] == 0xE4 && c[1] == 0x31) return FiscalAnswer{OK, {}, false};
    if (c[0] == 0xE4 && c[1] == 0x33) {
        Bytes info(BOOT_BLOCK, 0);
        putLe32(info, 0, BOOT_MAGIC);
        putLe32(info, 12, PROJECT_ID);
        putLe32(info, 20, MODEL_NUMBER);
        putLe32(info, 100, BOOT_PROTOCOL);
        putLe32(info, 104, FLASH_BASE);
        putLe32(info, 108, flashLength);
        return FiscalAnswer{OK, info, false};
    }
    if (c[0] == 0xE7 && c[1] == 0x33) {  // a block: address (4 bytes LE), up to 256 bytes
        if (data.size() < 5 || data.size() > 4 + BLOCK) return FiscalAnswer::code(INVALID_COMMAND_LENGTH);
        const uint32_t address = le32(data, 0);
        if (address < FLASH_BASE || address - FLASH_BASE >= flashLength) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
        if (refuseBlock >= 0 && static_cast<size_t>(refuseBlock) == (address - FLASH_BASE) / BLOCK)
            return FiscalAnswer::code(refuseCode);
        const size_t at = address - FLASH_BASE;
        if (flash.size() < at + data.size() - 4) flash.resize(at + data.size() - 4);
        std::copy(data.begin() + 4, data.end(), flash.begin() + static_cast<long>(at));
        ++blocksReceived;
        return FiscalAnswer{OK, {}, false};
    }
    if (c[0] == 0xEE && c[1] == 0x31) {  // restart into what was written
        if (!flash.empty()) {
            installed = flash;
            installedVersion = nextVersion;
            ++flashes;
        }
        flash.clear();
        FiscalAnswer a{OK, {}, false};
        a.restart = true;
        return a;
    }
    return FiscalAnswer::code(NOT_SUPPORTED);
}

FiscalAnswer Firmware::block(const FieldList& f)
{
    long offset = 0;
    if (f.size() != 2 || !Fields::number(f[0], offset, 0, 0x7FFFFFFF) || f[1].empty() || f[1].size() > BLOCK)
        return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    if (transfer != Transfer::Receiving) return FiscalAnswer::code(INVALID_MODE);  // not begun, or refused
    if (static_cast<size_t>(offset) != receiving.size()) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    if (refuseBlock >= 0 && static_cast<size_t>(refuseBlock) == receiving.size() / BLOCK) {
        transfer = Transfer::Refused;
        return FiscalAnswer::code(refuseCode);
    }
    receiving.insert(receiving.end(), f[1].begin(), f[1].end());
    ++blocksReceived;
    return none();
}

FiscalAnswer Firmware::dataBlock(uint8_t kind, const FieldList& f)
{
    long offset = 0, total = 0;
    const size_t expected = kind == 2 ? 3 : 2;
    if (f.size() != expected || !Fields::number(f[0], offset, 0, 0x7FFFFFFF) || f[1].empty() || f[1].size() > BLOCK ||
        (kind == 2 && !Fields::number(f[2], total, 1, 0x7FFFFFFF)))
        return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    auto& blocks = dataKinds[kind];
    if (offset == 0) blocks.clear();
    if (static_cast<size_t>(offset) != blocks.size() * BLOCK) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    blocks.push_back(f[1]);
    ++blocksReceived;
    return none();
}

FiscalAnswer Firmware::end()
{
    if (transfer != Transfer::Receiving) return FiscalAnswer::code(INVALID_MODE);
    // the check: an image with the header must hold as many bytes as its header says
    const bool headed = receiving.size() >= IMAGE_HEADER && le32(receiving, 0) == IMAGE_SIGNATURE;
    if (receiving.empty() || (headed && le32(receiving, 4) != receiving.size())) {
        transfer = Transfer::None;
        receiving.clear();
        return FiscalAnswer::code(INVALID_CONTAINER);
    }
    checked = receiving;
    receiving.clear();
    transfer = Transfer::Checked;
    return none();
}

FiscalAnswer Firmware::readBack(const FieldList& f) const
{
    long offset = 0, length = 0;
    if (f.size() != 2 || !Fields::number(f[0], offset, 0, 0x7FFFFFFF) || !Fields::number(f[1], length, 0, BLOCK))
        return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    const size_t from = std::min(installed.size(), static_cast<size_t>(offset));
    const size_t to = std::min(installed.size(), from + static_cast<size_t>(length));
    return FiscalAnswer::fields(std::vector<Bytes>{Bytes(installed.begin() + static_cast<long>(from), installed.begin() + static_cast<long>(to))});
}

std::optional<FiscalAnswer> Firmware::system(uint8_t c0, uint8_t c1, const FieldList& f)
{
    if (c0 == 0x22 && c1 == 0x34) return readBack(f);
    if (c0 != 0x2B) return std::nullopt;
    switch (c1) {
    case 0x40:
        if (!f.empty()) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
        transfer = Transfer::Receiving;
        receiving.clear();
        checked.clear();
        return none();
    case 0x41: return block(f);
    case 0x45: return f.empty() ? end() : FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    case 0x48: return dataBlock(2, f);
    case 0x49: return dataBlock(1, f);
    default: return std::nullopt;
    }
}

std::optional<FiscalAnswer> Firmware::versions() const
{
    if (!installedVersion) return std::nullopt;
    return FiscalAnswer::fields({std::to_string(MODEL_NUMBER), std::to_string(PROJECT_ID), "1", "0", *installedVersion, "0"});
}

void Firmware::restarted()
{
    ++restarts;
    if (transfer == Transfer::Checked) {
        installed = checked;
        installedVersion = nextVersion;
        ++flashes;
        checked.clear();
    }
    transfer = Transfer::None;
    receiving.clear();
}

std::string Firmware::json() const
{
    JsonWriter json;
    json.beginObject().key("boot").value(bootLoader).key("flashLength").value(static_cast<int64_t>(flashLength));
    json.key("transfer").value(transfer == Transfer::Receiving ? "receiving" : transfer == Transfer::Checked ? "checked"
                               : transfer == Transfer::Refused ? "refused" : "none");
    json.key("received").value(static_cast<int64_t>(transfer == Transfer::Checked ? checked.size() : receiving.size()));
    json.key("written").value(static_cast<int64_t>(flash.size()));
    json.key("blocks").value(static_cast<int64_t>(blocksReceived));
    json.key("installedSize").value(static_cast<int64_t>(installed.size()));
    json.key("version");
    if (installedVersion) json.value(*installedVersion);
    else json.null();
    json.key("flashes").value(flashes).key("restarts").value(restarts);
    for (int kind = 1; kind <= 2; ++kind) {
        size_t bytes = 0;
        for (const auto& b : dataKinds[kind]) bytes += b.size();
        json.key(kind == 1 ? "data1" : "scripts").value(static_cast<int64_t>(bytes));
    }
    json.endObject();
    return json.text();
}

std::optional<std::string> Firmware::control(const std::vector<std::string>& w)
{
    if (w[0] != "firmware") return std::nullopt;
    if (w.size() == 1) return "OK " + json();
    char* end = nullptr;
    if (w[1] == "boot" && (w.size() == 3 || w.size() == 4) && (w[2] == "on" || w[2] == "off")) {
        long length = static_cast<long>(flashLength);
        if (w.size() == 4) {
            length = std::strtol(w[3].c_str(), &end, 10);
            if (w[3].empty() || *end || length < 1 || length > (16L << 20)) return std::string("ERR usage: firmware boot on|off [LENGTH]");
        }
        bootLoader = w[2] == "on";
        flashLength = static_cast<uint32_t>(length);
        return std::string("OK");
    }
    if (w[1] == "refuse" && w.size() == 4) {
        const long n = std::strtol(w[2].c_str(), &end, 10);
        uint16_t code = 0;
        if (!w[2].empty() && !*end && n >= 0 && n < 1000000 && Result::parse(w[3], code) && code != 0) {
            refuseBlock = static_cast<int>(n);
            refuseCode = code;
            return std::string("OK");
        }
    }
    if (w[1] == "next-version" && w.size() == 3 && !w[2].empty() && w[2].size() <= 64 && w[2].find(';') == std::string::npos) {
        nextVersion = w[2];
        return std::string("OK");
    }
    return std::string("ERR usage: firmware [boot on|off [LENGTH] | refuse BLOCK CODE | next-version TEXT]");
}
