// The operations that bind a protocol 5.0 register to its fiscal storage (registration, a new
// storage, new registration parameters, closing the storage's archive), each a fiscal report
// with the attributes written between its two commands; the check of attribute texts for
// control characters; and raw fiscal storage commands.
#include "protocol50/orbek50_fiscal_printer.h"

#include <algorithm>
#include <functional>
#include <string>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/array_property.h"
#include "utils/number.h"
#include "utils/property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The attributes whose texts may hold no control characters.
const int PLAIN_TEXT_TAGS[] = {1009, 1021, 1026, 1030, 1036, 1041, 1044, 1046, 1048, 1060, 1073, 1074, 1075,
                               1085, 1086, 1117, 1171, 1177, 1179, 1187, 1188, 1191, 1192, 1197, 1208, 1225,
                               1227, 1231, 1246, 1254, 1262, 1264, 1265, 1272, 1274, 1275, 1276, 1277, 1278,
                               1279, 1280, 1281, 1282, 1283, 1292, 1300, 1301, 1302, 1303, 1304, 1305, 1306,
                               1307, 1308, 1309, 1320, 1321, 1322, 1323, 1324, 1325, 2101};

// The registration conditions of format 1.2 given as booleans, and their bits of attribute 1290.
const std::pair<int, unsigned> REGISTRATION_CONDITIONS[] = {
    {1221, 0x2},
    {1110, 0x4},
    {1108, 0x20},
    {1207, 0x40},
    {LIBRVK_PARAM_TRADE_MARKED_PRODUCTS, 0x100},
    {1109, 0x200},
    {1193, 0x400},
    {1126, 0x800},
    {LIBRVK_PARAM_PAWN_SHOP_ACTIVITY, 0x1000},
    {LIBRVK_PARAM_INSURANCE_ACTIVITY, 0x2000},
    {LIBRVK_PARAM_VENDING, 0x4000},
    {LIBRVK_PARAM_CATERING, 0x8000},
    {LIBRVK_PARAM_WHOLESALE, 0x10000},
};

// fnOperation tells only these two types apart by name; the rest go to the device by their number
// in the command that begins the report.
const int FNOP_REGISTRATION = 0;
const int FNOP_CLOSE_ARCHIVE = 3;

// The format code the registration report is begun with.
std::string ffdCodeOf(const Utils::Property *version)
{
    // A missing version and an unlisted one both give "2". The codes are digits because
    // fnOperation later compares them as numbers.
    if (!version)
        return "2";
    switch (version->asInteger()) {
    case 110: return "3";
    case 120: return "4";
    case 100: throw Utils::Exception(LIBRVK_ERROR_INVALID_FFD_VERSION, std::wstring());
    default: return "2";
    }
}

}

// Rejects a listed text attribute that holds a byte below 0x20, such as a tab or a line break;
// other tags pass unchecked, since their values may be binary. The position in the message counts
// bytes from 1: a tab in the third byte is reported at 3.
void Orbek50FiscalPrinter::checkCodingFNTags(int tag, const Utils::CmdBuf &value)
{
    if (std::find(std::begin(PLAIN_TEXT_TAGS), std::end(PLAIN_TEXT_TAGS), tag) == std::end(PLAIN_TEXT_TAGS))
        return;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (value.constData()[i] < 0x20)
            throw Utils::Exception(LIBRVK_ERROR_NON_PRINTABLE_CHAR,
                                   Utils::StringUtils::format(L"Непечатаемые символы в реквизите %d (позиция %d)", tag,
                                                              static_cast<int>(i + 1)));
}

// Writes the additional attribute and data of a report under the tags the caller names: 1282 and
// 1283 for closing the archive, 1274 and 1275 for the registration reports. Either may be absent.
void Orbek50FiscalPrinter::writeAdditionalTags(const Utils::Properties &input, int attributeTag, int dataTag)
{
    if (const Utils::Property *attribute = input.getLast(LIBRVK_PARAM_ADDITIONAL_ATTRIBUTE))
        writeTagValue(attributeTag, attribute->asArrayWithEncoding(getAttributesEncoding()), true);
    if (const Utils::Property *data = input.getLast(LIBRVK_PARAM_ADDITIONAL_DATA)) {
        // Text is converted to the attributes' encoding, a byte array goes out unchanged, and data
        // of another type are skipped without an error.
        if (data->type() == Utils::Property::String)
            writeTagValue(dataTag, data->asArrayWithEncoding(getAttributesEncoding()), true);
        else if (data->type() == Utils::Property::ByteArray)
            writeTagValue(dataTag, data->asArray(), true);
    }
}

// Makes one report in a fixed order: finish an interrupted print, print the header items, begin
// the report, write the attributes, close it, then journal it and print the footer items. The
// attributes must lie between the two commands, as they belong to the open document.
void Orbek50FiscalPrinter::fnOperation(const Utils::Properties &input, Utils::Properties &output,
                                       const Utils::Properties &)
{
    // A registration or a storage operation changes what the registration data tell.
    forgetRegistrationData();
    const Utils::Property *typeInput = input.getLast(LIBRVK_PARAM_FN_OPERATION_TYPE);
    const int type =
        static_cast<int>((typeInput ? *typeInput : requiredInput(input, LIBRVK_PARAM_FN_OPERATION_TYPE)).asInteger());
    const Utils::Property *electronicInput = input.getLast(LIBRVK_PARAM_REPORT_ELECTRONICALLY);
    const bool electronic = electronicInput && electronicInput->asBool();

    cacheDocumentNumber();
    bool continued = false;
    const Status status = doGetStatusBytes();
    doContinuePrintIfNeeded(status, &continued);
    // If the document whose printing was just continued is the very one this call asks for, the
    // report already exists, and returning here keeps it from being made a second time.
    if (continued) {
        const unsigned unfinished = status.documentCode();
        if (type == FNOP_CLOSE_ARCHIVE ? unfinished == 8 : (unfinished == 7 || unfinished == 16))
            return;
    }

    // An electronic report has no paper, so the header and footer prints are both skipped for it.
    if (!electronic) {
        const bool printed = !additionalHeaderLines.empty() && doPrintPreCliche(true);
        if (!preDocumentItems.empty())
            doPrintPreItems(!printed);
    }
    // Bit 1 asks for an electronic report and bit 4 announces items before the document: an
    // electronic report with such items gives 5. The closing command has only the bit for the
    // items after it.
    const int flags1 = (electronic ? 1 : 0) + (hasPreDocumentItems() ? 4 : 0);
    const int flags2 = hasPostDocumentItems() ? 4 : 0;

    // Runs the steps of an open report and returns true if they went through. On an error
    // doCheckDocumentPrintResult decides: if it returns, the document counts as made, so it is
    // journalled and false is returned; if it throws, the open document is cancelled and the
    // check's error goes to the caller.
    const auto guarded = [&](const std::function<void()> &steps) {
        try {
            steps();
        } catch (const Utils::Exception &error) {
            try {
                doCheckDocumentPrintResult(error);
            } catch (const Utils::Exception &) {
                try {
                    doCancelDocument(true);
                } catch (const Utils::Exception &) {
                    // The check's error is the one to report.
                }
                // Rethrows the check's error, not one from the cancelling, whose own handler has
                // ended by this point.
                throw;
            }
            writeLastFiscalDocumentToJournalIgnoreError(false);
            return false;
        }
        return true;
    };

    bool finished = false;
    if (type == FNOP_CLOSE_ARCHIVE) {
        // The beginning command stays outside guarded: if it fails there is no open report to
        // check or cancel, and the error goes straight to the caller.
        queryFiscal('d', 'A', {Orbek50Fields::decimal(flags1)});
        finished = guarded([&] {
            writeAdditionalTags(input, 1282, 1283);
            writeFNTags(input, output);
            queryFiscal('d', 'B', {Orbek50Fields::decimal(flags2)});
        });
    } else {
        const std::string ffd = ffdCodeOf(input.get(1209));
        Fields begin = {Orbek50Fields::decimal(flags1)};
        if (type >= 0 && type <= 3)
            begin.push_back(Orbek50Fields::decimal(type));
        begin.push_back(Orbek50Fields::text(ffd));
        try {
            queryFiscal('d', '1', begin);
        } catch (const Utils::Exception &error) {
            // The version is part of this command, so a complaint about the format is reported to
            // the caller as an unsuitable version.
            if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                throw Utils::Exception(LIBRVK_ERROR_INVALID_FFD_VERSION, std::wstring());
            throw;
        }
        finished = guarded([&] {
            // Below code 4 the conditions are written as separate attributes, and a caller who
            // gives 1290 has built the mask already; in both cases the input goes out as it is.
            if (std::stoi(ffd) < 4 || input.isExists(1290)) {
                writeFNTags(input, output);
            } else {
                // Works on a copy because the conditions are taken out of it: each one leaves the
                // list, even when false, and goes into the mask instead of being written
                // separately. With 1221 and 1108 true and 1207 false the mask is 0x2 | 0x20 =
                // 0x22.
                Utils::Properties rest(input);
                unsigned mask = 0;
                for (const auto &[id, bit] : REGISTRATION_CONDITIONS) {
                    if (const Utils::Property *condition = rest.get(id)) {
                        if (condition->asBool())
                            mask |= bit;
                        rest.removeAll(id);
                    }
                }
                writeFNTags(rest, output);
                // Written even when no condition is set, so the report carries 1290 with the value
                // 0.
                writeTagValue(1290, Utils::Property::numberToArray(Utils::Number(mask), false), true);
            }
            if (type == FNOP_REGISTRATION) {
                if ((ffd == "1" || ffd == "2") && !input.isExists(1101))
                    writeTagValue(1101, Utils::CmdBuf(1), true);
                else if (!input.isExists(1205))
                    writeTagValue(1205, Utils::CmdBuf(4), true);
            }
            writeAdditionalTags(input, 1274, 1275);
            queryFiscal('d', '2', {Orbek50Fields::decimal(flags2)});
        });
    }
    // The report was completed by way of an error and is already in the journal; writing it again
    // and printing the footer are skipped.
    if (!finished)
        return;

    writeLastFiscalDocumentToJournalIgnoreError(false);
    // The report may have changed the attributes kept from earlier reads, so they have to be read
    // anew.
    resetCachedAttrubutes();
    if (!electronic) {
        // The items come before the footer lines here, the reverse of the header, where the lines
        // come first.
        bool cliche = true;
        if (!postDocumentItems.empty())
            cliche = !doPrintPostItems(additionalFooterLines.empty());
        if (!additionalFooterLines.empty())
            doPrintPostCliche(cliche);
    }
}

// Sends a raw storage command: the first byte of the buffer is the code and the rest its argument,
// so 41 02 01 00 00 asks for the operator's ticket of document 258, just as ticket does.
void Orbek50FiscalPrinter::runFnCommand(const Utils::Properties &input, Utils::Properties &output,
                                        const Utils::Properties &)
{
    // A raw command may change the registration, and its meaning isn't examined here, so the kept
    // registration data are dropped before each one.
    forgetRegistrationData();
    const Utils::CmdBuf buffer = requiredInput(input, LIBRVK_PARAM_COMMAND_BUFFER).asArray();
    const Utils::Property *timeoutInput = optionalInput(input, LIBRVK_PARAM_TIMEOUT_ENQ);
    const Utils::Property *noAnswerInput = optionalInput(input, LIBRVK_PARAM_NO_NEED_ANSWER);
    const bool noAnswer = noAnswerInput && noAnswerInput->asBool();
    const unsigned char code = buffer[0];
    int lastError = 0;
    const Fields answer = doRunCommand(CHANNEL_FISCAL, '4', static_cast<char>(code), {buffer.mid(1, buffer.size())},
                                       lastError, timeoutInput ? static_cast<int>(timeoutInput->asInteger()) : -1,
                                       noAnswer, false);
    // The answer parameter is added in every successful case, as an empty array when no answer was
    // wanted or none came, so a caller can read it without checking that it exists.
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_ANSWER_BUFFER,
                                              noAnswer || answer.empty() ? Utils::CmdBuf() : answer[0]));
}

}
