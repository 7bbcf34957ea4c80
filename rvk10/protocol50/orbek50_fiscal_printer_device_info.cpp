// The data query's branches that tell what the device is and how its hardware stands:
// versions, print geometry and mechanism counters, power, temperatures, processor and memory
// chips, network interfaces, device scripts, stored pictures, exchange times and the cached
// registration requisites.
#include "protocol50/orbek50_fiscal_printer.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/mac_property.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

Utils::Exception unsupportedInfo()
{
    return Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

std::wstring utf8Text(const Utils::CmdBuf &field)
{
    return Utils::Encodings::to_wchar(Orbek50Fields::string(field), Utils::Encodings::UTF8);
}

std::wstring cp866Text(const Utils::CmdBuf &field)
{
    return Utils::Encodings::to_wchar(Orbek50Fields::string(field), Utils::Encodings::CP866);
}

// Field `index` as text, or empty past the end.
std::wstring infoTextAt(const Orbek50FiscalPrinter::Fields &fields, std::size_t index, bool inCp866 = false)
{
    if (index >= fields.size())
        return std::wstring();
    return inCp866 ? cp866Text(fields[index]) : utf8Text(fields[index]);
}

// A plain-text field as a 64-bit integer (0 when it is not one number).
std::uint32_t low32At(const Orbek50FiscalPrinter::Fields &fields, std::size_t index)
{
    // Only the low 32 bits are kept: 4294967297 comes out as 1, and -1 as 4294967295.
    return static_cast<std::uint32_t>(Orbek50Fields::numberAt(fields, index).toInt64() & 0xFFFFFFFF);
}

// Works on a copy, so the bytes 01 02 03 come back as 03 02 01 and the field itself is unchanged.
Utils::CmdBuf reversedBytes(const Utils::CmdBuf &bytes)
{
    std::vector<unsigned char> data = bytes.buffer();
    std::reverse(data.begin(), data.end());
    return Utils::CmdBuf(data);
}

// A flag field: true unless its first byte is the character 0; an empty field is refused.
bool interfaceFlagAt(const Orbek50FiscalPrinter::Fields &fields, std::size_t index)
{
    if (index >= fields.size() || fields[index].empty())
        throw Utils::Exception(LIBRVK_ERROR_INTERNAL, std::wstring());
    // Compares with the character '0' and not with the number, so a field holding "1" or any other
    // text is true.
    return fields[index][0] != '0';
}

}

// Asks for one information item by its number written as text. The callers here read the answer's
// first field.
Orbek50FiscalPrinter::Fields Orbek50FiscalPrinter::deviceInfoItem(const char *item)
{
    return querySystem('"', '1', {Orbek50Fields::text(item)});
}

// Returns true when the type belongs to this group and false when it does not, without asking the
// device in that case. Outputs are appended as they are read, so an exception part way can leave
// earlier ones in the output.
bool Orbek50FiscalPrinter::queryDeviceInfo(int type, const Utils::Properties &input, Utils::Properties &output)
{
    const auto selector = [&](int id) { return requiredInput(input, id).asInteger(); };
    const auto add = [&](Utils::Property *property) { output.push_back(property); };
    switch (type) {
    case LIBRVK_DT_UNIT_VERSION: {
        const unsigned unit = selector(LIBRVK_PARAM_UNIT_TYPE);
        // The choice of element below sends every type it does not name to element 5. Without this
        // limit an unknown type would get that version instead of an error.
        if (unit > LIBRVK_UT_BOOT)
            throw unsupportedInfo();
        std::wstring version;
        // The control unit's version is an information item of its own, while the others are
        // elements of the firmware version list.
        if (unit == LIBRVK_UT_CONTROL_UNIT) {
            version = infoTextAt(deviceInfoItem("1"), 0);
        } else {
            const std::size_t element = unit == LIBRVK_UT_FIRMWARE        ? 2
                                        : unit == LIBRVK_UT_TEMPLATES     ? 3
                                        : unit == LIBRVK_UT_CONFIGURATION ? 4
                                                                          : 5;
            const std::vector<std::wstring> versions = doGetFirmwareVersionList();
            // A version list that is too short gives an empty version and not an error.
            version = element < versions.size() ? versions[element] : std::wstring();
        }
        add(new Utils::StringProperty(LIBRVK_PARAM_UNIT_VERSION, version));
        return true;
    }
    case LIBRVK_DT_SERIAL_NUMBER:
        add(new Utils::StringProperty(LIBRVK_PARAM_SERIAL_NUMBER, doGetSerial()));
        return true;
    case LIBRVK_DT_MODEL_INFO: {
        // Element 0 of the list supplies the model number and element 2 the firmware version, the
        // same element that the unit version query reads. Text that does not start with a number
        // makes wcstoul return 0, and so does an empty list.
        const std::vector<std::wstring> versions = doGetFirmwareVersionList();
        const std::pair<std::wstring, std::wstring> info = doGetDeviceInfo();
        add(new Utils::IntegerProperty(
            LIBRVK_PARAM_MODEL,
            versions.empty() ? 0u : static_cast<std::uint32_t>(std::wcstoul(versions[0].c_str(), nullptr, 10))));
        add(new Utils::StringProperty(LIBRVK_PARAM_MODEL_NAME, info.second));
        add(new Utils::StringProperty(LIBRVK_PARAM_UNIT_VERSION, versions.size() > 2 ? versions[2] : std::wstring()));
        return true;
    }
    case LIBRVK_DT_RECEIPT_LINE_LENGTH: {
        // Two widths come from one call: the pixels in the low 32 bits of the first value, and the
        // line length for LIBRVK_PARAM_RECEIPT_LINE_LENGTH as the second value.
        const std::pair<std::uint64_t, int> paper = getPaperInfo(-1);
        add(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX,
                                       static_cast<std::uint32_t>(paper.first & 0xFFFFFFFFu)));
        add(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH, static_cast<std::uint32_t>(paper.second)));
        return true;
    }
    case LIBRVK_DT_FONT_INFO: {
        // The first value packs two numbers. With 0x0000000C00000180 the shift by 32 gives a font
        // width of 12, and the low half, 384, is the line width in pixels, which is not reported
        // here.
        const std::pair<std::uint64_t, int> paper = getPaperInfo(static_cast<int>(selector(LIBRVK_PARAM_FONT)));
        add(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH, static_cast<std::uint32_t>(paper.second)));
        add(new Utils::IntegerProperty(LIBRVK_PARAM_FONT_WIDTH, static_cast<std::uint32_t>(paper.first >> 32)));
        return true;
    }
    case LIBRVK_DT_TERMAL_RESOURCE:
    case LIBRVK_DT_CUTTER_RESOURCE: {
        const bool resettable = selector(LIBRVK_PARAM_COUNTER_TYPE) == LIBRVK_CT_RESETTABLE;
        // The counters lie in pairs, the resettable one first: 0 and 1 for the thermal head, 2 and
        // 3 for the cutter. A cutter counter that is not resettable is therefore field 2 + 1 = 3.
        // Any counter type other than LIBRVK_CT_RESETTABLE selects the second of the pair.
        const std::size_t field = (type == LIBRVK_DT_TERMAL_RESOURCE ? 0 : 2) + (resettable ? 0 : 1);
        add(new Utils::IntegerProperty(LIBRVK_PARAM_COUNT, Orbek50Fields::unsignedAt(queryFiscal('r', '1'), field)));
        return true;
    }
    case LIBRVK_DT_RECEIPT_TAPE_PATH_LENGTH: {
        const unsigned entity = selector(LIBRVK_PARAM_PRINT_ENTITY_TYPE);
        // This is the same answer that holds the resource counters; the path lengths follow them
        // in fields 4 to 6.
        const Fields counters = queryFiscal('r', '1');
        std::size_t field = 0;
        if (entity == LIBRVK_PET_STRINGS)
            field = 4;
        else if (entity == LIBRVK_PET_PICTURES)
            field = 5;
        else if (entity == LIBRVK_PET_FISCAL_DOCUMENT)
            field = 6;
        else
            throw unsupportedInfo();
        // A device may send fewer counters. The fiscal document length needs at least seven
        // fields, and a shorter answer is reported as not supported instead of as a length.
        if (counters.size() <= field)
            throw unsupportedInfo();
        add(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TAPE_PATH_LENGTH, Orbek50Fields::unsignedAt(counters, field)));
        return true;
    }
    case LIBRVK_DT_PRINTER_TEMPERATURE:
        add(new Utils::DoubleProperty(LIBRVK_PARAM_PRINTER_TEMPERATURE,
                                      Orbek50Fields::numberAt(deviceInfoItem("6"), 0).toDouble()));
        return true;
    case LIBRVK_DT_MCU_TEMPERATURE:
        add(new Utils::DoubleProperty(LIBRVK_PARAM_MCU_TEMPERATURE,
                                      Orbek50Fields::numberAt(deviceInfoItem("14"), 0).toDouble()));
        return true;
    case LIBRVK_DT_POWER_SOURCE_STATE: {
        const unsigned source = selector(LIBRVK_PARAM_POWER_SOURCE_TYPE);
        const auto volts = [&](const char *item) {
            // The device gives thousandths, so 3050 becomes 3.05. The divisor must be a
            // floating-point number, or the fraction would be lost.
            return Orbek50Fields::unsignedAt(deviceInfoItem(item), 0) / 1000.0;
        };
        if (source == LIBRVK_PST_RTC_BATTERY) {
            add(new Utils::DoubleProperty(LIBRVK_PARAM_VOLTAGE, volts("2")));
            add(new Utils::BoolProperty(LIBRVK_PARAM_USE_BATTERY, false));
            add(new Utils::BoolProperty(LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, true));
        } else if (source == LIBRVK_PST_BATTERY) {
            // Bit 0 means running on the battery, bit 1 charging, and bit 2 that printing is not
            // possible, so the last one is inverted. Flags 3 mean on battery, charging and able to
            // print; flags 5 mean on battery and unable to print. All three items are read before
            // the first output is added, so a failed read adds nothing.
            const unsigned flags = Orbek50Fields::unsignedAt(deviceInfoItem("3"), 0);
            const double voltage = volts("5");
            const unsigned charge = Orbek50Fields::unsignedAt(deviceInfoItem("7"), 0);
            add(new Utils::BoolProperty(LIBRVK_PARAM_USE_BATTERY, (flags & 1u) != 0));
            add(new Utils::BoolProperty(LIBRVK_PARAM_BATTERY_CHARGING, (flags & 2u) != 0));
            add(new Utils::BoolProperty(LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, (flags & 4u) == 0));
            add(new Utils::DoubleProperty(LIBRVK_PARAM_VOLTAGE, voltage));
            add(new Utils::IntegerProperty(LIBRVK_PARAM_BATTERY_CHARGE, charge));
        } else {
            // Every other source type ends up here and is answered with the voltage of item 4.
            add(new Utils::DoubleProperty(LIBRVK_PARAM_VOLTAGE, volts("4")));
            add(new Utils::BoolProperty(LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, true));
        }
        return true;
    }
    case LIBRVK_DT_MAC_ADDRESS: {
        const Fields item = deviceInfoItem("8");
        // An empty answer still gives a property, made from an empty buffer. The assistant cache
        // gets the text of this same property, so it matches what the caller sees.
        Utils::Property *mac = new Utils::MACProperty(LIBRVK_PARAM_MAC_ADDRESS, item.empty() ? Utils::CmdBuf() : item[0]);
        add(mac);
        assistantCache()->setMac(mac->asString());
        return true;
    }
    case LIBRVK_DT_DEVICE_UPTIME:
        add(new Utils::IntegerProperty(LIBRVK_PARAM_DEVICE_UPTIME, low32At(querySystem('"', '@'), 0)));
        return true;
    case LIBRVK_DT_MODULE_ADDRESS: {
        // The address comes as text with a dot, segment first: "1.22" gives segment 1 and module
        // 22. Empty parts are skipped, so "1..22" reads the same, while "1.2.3" or an empty text
        // does not give two parts and is refused.
        const std::wstring text = infoTextAt(deviceInfoItem("10"), 0);
        std::vector<std::wstring> parts;
        std::size_t start = 0;
        // After a trailing dot start equals the length of the text. substr allows that and returns
        // an empty part, which is skipped before the loop ends.
        while (start <= text.size()) {
            const std::size_t dot = text.find(L'.', start);
            const std::wstring part = text.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
            if (!part.empty())
                parts.push_back(part);
            if (dot == std::wstring::npos)
                break;
            start = dot + 1;
        }
        if (parts.size() != 2)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_MODULE_ADDRESS, std::wstring());
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string digits = Utils::Encodings::to_char(parts[i], Utils::Encodings::UTF8);
            // Each part is turned back into a plain-text field so that the number is parsed the
            // same way as the fields of an answer.
            add(new Utils::IntegerProperty(i == 0 ? LIBRVK_PARAM_SEGMENT_ADDRESS : LIBRVK_PARAM_MODULE_ADDRESS,
                                           Orbek50Fields::unsignedAt({Orbek50Fields::text(digits)}, 0)));
        }
        return true;
    }
    case LIBRVK_DT_MCU_INFO:
        queryMcuInfo(output);
        return true;
    case LIBRVK_DT_ETHERNET_INFO:
    case LIBRVK_DT_WIFI_INFO: {
        const bool wired = type == LIBRVK_DT_ETHERNET_INFO;
        // Both interfaces answer with the same first six fields, so one branch serves them and
        // wired picks the output ids. Changing the order of the fields here changes it for both.
        const Fields fields = querySystem('"', '3', {Orbek50Fields::text(wired ? "2" : "3")});
        add(new Utils::IntegerProperty(wired ? LIBRVK_PARAM_ETHERNET_CONFIG_TIMEOUT : LIBRVK_PARAM_WIFI_CONFIG_TIMEOUT,
                                       Orbek50Fields::unsignedAt(fields, 0)));
        // A missing or empty flag raises LIBRVK_ERROR_INTERNAL, whereas the missing address texts
        // below come out empty.
        add(new Utils::BoolProperty(wired ? LIBRVK_PARAM_ETHERNET_DHCP : LIBRVK_PARAM_WIFI_DHCP, interfaceFlagAt(fields, 1)));
        add(new Utils::StringProperty(wired ? LIBRVK_PARAM_ETHERNET_IP : LIBRVK_PARAM_WIFI_IP, infoTextAt(fields, 2)));
        add(new Utils::StringProperty(wired ? LIBRVK_PARAM_ETHERNET_MASK : LIBRVK_PARAM_WIFI_MASK, infoTextAt(fields, 3)));
        add(new Utils::StringProperty(wired ? LIBRVK_PARAM_ETHERNET_GATEWAY : LIBRVK_PARAM_WIFI_GATEWAY,
                                      infoTextAt(fields, 4)));
        // Only the low 16 bits are kept, which is the range of a port number.
        add(new Utils::IntegerProperty(wired ? LIBRVK_PARAM_ETHERNET_PORT : LIBRVK_PARAM_WIFI_PORT,
                                       Orbek50Fields::unsignedAt(fields, 5) & 0xFFFFu));
        // The DNS fields are read for Ethernet only, and only when the answer has them. The check
        // also keeps interfaceFlagAt from refusing a shorter answer.
        if (wired && fields.size() > 6)
            add(new Utils::StringProperty(LIBRVK_PARAM_ETHERNET_DNS_IP, infoTextAt(fields, 6)));
        if (wired && fields.size() > 7)
            add(new Utils::BoolProperty(LIBRVK_PARAM_ETHERNET_DNS_STATIC, interfaceFlagAt(fields, 7)));
        return true;
    }
    case LIBRVK_DT_SCRIPTS_INFO: {
        const Utils::Property *number = optionalInput(input, LIBRVK_PARAM_SCRIPT_NUMBER);
        // With a number the answer is about that one script and has a flags field as well; without
        // a number a different query is sent and LIBRVK_PARAM_SCRIPT_EMBEDDED is left out.
        const Fields fields =
            number ? queryFiscal('Q', '4', {Orbek50Fields::decimal(number->asInteger())}) : queryFiscal('Q', '1');
        add(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_NAME, infoTextAt(fields, 0)));
        add(new Utils::ArrayProperty(LIBRVK_PARAM_SCRIPT_HASH, fields.size() > 1 ? fields[1] : Utils::CmdBuf()));
        // A clear bit 0 means embedded: flags 0 give true and flags 1 give false.
        if (number)
            add(new Utils::BoolProperty(LIBRVK_PARAM_SCRIPT_EMBEDDED, (Orbek50Fields::unsignedAt(fields, 2) & 1u) == 0));
        return true;
    }
    case LIBRVK_DT_PICTURES_ARRAY_INFO: {
        unsigned count = 0;
        try {
            // The first query decides whether counting is worthwhile: an answer of 65535 leaves
            // the count at 0 and doClichePicturesCount is not called.
            if (low32At(queryFiscal('C', '3', {Orbek50Fields::text("1")}), 0) != 65535)
                count = static_cast<unsigned>(doClichePicturesCount());
        } catch (const Utils::Exception &error) {
            // A device that rejects the format of the command is taken to have no pictures. Any
            // other error goes to the caller, so that a failed exchange does not look like an
            // empty store.
            if (error.code() != LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                throw;
            count = 0;
        }
        add(new Utils::IntegerProperty(LIBRVK_PARAM_COUNT, count));
        return true;
    }
    case LIBRVK_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME:
    case LIBRVK_DT_LAST_SENT_ISM_NOTICE_DATE_TIME: {
        // The two queries differ only in the subcommand, and both carry the time in field 6. An
        // answer with fewer than seven fields is reported as not supported.
        const Fields fields = queryFiscal('0', type == LIBRVK_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME ? '5' : '7');
        if (fields.size() < 7)
            throw unsupportedInfo();
        add(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME,
                                        convertDateTimeToUnix(Orbek50Fields::string(fields[6]), false)));
        return true;
    }
    case LIBRVK_DT_CACHE_REQUISITES: {
        const Fields fields = queryFiscal('3', '5');
        // With fewer than three fields there is nothing to report, yet the type was recognised, so
        // the result is true with no outputs added.
        if (fields.size() < 3)
            return true;
        // Removes the spaces around a CP866 field: in "  123 " the first kept index is 2 and the
        // last is 4, which gives "123". A field of spaces alone becomes empty. Once a first
        // character is found, the search for the last one must succeed too.
        const auto trimmedAt = [&](std::size_t index) {
            const std::wstring text = infoTextAt(fields, index, true);
            const std::size_t first = text.find_first_not_of(L' ');
            return first == std::wstring::npos ? std::wstring()
                                               : text.substr(first, text.find_last_not_of(L' ') - first + 1);
        };
        add(new Utils::StringProperty(LIBRVK_PARAM_FN_SERIAL_NUMBER, trimmedAt(0)));
        add(new Utils::StringProperty(LIBRVK_PARAM_ECR_REGISTRATION_NUMBER, trimmedAt(1)));
        add(new Utils::StringProperty(LIBRVK_PARAM_OFD_VATIN, trimmedAt(2)));
        // From here on each field is checked on its own, because answers can be of different
        // length. An absent field leaves its output out instead of making it empty.
        if (fields.size() > 3)
            add(new Utils::StringProperty(LIBRVK_PARAM_FNS_URL, trimmedAt(3)));
        if (fields.size() > 4)
            add(new Utils::IntegerProperty(LIBRVK_PARAM_FFD_VERSION,
                                           static_cast<std::uint32_t>(ecrFfdVersionToDriver(infoTextAt(fields, 4)))));
        if (fields.size() > 5)
            add(new Utils::StringProperty(LIBRVK_PARAM_MACHINE_NUMBER, trimmedAt(5)));
        return true;
    }
    default:
        return false;
    }
}

// Collects the processor, flash and memory chip data as far as the device gives it. Since driver
// errors are swallowed read by read, the caller gets whatever outputs succeeded and must expect
// any of them to be absent.
void Orbek50FiscalPrinter::queryMcuInfo(Utils::Properties &output)
{
    // Each read on its own: a refused one leaves its outputs out.
    const auto attempt = [](const std::function<void()> &read) {
        // Only driver exceptions are swallowed; any other kind still leaves the method.
        try {
            read();
        } catch (const Utils::Exception &) {
        }
    };
    // One row per information item: its number, the output it fills, and whether it is binary.
    // Binary items come out as bytes in reverse order, the others as CP866 text, so a new item
    // needs only a row.
    const struct {
        const char *item;
        int id;
        bool bytesReversed;
    } items[] = {
        {"11", LIBRVK_PARAM_MCU_SN, true},
        {"12", LIBRVK_PARAM_MCU_PART_ID, true},
        {"13", LIBRVK_PARAM_MCU_PART_NAME, false},
        {"15", LIBRVK_PARAM_PRINTER_DRIVER_NAME, false},
    };
    for (const auto &item : items)
        attempt([&] {
            const Fields fields = deviceInfoItem(item.item);
            // An empty answer leaves the output out, and it also guards the access to field 0
            // below.
            if (fields.empty())
                return;
            if (item.bytesReversed)
                output.push_back(new Utils::ArrayProperty(item.id, reversedBytes(fields[0])));
            else
                output.push_back(new Utils::StringProperty(item.id, cp866Text(fields[0])));
        });
    attempt([&] {
        const Fields fields = querySystem('+', 'J');
        // The three flash outputs appear together or not at all, since the length is checked
        // before the first is added.
        if (fields.size() < 3)
            return;
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DATAFLASH_JEDEC_ID, low32At(fields, 0)));
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_DATAFLASH_NAME, cp866Text(fields[1])));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DATAFLASH_SIZE, low32At(fields, 2)));
    });
    attempt([&] {
        const Fields fields = querySystem('+', 'K');
        // The same holds for this pair: without both fields neither the name nor the size is
        // given.
        if (fields.size() < 2)
            return;
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_FRAM_EEPROM_NAME, cp866Text(fields[0])));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_FRAM_EEPROM_SIZE, low32At(fields, 1)));
    });
}

}
