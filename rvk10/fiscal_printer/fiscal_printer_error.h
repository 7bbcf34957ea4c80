#pragma once

#include <cstddef>
#include <string>

namespace Rvk10::Utils {
class Exception;
}

namespace Rvk10::FiscalPrinter {

// An error code with an optional text of its own; the text to show is its own text, or the
// error table's text for the code (rows generated from rvk10/data/errors.tsv).
class FiscalPrinterError {
public:
    struct Row {
        int code;
        const wchar_t *text;
    };
    static const Row table[];
    static const std::size_t tableSize;

    FiscalPrinterError();
    explicit FiscalPrinterError(int code);
    explicit FiscalPrinterError(const Utils::Exception &e);
    virtual ~FiscalPrinterError() = default;

    void init(int code, const std::wstring &description);
    void init(const Utils::Exception &e);
    int code() const { return m_code; }
    std::wstring description() const;
    void reset();

    // The table's text for a code, or "Неизвестная ошибка".
    static std::wstring tableText(int code);

private:
    int m_code;
    std::wstring m_text;
};

}
