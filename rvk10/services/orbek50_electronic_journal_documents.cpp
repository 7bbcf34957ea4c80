// The document kinds of the journal's device document types: the document tag, the sign code
// of attribute 1077, the receipt type of attribute 1054 and the order of the attributes.
#include "services/orbek50_electronic_journal.h"

#include <initializer_list>

namespace Rvk10::FiscalPrinter::Orbek {

namespace JournalDocuments {

using Tags = std::initializer_list<std::uint16_t>;

constexpr Tags RECEIPT_HEAD = {1048, 1018, 1042, 1012, 1038, 1054, 1055, 1021, 1037, 1036, 1009, 1187,
                               1008, 1059, 1020, 1031, 1081, 1215, 1216, 1217, 1102, 1103, 1104, 1105,
                               1106, 1107, 1117, 1060, 1192, 1084, 1040, 1041, 1077, 1196, 1209};
constexpr Tags RECEIPT_TAIL_FFD120 = {1256, 2107, 1261, 1270};
constexpr Tags CORRECTION_TAIL_FFD120 = {1256, 2107, 1261, 1173, 1174, 1270};
constexpr Tags RECEIPT_TAIL_EARLIER = {1227, 1228, 1075, 1044, 1073, 1074, 1026, 1005, 1016, 1171, 1057};
constexpr Tags SHIFT_OPEN = {1209, 1018, 1021, 1203, 1012, 1038, 1037, 1053, 1051, 1052,
                             1050, 1206, 1188, 1189, 1276, 1277, 1040, 1041, 1077};
constexpr Tags SHIFT_CLOSE = {1209, 1018, 1021, 1203, 1012, 1038, 1037, 1118, 1111, 1097, 2104, 1098, 1053, 1051,
                              1052, 1050, 1206, 2112, 2113, 1194, 1157, 1213, 1278, 1279, 1040, 1041, 1077};
constexpr Tags REGISTRATION = {1209, 1048, 1018, 1062, 1012, 1037, 1002, 1056, 1001, 1036, 1290, 1013, 1021, 1203, 1009,
                               1187, 1060, 1117, 1017, 1046, 1188, 1189, 1190, 1213, 1274, 1275, 1040, 1041, 1077};
constexpr Tags REGISTRATION_CHANGE_TAIL = {1157, 1205};
constexpr Tags STORAGE_CLOSE = {1209, 1048, 1018, 1021, 1203, 1009, 1187, 1012,
                                1038, 1037, 1157, 1282, 1283, 1040, 1041, 1077};
constexpr Tags CURRENT_STATE = {1209, 1018, 1012, 1038, 1002, 1116, 1097, 2104, 1098,
                                1037, 1213, 1157, 1158, 1280, 1281, 1040, 1041, 1077};

// A document kind: its first and last device type, its document tag and 1077 sign code.
struct DocumentKind {
    std::uint16_t first, last;
    std::uint16_t documentTag;
    unsigned char signCode;
};

constexpr DocumentKind DOCUMENT_KINDS[] = {
    {1, 4, 3, 0x31},    // receipt
    {5, 5, 2, 0x23},    // shift-open report
    {6, 6, 5, 0x24},    // shift-close report
    {7, 7, 1, 0x21},    // registration report
    {8, 8, 6, 0x25},    // fiscal-storage closing report
    {11, 11, 21, 0x28}, // current-state report
    {12, 15, 31, 0x33}, // correction receipt
    {16, 16, 11, 0x22}, // registration-change report
};

DocumentKind kindOf(std::uint16_t type)
{
    for (const DocumentKind &kind : DOCUMENT_KINDS)
        if (type >= kind.first && type <= kind.last)
            return kind;
    return {0, 0, 0, 0x00};
}

std::vector<std::uint16_t> join(std::initializer_list<Tags> parts)
{
    std::vector<std::uint16_t> tags;
    for (const Tags &part : parts)
        tags.insert(tags.end(), part.begin(), part.end());
    return tags;
}

}

using namespace JournalDocuments;

std::uint16_t ElectronicJournal::createTagDocument(std::uint16_t type)
{
    return kindOf(type).documentTag;
}

Utils::TLV ElectronicJournal::createTag1077(std::uint16_t type, std::uint32_t fiscalSign)
{
    const unsigned char sign[6] = {kindOf(type).signCode,
                                   0x04,
                                   static_cast<unsigned char>(fiscalSign >> 24),
                                   static_cast<unsigned char>(fiscalSign >> 16),
                                   static_cast<unsigned char>(fiscalSign >> 8),
                                   static_cast<unsigned char>(fiscalSign)};
    return Utils::TLV(1077, Utils::CmdBuf(sign, sizeof sign));
}

unsigned char ElectronicJournal::createTag1054(std::uint16_t type)
{
    if (isReceipt(type))
        return static_cast<unsigned char>(type);
    if (isCorrection(type))
        return static_cast<unsigned char>(type - 11);
    return 0;
}

std::vector<std::uint16_t> ElectronicJournal::getTLVDocuments(std::uint16_t type) const
{
    if (isReceipt(type))
        return join({RECEIPT_HEAD, m_ffdVersion == 120 ? RECEIPT_TAIL_FFD120 : RECEIPT_TAIL_EARLIER});
    if (isCorrection(type))
        return join({RECEIPT_HEAD, m_ffdVersion == 120 ? CORRECTION_TAIL_FFD120 : RECEIPT_TAIL_EARLIER});
    switch (type) {
    case 5:
        return join({SHIFT_OPEN});
    case 6:
        return join({SHIFT_CLOSE});
    case 7:
        return join({REGISTRATION});
    case 8:
        return join({STORAGE_CLOSE});
    case 11:
        return join({CURRENT_STATE});
    case 16:
        return join({REGISTRATION, REGISTRATION_CHANGE_TAIL});
    default:
        return {};
    }
}

}
