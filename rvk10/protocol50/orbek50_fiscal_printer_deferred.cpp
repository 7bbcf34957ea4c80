// What the driver prints around a document on the protocol 5.0 device: the additional header
// and footer lines (kept in the device's cache file) and the items deferred to the start or
// the end of the next document.
#include "protocol50/orbek50_fiscal_printer.h"

#include <json/value.h>

#include "fiscal_printer/fiscal_printer_error.h"
#include "fiscal_printer/receipt/item_picture.h"
#include "fiscal_printer/receipt/item_script.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_cliche_markup.h"
#include "transports/image.h"
#include "utils/cache_fields.h"
#include "utils/encodings.h"
#include "utils/json_utils.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The description of a driver error, or the standard text of its code.
std::wstring describedError(const Utils::Exception &error)
{
    return FiscalPrinterError(error).description();
}

// Cuts at each line feed and keeps empty pieces, so "a\n\nb" gives three lines and "a\n" gives "a"
// and an empty line. Empty text gives no lines at all, which is how the printing methods tell that
// nothing is set.
std::list<std::wstring> linesOf(const std::wstring &text)
{
    std::list<std::wstring> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(L'\n', start);
        // The last piece has no line feed after it and runs to the end of the text, and the loop
        // ends with it.
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return lines;
        start = end + 1;
    }
}

}

// Sets the list in memory and then the cache field under cacheKey, so the new lines work at once
// and loadAdditionalLines can restore them later. Without a cache file they last only as long as
// this object does.
void Orbek50FiscalPrinter::setAdditionalLines(const Utils::Properties &input, std::list<std::wstring> &lines,
                                              const char *cacheKey)
{
    const std::wstring text = requiredInput(input, LIBRVK_PARAM_TEXT).asString();
    lines = linesOf(text);
    // The undivided text is stored, in UTF-8. loadAdditionalLines splits it with the same linesOf,
    // so both ways give the same list.
    if (!cacheFileName().empty())
        Utils::setCacheField(cacheFileName(), cacheKey, Utils::Encodings::to_char(text, Utils::Encodings::UTF8));
}

void Orbek50FiscalPrinter::setHeaderLines(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    setAdditionalLines(input, additionalHeaderLines, Utils::CACHE_ADDITIONAL_HEADER);
}

void Orbek50FiscalPrinter::setFooterLines(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    setAdditionalLines(input, additionalFooterLines, Utils::CACHE_ADDITIONAL_FOOTER);
}

// Carries the lines from the JSON settings numbered -1 (header) and -2 (footer) over to the cache
// file. It fills only the file, not the lists in memory, so loadAdditionalLines has to run after
// it for the moved lines to be printed.
void Orbek50FiscalPrinter::moveOldAdditionalLines()
{
    if (cacheFileName().empty())
        return;
    const std::pair<int, const char *> moved[] = {{-1, Utils::CACHE_ADDITIONAL_HEADER}, {-2, Utils::CACHE_ADDITIONAL_FOOTER}};
    for (const auto &[number, field] : moved) {
        const Json::Value old = readJsonSetting(number);
        if (old.isNull())
            continue;
        // A value that is not a string is kept as its JSON text, so the number 5 becomes the line
        // "5".
        const auto text = [](const Json::Value &value) {
            return value.isString() ? value.asString()
                                    : Utils::Encodings::to_char(Utils::JsonUtils::jsonToStringFast(value), Utils::Encodings::UTF8);
        };
        // The array ["a", "b"] becomes "a\nb", the form that setAdditionalLines stores and linesOf
        // splits again.
        std::string lines;
        if (old.isArray()) {
            // A list of lines: one text, a line each.
            for (Json::ArrayIndex i = 0; i < old.size(); ++i)
                lines += (i ? "\n" : "") + text(old[i]);
        } else {
            lines = text(old);
        }
        Utils::setCacheField(cacheFileName(), field, Json::Value(lines));
        // The old setting goes only after the cache field is written. If the write throws, the
        // setting is still there for another attempt.
        removeJsonSetting(number);
    }
}

// Replaces both lists with what the cache file holds. A field that is not a string gives an empty
// list, while a missing cache file name leaves the lists as they were.
void Orbek50FiscalPrinter::loadAdditionalLines()
{
    if (cacheFileName().empty())
        return;
    const auto load = [&](const char *key) {
        const Json::Value value = Utils::getCacheField(cacheFileName(), key);
        return value.isString() ? linesOf(Utils::Encodings::to_wchar(value.asString(), Utils::Encodings::UTF8))
                                : std::list<std::wstring>();
    };
    additionalHeaderLines = load(Utils::CACHE_ADDITIONAL_HEADER);
    additionalFooterLines = load(Utils::CACHE_ADDITIONAL_FOOTER);
}

// Any value other than the three named ones gets the count of the items meant for after the
// positions.
std::size_t Orbek50FiscalPrinter::deferredCount(int defer) const
{
    switch (defer) {
    case LIBRVK_DEFER_PRE:
        return preDocumentItems.size();
    case LIBRVK_DEFER_POST:
        return postDocumentItems.size();
    case LIBRVK_DEFER_OVERLAY:
        return overlayItems.size();
    default:
        return afterPositionsItems.size();
    }
}

// Drops what was deferred for the current document. doEndDocument calls it on success and on
// failure, and doCancelDocument before it talks to the device, so that items do not slip into a
// later document.
void Orbek50FiscalPrinter::clearDocumentLists()
{
    preDocumentItems.clear();
    postDocumentItems.clear();
    overlayItems.clear();
    afterPositionsItems.clear();
}

// The kind decides the cast, so an item must report the kind of its real class. Kinds without a
// branch here are passed over silently.
void Orbek50FiscalPrinter::doPrintItem(const Receipt::Item &item)
{
    switch (item.kind()) {
    case Receipt::Item::Text:
        doPrintText(static_cast<const Receipt::ItemText &>(item));
        break;
    case Receipt::Item::Barcode:
        doPrintBarcode(static_cast<const Receipt::ItemBarcode &>(item));
        break;
    case Receipt::Item::Picture: {
        const auto &picture = static_cast<const Receipt::ItemPicture &>(item);
        // An item may carry no picture, and then nothing is printed and no error is raised.
        if (picture.picture())
            doPrintPicture(*picture.picture(), picture.offset());
        break;
    }
    case Receipt::Item::Script: {
        const auto &script = static_cast<const Receipt::ItemScript &>(item);
        doRunUserScript(script.id(), script.params(), -1);
        break;
    }
    default:
        break;
    }
}

// Joins all the lines into one formatted text and prints it with a single call. An empty list
// returns before the paper query, so nothing is asked of the device.
void Orbek50FiscalPrinter::doPrintAdditionalCliche(const std::list<std::wstring> &lines)
{
    if (lines.empty())
        return;
    // The low 32 bits of the first value are the line width in pixels. The high 32 bits hold the
    // font width and have to be masked off.
    const int lineWidth = static_cast<int>(getPaperInfo(-1).first & 0xFFFFFFFFu);
    std::wstring markup;
    for (const std::wstring &line : lines) {
        // The separator is two characters, a backslash and the letter n, and not a line feed.
        if (!markup.empty())
            markup += L"\\n";
        markup += Orbek50ClicheMarkup::encode(line, lineWidth);
    }
    doPrintFormatText(markup);
}

// Unlike the footer, a header that fails stops the caller: the error goes on with its code kept
// and its description wrapped. The return value tells whether the cliche was printed here.
bool Orbek50FiscalPrinter::doPrintPreCliche(bool printCliche)
{
    try {
        if (printCliche)
            doPrintCliche(2);
        doPrintAdditionalCliche(additionalHeaderLines);
    } catch (const Utils::Exception &error) {
        throw Utils::Exception(error.code(), Utils::StringUtils::format(L"Ошибка при печати дополнительного клише (%ls)",
                                                                        describedError(error).c_str()));
    }
    return printCliche;
}

bool Orbek50FiscalPrinter::doPrintPreItems(bool printCliche)
{
    std::list<std::unique_ptr<Receipt::Item>> items;
    // The items are taken out of the member list before printing, so they are used up even when
    // one of them fails. Whoever needs to know whether there were any must ask before this call.
    items.swap(preDocumentItems);
    bool printed = false;
    try {
        // The cliche is printed only when items follow it, and the result is true only if it was
        // printed here.
        if (printCliche && !items.empty()) {
            doPrintCliche(2);
            printed = true;
        }
        for (const std::unique_ptr<Receipt::Item> &item : items)
            doPrintItem(*item);
    } catch (const Utils::Exception &error) {
        throw Utils::Exception(error.code(), Utils::StringUtils::format(L"Ошибка при печати дополнительного клише (%ls)",
                                                                        describedError(error).c_str()));
    }
    return printed;
}

// By this point the document itself is done, so a failure is only logged and returned as false.
bool Orbek50FiscalPrinter::printClicheBottom()
{
    try {
        doPrintCliche(1);
        return true;
    } catch (const Utils::Exception &error) {
        Logger::instance()->warn(FiscalPrinter::TAG, L"Ошибка печати нижней части клише (%ls)",
                                 describedError(error).c_str());
        return false;
    }
}

// Takes the items out of the member list as doPrintPreItems does, but goes on past a failed one.
// The result tells whether the bottom of the cliche was printed after them.
bool Orbek50FiscalPrinter::doPrintPostItems(bool printCliche)
{
    std::list<std::unique_ptr<Receipt::Item>> items;
    items.swap(postDocumentItems);
    for (const std::unique_ptr<Receipt::Item> &item : items) {
        try {
            doPrintItem(*item);
        } catch (const std::exception &) {
            // A failed item does not keep the others or the document's end from printing.
        }
    }
    return printCliche && printClicheBottom();
}

// Prints the footer lines first and the bottom of the cliche under them. A footer that fails is
// logged and does not stop the cliche.
bool Orbek50FiscalPrinter::doPrintPostCliche(bool printCliche)
{
    try {
        doPrintAdditionalCliche(additionalFooterLines);
    } catch (const Utils::Exception &error) {
        Logger::instance()->warn(FiscalPrinter::TAG, L"Ошибка печати нижней части дополнительного клише (%ls)",
                                 describedError(error).c_str());
    }
    return printCliche && printClicheBottom();
}

// Puts the cliche at the top once: before the header lines if there are any, otherwise before the
// deferred items. With neither, nothing is printed here.
void Orbek50FiscalPrinter::printPreItemsFull()
{
    if (!additionalHeaderLines.empty()) {
        doPrintPreCliche(true);
        if (!preDocumentItems.empty())
            doPrintPreItems(false);
    } else if (!preDocumentItems.empty()) {
        doPrintPreItems(true);
    }
}

// The bottom of the cliche has to come last. With items and footer lines, doPrintPostItems gets
// false and returns false, so cliche stays true and doPrintPostCliche prints it under the footer.
// With items alone, doPrintPostItems prints it itself.
void Orbek50FiscalPrinter::printPostItemsFull()
{
    bool cliche = true;
    if (!postDocumentItems.empty())
        cliche = !doPrintPostItems(additionalFooterLines.empty());
    if (!additionalFooterLines.empty())
        doPrintPostCliche(cliche);
}

}
