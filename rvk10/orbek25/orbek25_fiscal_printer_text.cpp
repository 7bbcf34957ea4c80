// Free text on a protocol 2.x register: lines plain or formatted, wrapped to the receipt
// width, the cliche, the non-fiscal document's end and the items put aside to be printed
// before or after the next document.
#include <memory>

#include "librvk10_constants.h"
#include "fiscal_printer/fiscal_printer_error.h"
#include "fiscal_printer/receipt/item_barcode.h"
#include "fiscal_printer/receipt/item_picture.h"
#include "fiscal_printer/receipt/item_picture_from_memory.h"
#include "fiscal_printer/receipt/item_text.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "utils/bool_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;

namespace {

// Goes before each byte of a double-width line, not once per line.
constexpr unsigned char DOUBLE_WIDTH_PREFIX = 0x09;
constexpr int SETTING_NO_AUTO_CLICHE = 62;
constexpr int SETTING_CUT_AFTER_CLICHE = 69;
// The model that prints pictures from its line buffer, placed by alignment.
constexpr int MODEL_PRINTS_BY_ALIGNMENT = 76;

// Uses the last property of that id, so a repeated input overrides the earlier one; read is not
// called when there is none.
template <class T>
T inputOr(const Utils::Properties &input, int id, T fallback, T (*read)(const Utils::Property &))
{
    const Utils::Property *p = input.getLast(id);
    return p ? read(*p) : fallback;
}

int asInt(const Utils::Property &p) { return static_cast<int>(p.asInteger()); }
bool asBool(const Utils::Property &p) { return p.asBool(); }
std::wstring asText(const Utils::Property &p) { return p.asString(); }

}

// Builds one text item from the inputs, then prints it at once or hands it to a queue, depending
// on the defer value.
void OrbekFiscalPrinter::printText(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    std::wstring text = inputOr<std::wstring>(input, LIBRVK_PARAM_TEXT, std::wstring(), asText);
    // Empty text becomes a space, so that an empty line is still printed.
    if (text.empty())
        text = L" ";
    const int wrap = inputOr(input, LIBRVK_PARAM_TEXT_WRAP, 0, asInt);
    const int alignment = inputOr(input, LIBRVK_PARAM_ALIGNMENT, 0, asInt);
    // Checked before the casts to the enumerations below, which would accept any number.
    if (alignment < 0 || alignment > 2 || wrap < 0 || wrap > 2)
        throw Orbek25Bytes::driverError(LIBRVK_ERROR_INVALID_ALIGNMENT);
    // The cast to unsigned turns a negative input into a very large number, so the single
    // upper-bound test below catches it too: -1 becomes 0 just as 16 does.
    const unsigned brightness = static_cast<unsigned>(inputOr(input, LIBRVK_PARAM_BRIGHTNESS, 0, asInt));
    const unsigned linespacing = static_cast<unsigned>(inputOr(input, LIBRVK_PARAM_LINESPACING, 0, asInt));
    auto item = std::make_unique<Receipt::ItemText>();
    item->setText(text);
    item->setDoubleWidth(inputOr(input, LIBRVK_PARAM_FONT_DOUBLE_WIDTH, false, asBool));
    item->setDoubleHeight(inputOr(input, LIBRVK_PARAM_FONT_DOUBLE_HEIGHT, false, asBool));
    item->setFont(inputOr(input, LIBRVK_PARAM_FONT, -1, asInt));
    item->setAlignment(static_cast<librvk_alignment>(alignment));
    item->setWrap(static_cast<librvk_text_wrap>(wrap));
    item->setBrightness(brightness > 15 ? 0 : static_cast<int>(brightness));
    item->setLinespacing(linespacing > 9 ? 0 : static_cast<int>(linespacing));
    switch (inputOr(input, LIBRVK_PARAM_DEFER, 0, asInt)) {
    case LIBRVK_DEFER_NONE: doPrintText(item.get()); break;
    // The queue takes over the item; doPrintPreText prints it and doPrintPostText later drops it.
    case LIBRVK_DEFER_PRE: m_preItems.push_back(std::move(item)); break;
    case LIBRVK_DEFER_POST: m_postItems.push_back(std::move(item)); break;
    case LIBRVK_DEFER_OVERLAY: m_overlayTexts.push_back(*item); break;
    default: break;
    }
}

// Splits the text to the width in characters and sends each piece as a command of its own.
void OrbekFiscalPrinter::doPrintText(const Receipt::ItemText *item)
{
    updateReceiptLineLength();
    int width = m_receiptLineLength;
    // Halved before the narrow-line reduction: a width of 48 gives 24, then 22. The other order
    // would give 23.
    if (item->isDoubleWidth())
        width /= 2;
    if (m_narrowLine)
        width -= 2;
    for (const std::wstring &line : Utils::StringUtils::splitByLength(item->getText(), width, item->getAlignment(), item->getWrap()))
        doPrintText(line, item->getFont(), item->getLinespacing(), item->getBrightness(), item->isDoubleWidth(), item->isDoubleHeight());
}

// Sends one line that is already split; nothing is wrapped here.
void OrbekFiscalPrinter::doPrintText(const std::wstring &line, int font, int linespacing, int brightness, bool doubleWidth,
                                     bool doubleHeight)
{
    CmdBuf text = CmdBuf::fromString(line, Utils::Encodings::P2_TEXT);
    // Covers an empty piece from the split, so a blank line still has a byte to print.
    if (text.empty())
        text = CmdBuf::fromString(std::string(" "));
    // Bytes 41 42 become 09 41 09 42. The sent text doubles in length, which is why the width was
    // halved before splitting.
    if (doubleWidth) {
        CmdBuf wide;
        for (unsigned char byte : text) {
            wide.push_back(DOUBLE_WIDTH_PREFIX);
            wide.push_back(byte);
        }
        text = wide;
    }
    CmdBuf command;
    // The long form is needed only for a font, spacing, brightness or double height. Double width
    // alone stays with the short command, as it is carried in the text bytes.
    if (font > 0 || linespacing > 0 || brightness > 0 || doubleHeight) {
        // A value of -1 means not given and is sent as 0; spacing and brightness keep their low
        // four bits.
        const unsigned char head[] = {0x87, 0x00, 0x01, static_cast<unsigned char>(font == -1 ? 0 : font),
                                      static_cast<unsigned char>(doubleHeight ? 0x01 : 0x03),
                                      static_cast<unsigned char>(linespacing == -1 ? 0 : linespacing & 0x0F),
                                      static_cast<unsigned char>(brightness == -1 ? 0 : brightness & 0x0F),
                                      0x01, 0x01, 0x00, 0x00, 0x00};
        command = CmdBuf(head, sizeof(head));
    } else {
        command.push_back(0x4C);
    }
    query(command + text, -1, OrbekTransport30::NoResult);
}

void OrbekFiscalPrinter::doPrintCliche()
{
    const unsigned char bytes[] = {0x6C};
    query(CmdBuf(bytes, sizeof(bytes)), -1, 0);
}

void OrbekFiscalPrinter::printCliche(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doPrintCliche();
}

void OrbekFiscalPrinter::beginNonFiscalDocument(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
}

// Only an explicit false for the footer takes the first branch; a missing input counts as true and
// closes the document through mode 2.
void OrbekFiscalPrinter::endNonFiscalDocument(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *footer = input.getLast(LIBRVK_PARAM_PRINT_FOOTER);
    if (footer && !footer->asBool()) {
        Utils::Properties setting = doReadSettingHigh(SETTING_NO_AUTO_CLICHE);
        // An empty answer counts as off, so the cliche is then printed.
        const bool manual = !setting.empty() && setting.list().front()->asBool();
        setting.reset();
        if (!manual) {
            const Utils::BoolProperty cut(LIBRVK_PARAM_SETTING_VALUE, true);
            // Must come before the cliche is printed, since the setting governs the cut that
            // follows it.
            doWriteSettingHighIfCan(SETTING_CUT_AFTER_CLICHE, cut);
            doPrintCliche();
        }
    } else {
        setMode(2);
        const unsigned char bytes[] = {0x73};
        query(CmdBuf(bytes, sizeof(bytes)), -1, 0);
    }
    // Asked on both paths once the commands are done; the answer itself is not used.
    doModeQuery(-1);
}

// The casts rely on kind() matching the real class, so a new item class needs its own kind and
// case here.
void OrbekFiscalPrinter::printDeferred(const Receipt::Item &item)
{
    switch (item.kind()) {
    case Receipt::Item::Text: doPrintText(static_cast<const Receipt::ItemText *>(&item)); break;
    case Receipt::Item::Barcode: doPrintBarcode(static_cast<const Receipt::ItemBarcode *>(&item)); break;
    case Receipt::Item::PictureFromMemory:
        doPrintPictureFromMemory(static_cast<const Receipt::ItemPictureFromMemory *>(&item));
        break;
    case Receipt::Item::Picture: {
        const auto &picture = static_cast<const Receipt::ItemPicture &>(item);
        // An item without a picture is skipped silently.
        if (!picture.picture())
            break;
        if (m_deviceModel == MODEL_PRINTS_BY_ALIGNMENT)
            doPrintPictureBuffered(picture.picture(), picture.alignment());
        else
            doPrintPicture(picture.picture(), picture.offset());
        break;
    }
    default: break;
    }
}

// The first failure stops the rest and is thrown on with its code unchanged and the cause in the
// text. The queue is not emptied here; that happens in doPrintPostText.
void OrbekFiscalPrinter::doPrintPreText()
{
    for (const auto &item : m_preItems) {
        try {
            printDeferred(*item);
        } catch (const Exception &e) {
            // Falls back to the table's text for the code, so that the brackets in the message are
            // not left empty by a missing description.
            const std::wstring cause = e.description().empty() ? FiscalPrinterError::tableText(e.code()) : e.description();
            throw Exception(e.code(), Utils::StringUtils::format(L"Ошибка при печати дополнительного клише (%ls)", cause.c_str()));
        }
    }
}

// Unlike the items printed before, a failure here is swallowed item by item, so one bad item does
// not keep the others or the cliche from being tried.
void OrbekFiscalPrinter::doPrintPostText()
{
    if (!m_postItems.empty()) {
        for (const auto &item : m_postItems) {
            try {
                printDeferred(*item);
            } catch (const Exception &) {
            }
        }
        try {
            doPrintCliche();
        } catch (const Exception &) {
        }
        // Reached only when there were items to print after the document; otherwise neither the
        // cliche nor this call is made.
        enableAutoCliche();
    }
    // Both queues are emptied together, so the items serve one document and are not repeated on
    // the next.
    m_preItems.clear();
    m_postItems.clear();
}

}
