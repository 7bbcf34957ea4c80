#include "printerprotocol/DeviceProperties.h"

#include "log/Log.h"
#include "messages/GeneratedTables.h"
#include "printerprotocol/DefaultPasswords.h"
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "printerprotocol/Tables.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace oxdrv {
namespace {

const tables::ModelFallback& fallback()
{
    static const tables::ModelFallback f = [] {
        tables::ModelFallback v;
        tables::fillModelFallback(v);
        return v;
    }();
    return f;
}

// A result of 0 is used, 0x37 takes the fallback, anything else fails the load.
bool useAnswer(int resultCode)
{
    if (resultCode == 0)
        return true;
    if (resultCode == errc::DeviceNotSupported)
        return false;
    throw BadCommandResultException(resultCode);
}

} // namespace

DeviceProperties::DeviceProperties(const DeviceProperties& o)
    : ModelParameters(o), loaded(o.loaded), fonts(o.fonts), deviceType(o.deviceType), firmwareDate(o.firmwareDate),
      deviceSubtype(o.deviceSubtype), protocolVersion(o.protocolVersion), protocolSubversion(o.protocolSubversion),
      model(o.model), language(o.language), name(o.name), UIN(o.UIN), isUM(o.isUM)
{
}

int DeviceProperties::modelType(int model)
{
    if (model > 255)
        return 2;
    for (const auto& range : tables::modelKinds())
        if (model >= range.first && model <= range.last)
            return range.kind;
    return 2;
}

bool DeviceProperties::usesLongLinesOrKind1() const
{
    return (flags & kFlagLongLines) || modelType(model) == 1;
}

bool DeviceProperties::cached()
{
    std::lock_guard lock(mutex);
    return loaded == All;
}

void DeviceProperties::loadProperties(HaldenFiscalPrinter& context)
{
    if (cached())
        return;
    // The protocol lock before this object's own, the order of every command: a command
    // being written reads the properties under the protocol lock (PrintBasicLineWithFont),
    // so a load that took its own lock first could deadlock with a command sent on
    // another thread (the EoD service's).
    std::lock_guard protocolLock(context.executor().protocol().mutex);
    std::lock_guard lock(mutex);
    if (loaded == All)
        return;
    NativeFiscalPrinter& printer = *context.nativePrinter();
    const auto reconnect = [&] { context.nativePrinter(); };
    PasswordHolder holder(printer, context.adminPassword());
    auto log = oxtools::getLog(fmt::format("DeviceProperties_{}", static_cast<const void*>(this)));
    const tables::ModelFallback& f = fallback();

    if (!(loaded & ModelParams)) {
        reconnect();
        const auto a = printer.protocol().execute(GetDeviceModelWideCommand(1));
        ModelParameters& params = *this;
        if (useAnswer(a.resultCode)) {
            params = a;
        } else {
            params = f.params;
            defaultTaxPassword = DefaultPasswords::taxPassword();
            defaultAdminPassword = DefaultPasswords::adminPassword();
        }
        loaded |= ModelParams;
    }
    if (!(loaded & DeviceModel)) {
        reconnect();
        const auto a = printer.protocol().execute(GetDeviceModelCommand());
        if (useAnswer(a.resultCode)) {
            deviceType = a.majorType;
            deviceSubtype = a.minorType;
            protocolVersion = a.majorProtocolVersion;
            protocolSubversion = a.minorProtocolVersion;
            model = a.model;
            language = a.codePage;
            name = oxtools::Encodings::cp1251_to_utf8(a.description);
        } else {
            deviceType = f.model.majorType;
            deviceSubtype = f.model.minorType;
            protocolVersion = f.model.majorProtocolVersion;
            protocolSubversion = f.model.minorProtocolVersion;
            model = f.model.model;
            language = f.model.codePage;
            name = f.model.description;
        }
        loaded |= DeviceModel;
    }
    if (!(loaded & FirmwareDate)) {
        reconnect();
        const auto a = printer.executeCommand<ReadLongStatusCommand>();
        DeviceDate date{f.date.day, f.date.month, f.date.year};
        if (useAnswer(a.resultCode))
            date = a.ecrSoftDate;
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        t.tm_mday = date.day;
        t.tm_mon = date.month - 1;
        t.tm_year = 2000 + date.year - 1900;
        firmwareDate = std::mktime(&t);
        loaded |= FirmwareDate;
    }
    if (!(loaded & Fonts)) {
        fonts.clear();
        reconnect();
        auto a = printer.executeCommand<ReadFontParametrsCommand>(std::uint8_t{1});
        const bool known = useAnswer(a.resultCode);
        const auto& f1 = f.font1;
        fonts.push_back(known ? FontInfo{a.printWidth, a.charWidth, a.charHeight} : FontInfo{f1.printWidth, f1.charWidth, f1.charHeight});
        const int count = known ? a.fontCount : f1.fontCount;
        for (int n = 2; n <= count; ++n) {
            reconnect();
            a = printer.executeCommand<ReadFontParametrsCommand>(static_cast<std::uint8_t>(n));
            const auto& fn = f.fontN;
            fonts.push_back(useAnswer(a.resultCode) ? FontInfo{a.printWidth, a.charWidth, a.charHeight}
                                                    : FontInfo{fn.printWidth, fn.charWidth, fn.charHeight});
        }
        if (font1Width == 0)
            font1Width = fonts[0].charWidth;
        if (font2Width == 0 && fonts.size() >= 2)
            font2Width = fonts[1].charWidth;
        loaded |= Fonts;
    }

    log->set_level(spdlog::level::debug);
    log->debug("device properties cached");
    log->debug("name: {}", name);
    log->debug("flags: {}", flags);
    log->debug("font1Width: {}", font1Width);
    log->debug("font2Width: {}", font2Width);
    log->debug("firstDrawLine: {}", firstDrawLine);
    log->debug("innDigitCount: {}", innDigitCount);
    log->debug("rnmDigitCount: {}", rnmDigitCount);
    log->debug("longRnmDigitCount: {}", longRnmDigitCount);
    log->debug("longSerialDigitCount: {}", longSerialDigitCount);
    log->debug("bluetoothTableNumber: {}", bluetoothTableNumber);
    log->debug("taxFieldNumber: {}", taxFieldNumber);
    log->debug("maxCmdLength: {}", maxCmdLength);
    log->debug("maxDrawLineWidth: {}", maxDrawLineWidth);
    log->debug("maxDrawLineWidth512: {}", maxDrawLineWidth512);
    log->debug("maxDrawLineCount512: {}", maxDrawLineCount512);
    log->debug("FsTableNmb: {}", FsTableNmb);
    log->debug("OfdTableNmb: {}", OfdTableNmb);
    log->debug("embeddedTableNmb: {}", embeddedTableNmb);
    log->debug("FFDVersionTableNumber: {}", FFDVersionTableNumber);
    log->debug("FFDVersionFieldNumber: {}", FFDVersionFieldNumber);
    log->debug("fonts: {}", fonts.size());

    if (flags & kFlagLongLines) {
        isUM = false;
    } else if (modelType(model) != 1) {
        try {
            UIN = context.tables().getTableFieldValue<std::string>(23, 1, 11, DeviceContext::ExecModeAdmin);
            log->info("UIN: {}", UIN);
            isUM = false;
            for (const char* prefix : {"101", "001", "002", "801", "802"})
                if (UIN.rfind(prefix, 0) == 0)
                    isUM = true;
        } catch (const std::exception& e) {
            log->error("unable to get UIN: {}", e.what());
        } catch (...) {
            log->error("unable to get UIN: unknown error");
        }
    }
    log->debug("isUM: {}", isUM);
    loaded = All;
}

} // namespace oxdrv
