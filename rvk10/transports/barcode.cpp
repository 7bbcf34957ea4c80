#include "transports/barcode.h"

#include <cstring>
#include <zint.h>

#include "transports/image.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils::Graphic {

namespace {

[[noreturn]] void invalid()
{
    throw Exception(LIBRVK_ERROR_INVALID_BARCODE_PARAMS, std::wstring());
}

struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

// Right-aligned in a field of n characters filled with '0' (a text of n - 1 characters or
// fewer); a text of n + 1 characters has its check digit given, which is removed here.
std::wstring fillTo(const std::wstring &text, std::size_t n, bool &checkDigitGiven)
{
    checkDigitGiven = false;
    if (text.size() <= n - 1)
        return std::wstring(n - text.size(), L'0') + text;
    if (text.size() == n + 1) {
        checkDigitGiven = true;
        return text.substr(0, n);
    }
    return text;
}

}

Barcode::Barcode(const std::wstring &text, librvk_barcode_type type, bool printText, librvk_barcode_correction correction,
                 int columns, int version, bool invert, int height)
    : m_type(type)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw Exception(LIBRVK_ERROR_INVALID_BARCODE_PARAMS, std::wstring());
    symbol->input_mode = UNICODE_MODE;
    symbol->option_1 = 0;
    symbol->option_2 = 0;
    symbol->option_3 = 0;
    symbol->height = static_cast<float>(height);
    symbol->border_width = 0;
    symbol->output_options = 0;
    symbol->show_hrt = printText ? 1 : 0;
    std::strcpy(symbol->fgcolour, invert ? "ffffff" : "000000");
    std::strcpy(symbol->bgcolour, invert ? "000000" : "ffffff");

    std::wstring prepared = text;
    bool checkDigitGiven = false;
    bool humanReadableText = false;
    switch (type) {
    case LIBRVK_BT_EAN_8:
        if (text.size() >= 9)
            invalid();
        prepared = fillTo(text, 7, checkDigitGiven);
        symbol->symbology = BARCODE_EANX;
        humanReadableText = true;
        break;
    case LIBRVK_BT_EAN_13:
        if (text.size() >= 14)
            invalid();
        prepared = fillTo(text, 12, checkDigitGiven);
        symbol->symbology = BARCODE_EANX;
        humanReadableText = true;
        break;
    case LIBRVK_BT_UPC_A:
        if (text.size() > 12)
            invalid();
        prepared = fillTo(text, 11, checkDigitGiven);
        symbol->symbology = BARCODE_UPCA;
        humanReadableText = true;
        break;
    case LIBRVK_BT_UPC_E:
        if (text.size() > 8)
            invalid();
        prepared = fillTo(text, 7, checkDigitGiven);
        symbol->symbology = BARCODE_UPCE;
        humanReadableText = true;
        break;
    case LIBRVK_BT_CODE_39:
        if (prepared.size() >= 2) {
            if (prepared.back() == L'*')
                prepared.pop_back();
            if (!prepared.empty() && prepared.front() == L'*')
                prepared.erase(0, 1);
        }
        symbol->symbology = BARCODE_CODE39;
        break;
    case LIBRVK_BT_CODE_93: symbol->symbology = BARCODE_CODE93; break;
    case LIBRVK_BT_CODE_128: symbol->symbology = BARCODE_CODE128; break;
    case LIBRVK_BT_CODABAR: symbol->symbology = BARCODE_CODABAR; break;
    case LIBRVK_BT_ITF: symbol->symbology = BARCODE_C25INTER; break;
    case LIBRVK_BT_ITF_14:
        if (text.size() > 14)
            invalid();
        prepared = fillTo(text, 13, checkDigitGiven);
        symbol->symbology = BARCODE_ITF14;
        break;
    case LIBRVK_BT_GS1_128: symbol->symbology = BARCODE_EAN128; break;
    case LIBRVK_BT_QR:
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = 4;
        symbol->option_1 = correction;
        symbol->option_2 = version;
        break;
    case LIBRVK_BT_PDF417:
        symbol->symbology = BARCODE_PDF417;
        symbol->option_1 = correction - 1;
        symbol->option_2 = columns;
        break;
    default:
        throw Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    }

    const std::string data = Encodings::to_char(prepared, Encodings::UTF8);
    const int result = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char *>(data.data()),
                                                  static_cast<int>(data.size()), 0);
    // Warnings (below ZINT_ERROR) still come with a symbol.
    if (result >= ZINT_ERROR)
        throw Exception(LIBRVK_ERROR_INVALID_BARCODE_PARAMS,
                        StringUtils::format(L"%ls (%ls)", L"Не удалось сформировать штрихкод",
                                            Encodings::to_wchar(symbol->errtxt, Encodings::UTF8).c_str()));
    const std::string readable(reinterpret_cast<const char *>(symbol->text));
    m_modifiedText = humanReadableText ? Encodings::to_wchar(readable, Encodings::UTF8) : prepared;
    if (checkDigitGiven && readable != Encodings::to_char(text, Encodings::UTF8))
        invalid();

    m_image.reset(Image::create(static_cast<unsigned long>(symbol->bitmap_width),
                                static_cast<unsigned long>(symbol->bitmap_height)));
    const unsigned char *rgb = reinterpret_cast<const unsigned char *>(symbol->bitmap);
    for (int y = 0; y < symbol->bitmap_height; ++y)
        for (int x = 0; x < symbol->bitmap_width; ++x) {
            const unsigned char *c = rgb + 3 * (static_cast<std::size_t>(y) * symbol->bitmap_width + x);
            m_image->setPixel(static_cast<unsigned long>(x), static_cast<unsigned long>(y), Pixel(c[0], c[1], c[2]));
        }
}

Barcode::~Barcode() = default;

bool Barcode::is2D() const
{
    return m_type == LIBRVK_BT_QR || m_type == LIBRVK_BT_PDF417 || m_type == LIBRVK_BT_AZTEC;
}

}
