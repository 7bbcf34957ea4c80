#include "services/orbek50_electronic_journal.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "services/orbek50_journal_values.h"
#include "services/little_endian_reader.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/gs1_parser.h"
#include "utils/integer_property.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace JournalRecords {

constexpr std::size_t MAX_RECORD = 8192;
constexpr std::uint16_t NOT_CLOSED = 0xFFFF;

Utils::Exception damaged()
{
    return Utils::Exception(LIBRVK_ERROR_INVALID_STATE, L"Электронный журнал испорчен");
}

// One record of the journal image; a field outside the record is a damaged journal.
class Record : public LittleEndianReader {
public:
    Record(const unsigned char *data, std::size_t length)
        : LittleEndianReader(data, length, LIBRVK_ERROR_INVALID_STATE, L"Электронный журнал испорчен")
    {
    }

    std::uint16_t kind() const { return u16(0); }
    // A text field: its length (u16) at `offset`, its bytes after it.
    Utils::CmdBuf text(std::size_t offset) const { return bytes(offset + 2, u16(offset)); }
    TDateTime time(std::size_t offset) const
    {
        const unsigned char *p = at(offset, 6);
        return TDateTime{p[0], p[1], p[2], p[3], p[4], p[5]};
    }
};

// The record at `offset` of the image, its length and checksum checked.
Record recordAt(const Utils::CmdBuf &journal, std::size_t offset)
{
    if (offset >= journal.size() || !ElectronicJournal::StructBaseCrcCalc(journal.constData() + offset, journal.size() - offset))
        throw damaged();
    const unsigned char *data = journal.constData() + offset;
    return Record(data, static_cast<std::size_t>(data[2] | (data[3] << 8)));
}

Utils::TLV tlv(std::uint16_t tag, const Utils::CmdBuf &value)
{
    return Utils::TLV(tag, value);
}

Utils::TLV byteTag(std::uint16_t tag, unsigned char value)
{
    return Utils::TLV(tag, Utils::CmdBuf(&value, 1));
}

Utils::TLV moneyTag(std::uint16_t tag, const Record &record, std::size_t offset)
{
    return Utils::TLV(tag, toBuffByDouble(record.u64(offset)));
}

Utils::TLV u32Tag(std::uint16_t tag, const Record &record, std::size_t offset)
{
    return Utils::TLV(tag, toBuffByInt<std::uint32_t>(record.u32(offset)));
}

Utils::TLV u16x4Tag(std::uint16_t tag, const Record &record, std::size_t offset)
{
    return Utils::TLV(tag, toBuffByInt<std::uint32_t>(record.u16(offset)));
}

Utils::TLV u16x2Tag(std::uint16_t tag, const Record &record, std::size_t offset)
{
    return Utils::TLV(tag, toBuffByInt<std::uint16_t>(record.u16(offset)));
}

Utils::TLV timeTag(std::uint16_t tag, const Record &record, std::size_t offset)
{
    return Utils::TLV(tag, toBuffByTime(record.time(offset)));
}

Utils::CmdBuf encoded(std::initializer_list<Utils::TLV> list)
{
    return Utils::TLV::fromTLVs(std::vector<Utils::TLV>(list));
}

bool isReceiptOrCorrection(std::uint16_t type)
{
    return ElectronicJournal::isReceipt(type) || ElectronicJournal::isCorrection(type);
}

// The driver's FFD version as attribute 1209, 1189 and 1190 carry it.
unsigned char ffdCode(std::uint32_t version)
{
    switch (version) {
    case 100:
        return 1;
    case 105:
        return 2;
    case 110:
        return 3;
    case 120:
        return 4;
    default:
        return 0;
    }
}

// How an attribute of a fixed-layout record is written, and when.
enum class Form { Byte, U16x2, U16x4, U32, Money, Time, Sign };
enum class When { Always, NonZero, OwnDocument, CorrectionOrNonZero };

struct FixedField {
    std::uint16_t tag;
    Form form;
    std::uint16_t offset;
    When when;

    // The bytes the field takes in the record.
    std::size_t size() const
    {
        switch (form) {
        case Form::Byte:
            return 1;
        case Form::U16x2:
        case Form::U16x4:
            return 2;
        case Form::U32:
        case Form::Sign:
            return 4;
        case Form::Time:
            return 6;
        default:
            return 8;
        }
    }

    Utils::TLV value(const Record &record, std::uint16_t documentType) const
    {
        switch (form) {
        case Form::Byte:
            return byteTag(tag, record.u8(offset));
        case Form::U16x2:
            return u16x2Tag(tag, record, offset);
        case Form::U16x4:
            return u16x4Tag(tag, record, offset);
        case Form::U32:
            return u32Tag(tag, record, offset);
        case Form::Money:
            return moneyTag(tag, record, offset);
        case Form::Time:
            return timeTag(tag, record, offset);
        default:
            return ElectronicJournal::createTag1077(documentType, record.u32(offset));
        }
    }
};

// A record kind whose attributes sit at fixed offsets. Its date-time (1012) counts only in
// the documents of its own types.
struct FixedLayout {
    std::uint16_t kind;
    std::vector<std::uint16_t> ownTypes;
    std::vector<FixedField> fields;

    bool ownDocument(std::uint16_t type) const
    {
        return std::find(ownTypes.begin(), ownTypes.end(), type) != ownTypes.end();
    }
    static const FixedLayout *find(std::uint16_t kind);
};

// clang-format off
const std::vector<FixedLayout> FIXED_RECORD_LAYOUTS = {
    // Receipt totals.
    {12, {1, 2, 3, 4, 12, 13, 14, 15},
     {{1042, Form::U16x4, 11, When::Always}, {1040, Form::U32, 239, When::Always},
      {1031, Form::Money, 19, When::Always}, {1081, Form::Money, 35, When::Always},
      {1215, Form::Money, 51, When::Always}, {1216, Form::Money, 67, When::Always},
      {1217, Form::Money, 83, When::Always}, {1077, Form::Sign, 243, When::Always},
      {1012, Form::Time, 13, When::OwnDocument},
      {1102, Form::Money, 101, When::CorrectionOrNonZero}, {1103, Form::Money, 119, When::CorrectionOrNonZero},
      {1106, Form::Money, 137, When::CorrectionOrNonZero}, {1107, Form::Money, 155, When::CorrectionOrNonZero},
      {1104, Form::Money, 173, When::CorrectionOrNonZero}, {1105, Form::Money, 191, When::CorrectionOrNonZero}}},
    // Receipt total.
    {15, {}, {{1020, Form::Money, 11, When::Always}}},
    // Shift opening.
    {17, {5},
     {{1040, Form::U32, 21, When::Always}, {1077, Form::Sign, 25, When::Always},
      {1012, Form::Time, 11, When::OwnDocument}}},
    // Shift closing.
    {19, {6},
     {{1118, Form::U16x4, 17, When::Always}, {1111, Form::U32, 19, When::Always}, {1097, Form::U32, 23, When::Always},
      {1098, Form::Time, 27, When::Always}, {1040, Form::U32, 37, When::Always}, {1213, Form::U16x2, 47, When::Always},
      {1077, Form::Sign, 41, When::Always}, {2104, Form::U16x4, 49, When::NonZero},
      {1012, Form::Time, 11, When::OwnDocument}}},
    // Registration and storage closing.
    {20, {7, 8},
     {{1040, Form::U32, 17, When::Always}, {1213, Form::U16x2, 25, When::Always}, {1077, Form::Sign, 21, When::Always},
      {1012, Form::Time, 11, When::OwnDocument}}},
    {21, {7, 8},
     {{1040, Form::U32, 17, When::Always}, {1213, Form::U16x2, 25, When::Always}, {1077, Form::Sign, 21, When::Always},
      {1012, Form::Time, 11, When::OwnDocument}}},
    // Current state.
    {23, {11},
     {{1098, Form::Time, 25, When::Always}, {1097, Form::U32, 17, When::Always}, {1116, Form::U32, 21, When::Always},
      {1040, Form::U32, 31, When::Always}, {1213, Form::U16x2, 41, When::Always}, {1077, Form::Sign, 35, When::Always},
      {2104, Form::U16x4, 39, When::NonZero}, {1012, Form::Time, 11, When::OwnDocument}}},
    // Marking flags.
    {25, {}, {{2112, Form::Byte, 847, When::NonZero}, {2113, Form::Byte, 848, When::NonZero}}},
};
// clang-format on

const FixedLayout *FixedLayout::find(std::uint16_t kind)
{
    for (const FixedLayout &layout : FIXED_RECORD_LAYOUTS)
        if (layout.kind == kind)
            return &layout;
    return nullptr;
}

// The conversion of the records of one journal.
struct Conversion {
    IOrbek50Device *device;
    std::uint16_t documentType;
    std::vector<Utils::TLV> output;
    Utils::CmdBuf pendingItem;
    Utils::CmdBuf pendingCodeParts;
    bool markedWithType = false;
    bool markNotConfirmed = false;

    void out(const Utils::TLV &value) { output.push_back(value); }
    void item(const Utils::TLV &value) { pendingItem.append(value.encode()); }

    void additionalTags(const Record &record)
    {
        const Utils::CmdBuf data = record.bytes(11, record.length() - std::min<std::size_t>(11, record.length()));
        for (const Utils::TLV &value : Utils::TLV::decode(data)) {
            const std::uint16_t tag = value.tag();
            if ((tag >= 1300 && tag <= 1309) || (tag >= 1320 && tag <= 1325))
                pendingCodeParts.append(value.encode());
            else if (tag == 1222 || tag == 1223 || tag == 1224 || tag == 1226 || tag == 1260 || tag == 2108)
                item(value);
            else
                out(value);
        }
    }

    void cashier(const Record &record)
    {
        out(u16x4Tag(1038, record, 103));
        out(byteTag(1055, record.u8(13)));
        if (record.u16(83) != 0)
            out(tlv(1203, record.text(83)));
        if (record.u16(17) != 0)
            out(tlv(1021, record.text(17)));
    }

    // Attribute 1291 of the fraction text "numerator/denominator"; none for another form.
    void fraction(const Record &record)
    {
        const std::string text = record.text(98).asCString();
        const std::size_t slash = text.find('/');
        if (slash == std::string::npos)
            return;
        const auto number = [](const std::string &digits, std::uint64_t &value) {
            if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            value = std::stoull(digits);
            return true;
        };
        std::uint64_t numerator = 0, denominator = 0;
        if (!number(text.substr(0, slash), numerator) || !number(text.substr(slash + 1), denominator))
            return;
        item(tlv(1291, encoded({tlv(1293, toBuffByVLN(numerator)), tlv(1294, toBuffByVLN(denominator))})));
    }

    void position(const Record &record)
    {
        if (record.u16(124) != 0)
            item(tlv(1030, record.text(124)));
        item(moneyTag(1079, record, 11));
        item(tlv(1023, toBuffByFVLN(record.u64(27))));
        item(moneyTag(1043, record, 43));
        item(byteTag(1199, static_cast<unsigned char>(record.u16(59) + 1)));
        item(byteTag(1214, record.u8(77)));
        item(byteTag(1212, record.u8(79)));
        if (!pendingCodeParts.empty())
            item(tlv(1163, pendingCodeParts));
        if (itemTaxSumShown())
            item(moneyTag(1200, record, 61));
        const std::uint16_t flags = record.u16(81);
        if (flags & 0x01) {
            item(u16x2Tag(2115, record, 86));
            item(byteTag(2106, record.u8(85)));
        }
        if ((flags & 0x03) && (record.u8(83) & 0x02))
            fraction(record);
        out(tlv(1059, pendingItem));
        pendingItem.clear();
        pendingCodeParts.clear();
    }

    // Device setting 372: the item's tax sum goes into the document.
    bool itemTaxSumShown()
    {
        Utils::Properties setting;
        bool shown = false;
        try {
            device->readSetting(372, setting);
            if (const Utils::Property *value = setting.get(LIBRVK_PARAM_SETTING_VALUE))
                shown = value->asBool();
        } catch (const Utils::Exception &error) {
            setting.reset();
            // A register without the setting does not show the item's tax sum.
            if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
                throw;
        } catch (...) {
            setting.reset();
            throw;
        }
        setting.reset();
        return shown;
    }

    void markingCode(const Record &record)
    {
        const unsigned char codeType = record.u8(11);
        const unsigned char mode = record.u8(12);
        const unsigned char result = record.u8(13);
        const Utils::CmdBuf code = record.text(19);
        if (codeType == 0) {
            pendingCodeParts.append(tlv(1300, code).encode());
        } else if (codeType == 1) {
            Utils::CmdBuf part = Utils::CmdBuf::fromString(std::string("01"));
            part.append(code.mid(0, 14));
            part.append(Utils::CmdBuf::fromString(std::string("21")));
            part.append(code.mid(14, 7));
            pendingCodeParts.append(tlv(1306, part).encode());
        } else {
            Utils::CmdBuf part;
            for (const Utils::GS1Parser::GS1Tag &element : Utils::GS1Parser::parseTags(code.asCString())) {
                if (element.tag != 1 && element.tag != 8005 && element.tag != 21)
                    continue;
                std::string identifier = std::to_string(element.tag);
                if (identifier.size() < 2)
                    identifier.insert(0, 2 - identifier.size(), '0');
                part.append(Utils::CmdBuf::fromString(identifier + element.value));
            }
            pendingCodeParts.append(tlv(1305, part).encode());
        }
        item(byteTag(2106, result));
        item(byteTag(2102, mode));
        markedWithType = markedWithType || codeType != 0;
        markNotConfirmed = markNotConfirmed || (result != 15 && result != 19);
    }

    // Kinds 34 and 35: the operation counters of the shift or of the storage.
    Utils::CmdBuf counters(const Record &record)
    {
        Utils::CmdBuf body = u32Tag(1134, record, 13).encode();
        static constexpr std::pair<std::uint16_t, std::size_t> SUMS[] = {
            {1136, 20},  {1138, 36},  {1218, 52},  {1219, 68},  {1220, 84},  {1201, 4},
            {1139, 100}, {1140, 116}, {1141, 132}, {1142, 148}, {1143, 164}, {1183, 180}};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t block = 17 + 196 * i;
            Utils::CmdBuf operation = u32Tag(1135, record, block).encode();
            if (record.u32(block) != 0)
                for (const auto &[tag, offset] : SUMS)
                    operation.append(moneyTag(tag, record, block + offset).encode());
            body.append(tlv(static_cast<std::uint16_t>(1129 + i), operation).encode());
        }
        body.append(tlv(1133, corrections(record, 801)).encode());
        return body;
    }

    // A corrections count at `offset` and, when not 0, its four counters after it.
    Utils::CmdBuf corrections(const Record &record, std::size_t offset)
    {
        Utils::CmdBuf body = u32Tag(1144, record, offset).encode();
        if (record.u32(offset) == 0)
            return body;
        const std::uint16_t tags[] = {1145, 1146, 1232, 1233};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = offset + 4 + 20 * i;
            body.append(tlv(tags[i], encoded({u32Tag(1135, record, at), moneyTag(1201, record, at + 4)})).encode());
        }
        return body;
    }

    void handle(const Record &record)
    {
        switch (record.kind()) {
        case 7:
            additionalTags(record);
            break;
        case 9:
            cashier(record);
            break;
        case 13:
        case 40:
            position(record);
            break;
        case 34:
            out(tlv(1194, counters(record)));
            break;
        case 35:
            out(tlv(1157, counters(record)));
            break;
        case 37:
            out(tlv(1158, corrections(record, 11)));
            break;
        case 55:
            markingCode(record);
            break;
        default:
            fixedLayout(record);
            break;
        }
    }

    // The records whose attributes sit at fixed offsets (FIXED_RECORD_LAYOUTS).
    void fixedLayout(const Record &record)
    {
        const FixedLayout *layout = FixedLayout::find(record.kind());
        if (!layout)
            return;
        const bool ownDocument = layout->ownDocument(documentType);
        for (const FixedField &field : layout->fields) {
            if (field.when == When::OwnDocument && !ownDocument)
                continue;
            if (field.when == When::NonZero && record.value(field.offset, field.size()) == 0)
                continue;
            if (field.when == When::CorrectionOrNonZero && !ElectronicJournal::isCorrection(documentType) &&
                record.value(field.offset, field.size()) == 0)
                continue;
            out(field.value(record, documentType));
        }
    }
};

// The first reply of the device query of one data type, or null.
struct DataQuery {
    Utils::Properties output;

    DataQuery(IOrbek50Device *device, int type)
    {
        Utils::Properties input, user;
        input.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_FN_DATA_TYPE, static_cast<std::uint32_t>(type)));
        try {
            device->queryFNData(input, output, user);
        } catch (...) {
            input.reset();
            output.reset();
            throw;
        }
        input.reset();
    }
    ~DataQuery() { output.reset(); }
    DataQuery(const DataQuery &) = delete;
    DataQuery &operator=(const DataQuery &) = delete;

    const Utils::Property *get(int id) const { return output.get(id); }
    // The value as the attribute's bytes (texts in code page 866), when the reply has it.
    void bytesTo(std::vector<Utils::TLV> &list, int id, std::uint16_t tag) const
    {
        if (const Utils::Property *value = get(id))
            list.emplace_back(tag, value->asArrayWithEncoding(Utils::Encodings::CP866));
    }
    void flagTo(std::vector<Utils::TLV> &list, int id, std::uint16_t tag) const
    {
        if (const Utils::Property *value = get(id); value && value->asBool())
            list.push_back(byteTag(tag, 1));
    }
};

}

using namespace JournalRecords;

ElectronicJournal::ElectronicJournal(IOrbek50Device *device) : m_device(device) {}

bool ElectronicJournal::StructBaseCrcCalc(const unsigned char *record, std::size_t available)
{
    if (!record || available < 4)
        return false;
    const std::size_t length = static_cast<std::size_t>(record[2] | (record[3] << 8));
    if (length == 0 || length > MAX_RECORD || length > available)
        return false;
    unsigned sum = 53;
    for (std::size_t i = 0; i < length; ++i)
        sum += record[i];
    return (sum & 0xFF) == 0;
}

std::vector<Utils::TLV> ElectronicJournal::journalToTLV(const Utils::CmdBuf &journal)
{
    const Record header = recordAt(journal, 0);
    const std::uint16_t count = header.u16(15);
    if (count == NOT_CLOSED)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_STATE, L"Электронный журнал испорчен - последний документ не закрыт");
    m_documentType = header.u16(19);

    Conversion conversion{m_device, m_documentType, {}, {}, {}};
    if (isReceiptOrCorrection(m_documentType))
        conversion.out(byteTag(1054, createTag1054(m_documentType)));
    std::size_t offset = header.length();
    try {
        for (unsigned i = 0; i < count; ++i) {
            const Record record = recordAt(journal, offset);
            conversion.handle(record);
            offset += record.length();
        }
    } catch (const std::length_error &) {
        // The records gather more into one attribute (an item's product code) than it holds.
        throw damaged();
    }
    if (conversion.markedWithType)
        conversion.out(byteTag(2107, conversion.markNotConfirmed ? 1 : 0));
    return conversion.output;
}

std::vector<Utils::TLV> ElectronicJournal::createCommonTlv()
{
    std::vector<Utils::TLV> list;
    {
        const DataQuery registration(m_device, LIBRVK_FNDT_REG_INFO);
        if (const Utils::Property *version = registration.get(1209)) {
            m_ffdVersion = static_cast<std::uint16_t>(version->asInteger());
            list.push_back(byteTag(1209, ffdCode(version->asInteger())));
        }
        for (int tag : {1009, 1187, 1002, 1018, 1037, 1048})
            registration.bytesTo(list, tag, static_cast<std::uint16_t>(tag));
    }
    list.emplace_back(1013, Utils::CmdBuf::fromString(m_device->serialNumber(), Utils::Encodings::UTF8));
    {
        const DataQuery versions(m_device, LIBRVK_FNDT_FFD_VERSIONS);
        if (const Utils::Property *model = versions.get(LIBRVK_PARAM_VERSION))
            list.emplace_back(1188, Utils::CmdBuf::fromString(std::to_string(model->asInteger())));
        if (const Utils::Property *device = versions.get(LIBRVK_PARAM_DEVICE_FFD_VERSION))
            list.push_back(byteTag(1189, ffdCode(device->asInteger())));
        if (const Utils::Property *storage = versions.get(LIBRVK_PARAM_FN_FFD_VERSION))
            list.push_back(byteTag(1190, ffdCode(storage->asInteger())));
    }
    const DataQuery storage(m_device, LIBRVK_FNDT_FN_INFO);
    storage.bytesTo(list, LIBRVK_PARAM_SERIAL_NUMBER, 1041);
    storage.flagTo(list, LIBRVK_PARAM_FN_OFD_TIMEOUT, 1053);
    storage.flagTo(list, LIBRVK_PARAM_FN_NEED_REPLACEMENT, 1051);
    storage.flagTo(list, LIBRVK_PARAM_FN_MEMORY_OVERFLOW, 1052);
    storage.flagTo(list, LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED, 1050);
    return list;
}

Utils::CmdBuf ElectronicJournal::toTLV(const Utils::CmdBuf &journal)
{
    std::vector<Utils::TLV> list = journalToTLV(journal);
    const std::vector<Utils::TLV> common = createCommonTlv();
    list.insert(list.end(), common.begin(), common.end());
    // An attribute (an item, or the whole document) longer than its length field holds comes
    // from a damaged journal.
    try {
        Utils::CmdBuf body;
        for (std::uint16_t tag : getTLVDocuments(m_documentType)) {
            for (const Utils::TLV &value : list) {
                if (value.tag() != tag)
                    continue;
                body.append(value.encode());
                if (tag != 1059)
                    break;
            }
        }
        return Utils::TLV(createTagDocument(m_documentType), body).encode();
    } catch (const std::length_error &) {
        throw damaged();
    }
}

}
