/*
 * Brings stored text, the configured currency and configured images into a form a printed document
 * can carry, keeping no data between calls and answering an unusable image or a null environment
 * with an empty value instead of an error.
 */
#include "services/printing/documenttext.h"

#include "appcore/appenv.h"

#include <QByteArray>
#include <QRegularExpression>

namespace Printing {

QString plainText(const QString& text)
{
    QString clean = text;
    // Replacement is one for one, so the length stays the same and "a", tab, "b" becomes "a b".
    for (QChar& ch : clean) {
        const QChar::Category category = ch.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || ch == QChar::LineSeparator
            || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    }
    return clean;
}

QString documentCurrency(const AppEnv* env)
{
    return env ? plainText(env->currency.value()) : QString();
}

QByteArray imageDataUrl(const QString& configured)
{
    static const QRegularExpression dataUrl(
        QStringLiteral("^data:image/(png|jpeg|jpg|gif|bmp);base64,([A-Za-z0-9+/=\\s]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=\\s]+$"));
    const QString text = configured.trimmed();
    if (text.isEmpty())
        return {};
    if (dataUrl.match(text).hasMatch())
        return text.toLatin1();
    if (!base64.match(text).hasMatch())
        return {};
    // Bare base64 may be wrapped over several lines, so its whitespace is dropped before the PNG
    // prefix is put in front.
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    return QByteArrayLiteral("data:image/png;base64,") + compact.toLatin1();
}

} // namespace Printing
