// The fiscal storage query of the protocol 5.0 device, documents and counters: the shift and
// document counters, the last document, the last receipt (searched backwards through the
// storage), a document by its number decoded by its type, the data operator's receipt of a
// document and the storage's totals by receipt type.
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstdio>
#include <ctime>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "protocol50/orbek50_fn_output.h"
#include "utils/array_property.h"
#include "utils/double_property.h"
#include "utils/logger.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace FnDocuments {
namespace {

using Fields = Orbek50FiscalPrinter::Fields;

// Packs the number as four bytes, lowest first, the form the storage commands here take it in:
// document 258 (0x0102) becomes 02 01 00 00.
Utils::CmdBuf numberArgument(std::uint32_t number)
{
    return Utils::CmdBuf(std::vector<unsigned char>{
        static_cast<unsigned char>(number & 0xFF), static_cast<unsigned char>((number >> 8) & 0xFF),
        static_cast<unsigned char>((number >> 16) & 0xFF), static_cast<unsigned char>((number >> 24) & 0xFF)});
}

// Renders a fiscal sign as decimal text padded with zeros to at least ten digits, so 12345 becomes
// 0000012345. The callers pass a four-byte value, at most 4294967295, which fits ten digits
// exactly and so keeps the text at one length.
std::wstring fiscalSignText(std::uint64_t sign)
{
    // Room for the twenty digits of the largest 64-bit value and the terminating zero.
    wchar_t text[24];
    std::swprintf(text, 24, L"%010llu", static_cast<unsigned long long>(sign));
    return text;
}

// The receipt type of a storage operation code (tag 1054) in a document of that type; 0 for none.
std::uint32_t receiptTypeOf(unsigned operation, unsigned documentType)
{
    // Types 31 and 41 are the correction documents; the same operation code gives a different
    // receipt type for them. Operation 2 is a sell return in a document of type 3 and a sell
    // return correction in type 31.
    const bool correction = documentType == 31 || documentType == 41;
    switch (operation) {
    case 1:
        return correction ? LIBRVK_RT_SELL_CORRECTION : LIBRVK_RT_SELL;
    case 2:
        return correction ? LIBRVK_RT_SELL_RETURN_CORRECTION : LIBRVK_RT_SELL_RETURN;
    case 3:
        return correction ? LIBRVK_RT_BUY_CORRECTION : LIBRVK_RT_BUY;
    case 4:
        return correction ? LIBRVK_RT_BUY_RETURN_CORRECTION : LIBRVK_RT_BUY_RETURN;
    default:
        return 0;
    }
}

// Tells which document types carry a receipt body. The backwards search and the decoding by type
// both rely on it, so a new receipt type has to be added here and, if it is a correction, in
// receiptTypeOf as well.
bool isReceipt(unsigned type)
{
    return type == 3 || type == 4 || type == 31 || type == 41;
}

void money(Orbek50FnOutput &out, int id, const Orbek50FnAnswer &answer, std::size_t offset, std::size_t width)
{
    out.add(new Utils::DoubleProperty(id, answer.money(offset, width).toDouble()));
}

// Strips the spaces that pad a fixed-width field, at both ends; other blank characters stay. A
// field of spaces alone gives an empty text, and that case must be caught first because substr
// throws when it starts at npos.
std::wstring trimmedText(const Orbek50FnAnswer &answer, std::size_t offset, std::size_t length)
{
    const std::wstring text = answer.text(offset, length);
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// Serves three data types from one counters answer: field 0 is the shift number, 1 the last
// document's number, 2 the receipt number and 3, where present, the documents in the shift. The
// last branch is the last document, the only other type queryFNDocuments sends here.
void shiftCounters(Orbek50FiscalPrinter &device, int type, Orbek50FnOutput &out)
{
    const Fields answer = device.queryFiscal('1', '1');
    if (type == LIBRVK_FNDT_SHIFT) {
        out.integer(LIBRVK_PARAM_SHIFT_NUMBER, Orbek50FnAnswer::textNumber(answer, 0));
        out.integer(LIBRVK_PARAM_RECEIPT_NUMBER, Orbek50FnAnswer::textNumber(answer, 2));
    } else if (type == LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT) {
        // The fourth field is optional in the answer. Without it the query is reported as
        // unsupported, so that a caller can't take a missing count for zero documents.
        if (answer.size() < 4)
            throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
        out.integer(LIBRVK_PARAM_DOCUMENTS_COUNT, Orbek50FnAnswer::textNumber(answer, 3));
    } else {
        const std::uint32_t number = Orbek50FnAnswer::textNumber(answer, 1);
        // The counters give only the number; the date and the fiscal sign come from this second
        // query. It runs before the first output, so its failure leaves no half-filled result.
        const Fields last = device.queryFiscal('1', '2');
        out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, number);
        out.dateTime(LIBRVK_PARAM_DATE_TIME, Orbek50FiscalPrinter::convertDateTimeToUnix(
                                                 Orbek50Fields::string(Orbek50FnAnswer::field(last, 0)), false));
        out.text(LIBRVK_PARAM_FISCAL_SIGN, Orbek50FnAnswer::utf8(last, 6));
    }
}

// Reads documents one by one with command 0x40, newest first, until one is a receipt. With a last
// document 5 and the last receipt at 3 it reads 5, 4 and 3, so the time taken grows with the
// number of documents made since that receipt.
void lastReceiptSearch(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Utils::Exception noReceipt(LIBRVK_ERROR_FN_NO_MORE_DATA, L"В ФН нет запрошенных данных чека");
    // Walks back from the last document; each step goes one number down, so the search ends.
    for (std::uint32_t number = Orbek50FnAnswer::textNumber(device.queryFiscal('1', '1'), 1);; --number) {
        // Must be tested before the number is used or lowered: it is unsigned, and going below 0
        // would wrap to 4294967295 and keep the search running. It also covers a storage with no
        // documents at all.
        if (number == 0)
            throw noReceipt;
        const Orbek50FnAnswer document(device.runFNCommand(0x40, numberArgument(number), -1));
        // An empty answer costs only this document: it is logged and the search moves on to the
        // previous number.
        if (document.size() == 0) {
            Logger::instance()->error(FiscalPrinter::TAG, L"ФН вернул некорретные данные по чеку - пустой ответ");
            continue;
        }
        const unsigned type = document.byte(0);
        if (!isReceipt(type))
            continue;
        // 21 bytes is the end of the last field read below, the sum at 16 with its 5 bytes. A
        // receipt cut short stops the search, so that an older receipt isn't passed off as the
        // last one; lastReceipt then answers with its empty values, since the error code is the
        // same.
        if (document.size() < 21) {
            Logger::instance()->error(FiscalPrinter::TAG,
                                      L"ФН вернул некорретные данные по чеку - недостаточно данных для разбора");
            throw Utils::Exception(LIBRVK_ERROR_FN_NO_MORE_DATA,
                                   L"В ФН нет запрошенных данных чека (некорректный ответ от ФН)");
        }
        // The answer holds the type at 0, the date and time from 2, the document number at 7, the
        // fiscal sign at 11, the operation at 15 and the sum at 16.
        out.dateTime(LIBRVK_PARAM_DATE_TIME, document.dateTime(2));
        out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, static_cast<std::uint32_t>(document.integer(7, 4)));
        out.text(LIBRVK_PARAM_FISCAL_SIGN, fiscalSignText(document.integer(11, 4)));
        out.integer(LIBRVK_PARAM_RECEIPT_TYPE, receiptTypeOf(document.byte(15), type));
        money(out, LIBRVK_PARAM_RECEIPT_SUM, document, 16, 5);
        return;
    }
}

// Turns the absence of a receipt into a successful answer with number 0, a sign of ten zeros, the
// closed receipt type and sum 0. No date is given in that case, so a caller should look at the
// number or the type first.
void lastReceipt(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    try {
        lastReceiptSearch(device, out);
    } catch (const Utils::Exception &error) {
        // Any other error, such as a lost connection, goes on to the caller; swallowing it would
        // make a failed query look like a storage without receipts.
        if (error.code() != LIBRVK_ERROR_FN_NO_MORE_DATA)
            throw;
        out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, 0);
        out.text(LIBRVK_PARAM_FISCAL_SIGN, fiscalSignText(0));
        out.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_CLOSED);
        out.add(new Utils::DoubleProperty(LIBRVK_PARAM_RECEIPT_SUM, 0));
    }
}

// Decodes the data operator's answer to one document: the date and time at the start, 18 bytes of
// the operator's fiscal sign from 5, handed over as raw bytes, and the document number in the four
// bytes from 23 (5 + 18).
void ticket(Orbek50FiscalPrinter &device, std::uint32_t number, Orbek50FnOutput &out)
{
    const Orbek50FnAnswer answer(device.runFNCommand(0x41, numberArgument(number), -1));
    out.dateTime(LIBRVK_PARAM_DATE_TIME, answer.dateTime(0));
    out.add(new Utils::ArrayProperty(LIBRVK_PARAM_OFD_FISCAL_SIGN, answer.slice(5, 18)));
    out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, static_cast<std::uint32_t>(answer.integer(23, 4)));
}

// The bits of the conditions of use (tag 1290) from the work modes and the further modes.
std::uint32_t conditionsOfUse(unsigned modes, unsigned further)
{
    const auto bit = [](unsigned value, int n) { return (value >> n) & 1u; };
    // Gathers single bits of the two mode bytes into the positions of attribute 1290, the ones
    // REGISTRATION_CONDITIONS uses when writing. For modes 0x10 and further 0x01 the result is 0x4
    // | 0x40 = 0x44.
    return bit(further, 3) << 1 | bit(modes, 4) << 2 | bit(modes, 5) << 5 | bit(further, 0) << 6 |
           bit(further, 4) << 8 | bit(modes, 3) << 9 | bit(further, 1) << 10 | bit(further, 2) << 11 |
           bit(further, 5) << 12 | bit(further, 6) << 13;
}

// Decodes the body of a registration (1), a change of its parameters (11) or an archive closing
// (6). The offsets count from the end of the 15-byte document header, which readFNDocument has cut
// off.
void registrationBody(unsigned type, const Orbek50FnAnswer &body, unsigned ffd, Orbek50FnOutput &out)
{
    out.text(1018, trimmedText(body, 0, 12));
    out.text(1037, trimmedText(body, 12, 20));
    // This document's body is read no further than the two texts, so the format version passed for
    // it doesn't matter.
    if (type == 6)
        return;
    out.integer(1062, body.byte(32));
    const unsigned modes = body.byte(33);
    out.flag(1056, modes & 0x01);
    out.flag(1002, modes & 0x02);
    out.flag(1001, modes & 0x04);
    // Up to version 119 each condition is a flag of its own. For later versions bits 3 to 5 are
    // held back here and go into attribute 1290 below.
    if (ffd <= 119) {
        out.flag(1109, modes & 0x08);
        out.flag(1110, modes & 0x10);
        out.flag(1108, modes & 0x20);
    }
    // Tells the short body from the long one. Byte 34 has two meanings: in a short body of type 11
    // it is the reason code 1101, in a long one the further modes. Hence the limit of 36 for that
    // type: a body of exactly 35 bytes ends with the reason code.
    if (body.size() < (type == 1 ? 35u : 36u)) {
        out.flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, false);
        if (type == 11)
            out.flag(1101, body.byte(34) != 0);
        return;
    }
    out.flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, true);
    const unsigned further = body.byte(34);
    if (ffd <= 119) {
        out.flag(1207, further & 0x01);
        out.flag(1193, further & 0x02);
        out.flag(1126, further & 0x04);
        out.flag(1221, further & 0x08);
    } else {
        out.integer(1290, conditionsOfUse(modes, further));
    }
    out.text(1017, trimmedText(body, 35, 12));
    // In the long body the reason for the change is a four-byte value after the 12-byte text, 35 +
    // 12 = 47.
    if (type == 11)
        out.integer(1205, static_cast<std::uint32_t>(body.integer(47, 4)));
}

// Decodes a receipt body: the operation at 0 and the sum at 1 are in both forms, while the archive
// sign, the further sums and attribute 1192 are read only from the extended one.
void receiptBody(Orbek50FiscalPrinter &device, std::uint32_t number, unsigned type, bool extended, bool has1192,
                 const Orbek50FnAnswer &body, Orbek50FnOutput &out)
{
    unsigned operation = body.byte(0);
    // When the body carries no operation, the document is read again with command 0x40, whose
    // whole answer, header included, holds the operation at byte 15.
    if (operation == 0)
        operation = Orbek50FnAnswer(device.runFNCommand(0x40, numberArgument(number), -1)).byte(15);
    out.integer(1054, operation);
    const std::uint32_t receiptType = receiptTypeOf(operation, type);
    // An operation code outside 1 to 4 still goes out raw as 1054; only the derived receipt type
    // is left out.
    if (receiptType != 0)
        out.integer(LIBRVK_PARAM_RECEIPT_TYPE, receiptType);
    money(out, 1020, body, 1, 5);
    if (!extended) {
        out.flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, false);
        return;
    }
    out.flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, true);
    out.add(new Utils::ArrayProperty(LIBRVK_PARAM_FISCAL_SIGN_ARCHIVE, body.slice(6, 12)));
    // The order of the tags is the order of the sums in the storage's answer. Eleven sums of 5
    // bytes from offset 18 end at 18 + 55 = 73, where the text of 1192 begins, so adding or
    // removing a tag shifts that offset too.
    const int sums[] = {1031, 1081, 1215, 1216, 1217, 1102, 1103, 1104, 1105, 1106, 1107};
    std::size_t offset = 18;
    for (int tag : sums) {
        money(out, tag, body, offset, 5);
        offset += 5;
    }
    if (has1192)
        out.text(1192, body.text(73, 16));
}

}
}

// Reads a document in the richest form the storage offers and decodes the common header, then the
// body by type. Types without a decoder here give the header fields only.
void Orbek50FiscalPrinter::readFNDocument(std::uint32_t number, Orbek50FnOutput &out)
{
    using namespace FnDocuments;
    Utils::CmdBuf answer;
    bool extended = extendedDocumentReadState == 1;
    // -1 means it isn't known yet whether command 0x50 works; 1 keeps the extended read and 0 the
    // plain one for later calls. The state is set only after a command has succeeded, so if both
    // fail the next call tries again.
    if (extendedDocumentReadState == -1) {
        try {
            answer = runFNCommand(0x50, numberArgument(number), -1);
            extendedDocumentReadState = 1;
            extended = true;
        } catch (const Utils::Exception &) {
            answer = runFNCommand(0x40, numberArgument(number), -1);
            extendedDocumentReadState = 0;
        }
    } else {
        answer = runFNCommand(extended ? 0x50 : 0x40, numberArgument(number), -1);
    }
    bool has1192 = false;
    if (extended) {
        // An answer to 0x50 starts with a marker of its form. The byte is cut off, and a marker
        // other than 1 or 2 means that the rest has the plain layout, so extended is decided anew
        // for this document.
        const unsigned marker = Orbek50FnAnswer(answer).byte(0);
        answer = answer.mid(1, answer.size());
        extended = marker == 1 || marker == 2;
        if (extended)
            has1192 = Orbek50FnAnswer(answer).byte(0) != 0;
    }
    const Orbek50FnAnswer header(answer);
    // The two forms differ in the first two bytes: the extended one has the flag of 1192 and then
    // the type, the plain one the type and then the flag of the operator's ticket. From byte 2 on
    // the header is the same.
    const unsigned type = header.byte(extended ? 1 : 0);
    if (!extended)
        out.flag(LIBRVK_PARAM_HAS_OFD_TICKET, header.byte(1) != 0);
    out.dateTime(LIBRVK_PARAM_DATE_TIME, header.dateTime(2));
    out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, static_cast<std::uint32_t>(header.integer(7, 4)));
    out.text(LIBRVK_PARAM_FISCAL_SIGN, fiscalSignText(header.integer(11, 4)));
    out.integer(LIBRVK_PARAM_FN_DOCUMENT_TYPE, type);

    // The header takes 15 bytes, so offset 0 of the body is byte 15 of the document.
    const Orbek50FnAnswer body(answer.mid(15, answer.size()));
    switch (type) {
    case 1:
    case 6:
    case 11:
        registrationBody(type, body, type == 6 ? 0 : ffdVersion(), out);
        break;
    case 2:
    case 5: {
        const auto shift = static_cast<std::uint32_t>(body.integer(0, 2));
        out.integer(1038, shift);
        out.integer(LIBRVK_PARAM_SHIFT_NUMBER, shift);
        break;
    }
    case 21: {
        out.integer(1097, static_cast<std::uint32_t>(body.integer(0, 4)));
        std::int64_t firstUnsent = 0;
        // A date of three zero bytes means that no document waits to be sent, and the time stays
        // 0. Converting it would give month -1 and day 0.
        if (body.integer(4, 3) != 0) {
            std::tm day = {};
            // The storage keeps the year from 2000 and the month from 1, std::tm the year from
            // 1900 and the month from 0: bytes 24, 3, 15 become 124, 2, 15, which is 15 March
            // 2024.
            day.tm_year = 100 + body.byte(4);
            day.tm_mon = body.byte(5) - 1;
            day.tm_mday = body.byte(6);
            firstUnsent = Utils::TimeUtils::tmToTime(&day);
        }
        out.dateTime(1098, firstUnsent);
        break;
    }
    default:
        if (isReceipt(type))
            receiptBody(*this, number, type, extended, has1192, body, out);
        break;
    }
}

// Returns false for a data type that isn't its own, writing nothing, so that queryFNData can offer
// the type to queryFNExchange next.
bool Orbek50FiscalPrinter::queryFNDocuments(int type, const Utils::Properties &input, Orbek50FnOutput &out)
{
    using namespace FnDocuments;
    switch (type) {
    case LIBRVK_FNDT_SHIFT:
    case LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT:
    case LIBRVK_FNDT_LAST_DOCUMENT:
        shiftCounters(*this, type, out);
        return true;
    case LIBRVK_FNDT_LAST_RECEIPT:
        lastReceipt(*this, out);
        return true;
    case LIBRVK_FNDT_TICKET_BY_DOC_NUMBER:
        ticket(*this, requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER).asInteger(), out);
        return true;
    case LIBRVK_FNDT_DOCUMENT_BY_NUMBER:
        readFNDocument(requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER).asInteger(), out);
        return true;
    case LIBRVK_FNDT_TOTALS: {
        const std::uint32_t receiptType = requiredInput(input, LIBRVK_PARAM_RECEIPT_TYPE).asInteger();
        const std::uint32_t counters = requiredInput(input, LIBRVK_PARAM_FN_COUNTERS_TYPE).asInteger();
        const int code = receiptCodeOf(receiptType) + 1;
        const Orbek50FnAnswer answer(runFNCommand(
            0x38, Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(counters & 0xFF),
                                                           static_cast<unsigned char>(code)}),
            -1));
        out.integer(LIBRVK_PARAM_RECEIPTS_COUNT, static_cast<std::uint32_t>(answer.integer(0, 4)));
        // The order follows the answer: twelve sums of 6 bytes after the four-byte count end at 4
        // + 72 = 76, where the corrections' count and, at 80, their sum follow. The fixed offsets
        // below depend on the length of this list.
        const int sums[] = {LIBRVK_PARAM_RECEIPTS_SUM,          LIBRVK_PARAM_PAYMENTS_SUM_CASH,
                            LIBRVK_PARAM_PAYMENTS_SUM_ELECTRONICALLY, LIBRVK_PARAM_PAYMENTS_SUM_PREPAID,
                            LIBRVK_PARAM_PAYMENTS_SUM_CREDIT,   LIBRVK_PARAM_PAYMENTS_SUM_OTHER,
                            LIBRVK_PARAM_TAXES_SUM_VAT20,       LIBRVK_PARAM_TAXES_SUM_VAT10,
                            LIBRVK_PARAM_TAXES_SUM_VAT0,        LIBRVK_PARAM_TAXES_SUM_NO,
                            LIBRVK_PARAM_TAXES_SUM_VAT120,      LIBRVK_PARAM_TAXES_SUM_VAT110};
        std::size_t offset = 4;
        for (int id : sums) {
            money(out, id, answer, offset, 6);
            offset += 6;
        }
        out.integer(LIBRVK_PARAM_CORRECTIONS_COUNT, static_cast<std::uint32_t>(answer.integer(76, 4)));
        money(out, LIBRVK_PARAM_CORRECTIONS_SUM, answer, 80, 6);
        return true;
    }
    default:
        return false;
    }
}

}
