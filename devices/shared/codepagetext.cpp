#include "devices/shared/codepagetext.h"

#include "devices/tables/code-page-substitutes.h"

#include <QHash>
#include <QTextCodec>

namespace KktPrintingShared {

namespace {

// The table by the code of its character.
const QHash<char32_t, QString>& substitutes()
{
    static const QHash<char32_t, QString> byCode = [] {
        QHash<char32_t, QString> out;
        for (const CodePageSubstitute& row : codePageSubstitutes) {
            const QList<uint> codes = QString::fromUtf8(row.character).toUcs4();
            if (codes.size() == 1)
                out.insert(codes.front(), QString::fromUtf8(row.substitute));
        }
        return out;
    }();
    return byCode;
}

} // namespace

CodePageText::CodePageText(const char* codecName) : m_codec(QTextCodec::codecForName(codecName))
{
}

QString CodePageText::fitted(const QString& text) const
{
    if (!m_codec || m_codec->canEncode(text))
        return text;
    const QHash<char32_t, QString>& table = substitutes();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QStringView character = QStringView(text).mid(i, pair ? 2 : 1);
        const char32_t code = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const auto substitute = table.constFind(code);
        if (substitute != table.cend() && !m_codec->canEncode(character) && m_codec->canEncode(*substitute))
            out += *substitute;
        else
            out += character;
        i += character.size();
    }
    return out;
}

} // namespace KktPrintingShared
