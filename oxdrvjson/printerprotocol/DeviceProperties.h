#pragma once
// What a connected register says about itself: model, parameter bits, line
// widths, table numbers, fonts and its UIN. Filled on first use, one query at
// a time; a query the register does not know (0x37) takes a built-in answer.

#include "printerprotocol/ModelParameters.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace oxdrv {

class HaldenFiscalPrinter;

struct FontInfo {
    std::uint16_t printWidth = 0;
    std::uint8_t charWidth = 0;
    std::uint8_t charHeight = 0;
};

class DeviceProperties : public ModelParameters {
public:
    enum LoadedPart : std::uint32_t { ModelParams = 1, DeviceModel = 2, FirmwareDate = 4, Fonts = 8, All = 15 };
    static constexpr std::uint64_t kFlagLongLines = std::uint64_t{1} << 23;
    static constexpr std::uint64_t kFlagErrorTexts = std::uint64_t{1} << 36;
    static constexpr std::uint64_t kFlagEoD = std::uint64_t{1} << 44;

    DeviceProperties() = default;
    DeviceProperties(const DeviceProperties& other);
    DeviceProperties& operator=(const DeviceProperties&) = delete;

    // Fills every part not loaded yet; throws BadCommandResultException when
    // a query fails for another reason than "not supported".
    void loadProperties(HaldenFiscalPrinter& context);
    bool cached();
    // The kind of a model number: 0, 1 or 2.
    static int modelType(int model);
    // Flag bit 23 set, or a model of kind 1: the older ways of working.
    bool usesLongLinesOrKind1() const;

    std::uint32_t loaded = 0;
    std::recursive_mutex mutex;
    std::vector<FontInfo> fonts;
    std::uint8_t deviceType = 0;
    std::time_t firmwareDate = 0;
    std::uint8_t deviceSubtype = 0;
    std::uint8_t protocolVersion = 0;
    std::uint8_t protocolSubversion = 0;
    std::uint8_t model = 0;
    std::uint8_t language = 0;
    std::string name;
    std::string UIN;
    bool isUM = false;
};

} // namespace oxdrv
