#include "Firmware.h"

#include "JsonWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace Result;

// The header of a main firmware image: a signature, the image's whole size (both 32-bit little-endian).
constexpr uint32_t IMAGE_SIGNATURE = 0xF82C91F2;
constexpr size_t IMAGE_HEADER = 8;
constexpr uint16_t INVALID_CONTAINER = 0x6242;  // the image fails its check
constexpr size_t MAX_IMAGE = 16u << 20;         // bytes a transfer may bring

// The boot loader's information block.
constexpr uint32_t BOOT_MAGIC = 0x12345678;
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

// A number of the control port: decimal, or hexadecimal with 0x before or h after it.
bool parseNumber(const std::string& text, unsigned long max, uint32_t& value)
{
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.pop_back();
        base = 16;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (digits.empty() || *end || digits[0] == '-' || v > max) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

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
    if (!bootLoader) return FiscalAnswer::code(NOT_SUPPORTED);  // no boot loader: the host takes the system channel
    const Bytes data(c.begin() + 2, c.end());
    if (c[0] == 0xE4 && c[1] == 0x31) return FiscalAnswer{OK, {}, false};
    if (c[0] == 0xE4 && c[1] == 0x33) {
        Bytes info(BOOT_BLOCK, 0);
        putLe32(info, 0, BOOT_MAGIC);
        putLe32(info, 12, projectId);
        putLe32(info, 20, modelNumber);
        putLe32(info, 100, bootProtocol);
        putLe32(info, 104, flashBase);
        putLe32(info, 108, flashLength);
        return FiscalAnswer{OK, info, false};
    }
    if (c[0] == 0xE7 && c[1] == 0x33) {  // a block: address (4 bytes LE), up to 256 bytes
        if (data.size() < 5 || data.size() > 4 + BLOCK) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
        const uint32_t address = le32(data, 0);
        if (address < flashBase || address - flashBase >= flashLength) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
        const size_t at = address - flashBase;
        const bool first = lastPath != Path::Boot || lastEnded;
        if (refuseBlock >= 0 && static_cast<size_t>(refuseBlock) == (first ? 0 : lastBlocks)) return FiscalAnswer::code(refuseCode);
        if (first) flash.clear();
        const Bytes bytes(data.begin() + 4, data.end());
        if (flash.size() < at + bytes.size()) flash.resize(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), flash.begin() + static_cast<long>(at));
        received(Path::Boot, 0, bytes, first);
        return FiscalAnswer{OK, {}, false};
    }
    if (c[0] == 0xEE && c[1] == 0x31) {  // restart into what was written
        if (lastPath == Path::Boot && !lastEnded && !flash.empty()) {
            install(flash);
            lastEnded = true;
        }
        flash.clear();
        FiscalAnswer a{OK, {}, false};
        a.restart = true;
        return a;
    }
    return std::nullopt;  // the table answers the boot loader's other commands
}

void Firmware::received(Path path, int kind, const Bytes& data, bool first)
{
    if (first || lastPath != path || lastKind != kind) {
        lastPath = path;
        lastKind = kind;
        lastBlocks = 0;
        lastBytes.clear();
        lastEnded = false;
    }
    ++lastBlocks;
    lastBytes.insert(lastBytes.end(), data.begin(), data.end());
}

void Firmware::install(const Bytes& image)
{
    installed = image;
    if (!nextVersion.empty()) installedVersion = nextVersion;
}

FiscalAnswer Firmware::block(const FieldList& f)
{
    long offset = 0;
    if (f.size() != 2 || !Fields::number(f[0], offset, 0, 0x7FFFFFFF) || f[1].empty() || f[1].size() > BLOCK)
        return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    if (transfer != Transfer::Receiving) return FiscalAnswer::code(INVALID_MODE);  // not begun, or refused
    if (static_cast<size_t>(offset) != receiving.size()) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    const bool first = receiving.empty();
    if (refuseBlock >= 0 && static_cast<size_t>(refuseBlock) == (first ? 0 : lastBlocks)) {
        transfer = Transfer::Refused;
        return FiscalAnswer::code(refuseCode);
    }
    if (receiving.size() + f[1].size() > MAX_IMAGE) {
        transfer = Transfer::Refused;
        return FiscalAnswer::code(NO_MEMORY);
    }
    receiving.insert(receiving.end(), f[1].begin(), f[1].end());
    received(Path::System, 0, f[1], first);
    return none();
}

FiscalAnswer Firmware::dataBlock(uint8_t kind, const FieldList& f)
{
    long offset = 0, total = 0;
    const size_t expected = kind == 2 ? 3 : 2;
    if (f.size() != expected || !Fields::number(f[0], offset, 0, 0x7FFFFFFF) || f[1].empty() || f[1].size() > BLOCK ||
        (kind == 2 && !Fields::number(f[2], total, 1, 0x7FFFFFFF)))
        return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    Bytes& bytes = dataKind[kind];
    if (offset == 0) bytes.clear();
    if (static_cast<size_t>(offset) != bytes.size()) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    if (bytes.size() + f[1].size() > MAX_IMAGE) return FiscalAnswer::code(NO_MEMORY);
    bytes.insert(bytes.end(), f[1].begin(), f[1].end());
    received(Path::System, kind, f[1], offset == 0);
    if (kind == 2 && bytes.size() >= static_cast<size_t>(total)) lastEnded = true;  // all the scripts are there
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
    lastEnded = true;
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
    return FiscalAnswer::fields({std::to_string(modelNumber), std::to_string(projectId), "1", "0", *installedVersion, "0"});
}

void Firmware::restarted()
{
    ++restarts;
    if (transfer == Transfer::Checked) {
        install(checked);
        checked.clear();
    }
    transfer = Transfer::None;
    receiving.clear();
}

std::string Firmware::json() const
{
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", lastBlocks ? crc32(lastBytes) : 0u);
    JsonWriter json;
    json.beginObject().key("path").value(lastPath == Path::Boot ? "boot" : "system");
    json.key("blocks").value(static_cast<int64_t>(lastBlocks)).key("bytes").value(static_cast<int64_t>(lastBytes.size()));
    json.key("crc32").value(std::string(crc)).key("ended").value(lastEnded).key("restarts").value(restarts);
    json.key("kind").value(lastKind).endObject();
    return json.text();
}

std::optional<std::string> Firmware::bootControl(const std::vector<std::string>& w)
{
    const std::string usage = "ERR usage: boot on|off | boot project N | boot model N | boot version N | boot area BASE LENGTH";
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        bootLoader = w[1] == "on";
        return std::string("OK");
    }
    uint32_t a = 0, b = 0;
    if (w.size() == 3 && parseNumber(w[2], 0xFFFFFFFFul, a)) {
        if (w[1] == "project") projectId = a;
        else if (w[1] == "model") modelNumber = a;
        else if (w[1] == "version") bootProtocol = a;
        else return usage;
        return std::string("OK");
    }
    if (w.size() == 4 && w[1] == "area" && parseNumber(w[2], 0xFFFFFFFFul, a) && parseNumber(w[3], 16ul << 20, b) && b > 0 &&
        0xFFFFFFFFul - a >= b) {
        flashBase = a;
        flashLength = b;
        return std::string("OK");
    }
    return usage;
}

std::optional<std::string> Firmware::control(const std::vector<std::string>& w)
{
    if (w[0] == "boot") return bootControl(w);
    if (w[0] != "firmware") return std::nullopt;
    if (w.size() == 1) return "OK " + json();
    char* end = nullptr;
    if (w[1] == "reset" && w.size() == 2) {
        lastPath = Path::None;
        lastKind = 0;
        lastBlocks = 0;
        lastBytes.clear();
        lastEnded = false;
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
    return std::string("ERR usage: firmware [reset | refuse BLOCK CODE | next-version TEXT | silent SECONDS]");
}
