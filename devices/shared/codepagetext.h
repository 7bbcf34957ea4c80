#pragma once

#include <QString>

class QTextCodec;

namespace KktPrintingShared {

// Texts for a printer that prints in a single-byte code page: a character the
// page lacks ("₽", "«" in IBM 866, an emoji) would come out as "?" or a
// blank, so the stand-ins of code-page-substitutes.tsv go in its place ("р",
// '"'). Characters the page has stay as they are, and so does a character
// without a stand-in or whose stand-in the page lacks too.
class CodePageText
{
public:
    // `codecName`: the code page's QTextCodec name ("IBM 866", "Windows-1251").
    explicit CodePageText(const char* codecName);

    // The text as the code page can take it; the text itself when the page
    // has all its characters (or the codec is missing).
    QString fitted(const QString& text) const;

private:
    QTextCodec* m_codec;
};

} // namespace KktPrintingShared
