#include "appcore/flowargsmask.h"

#include "utils/jsonwriter.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// The secrets table. Keys are compared in lower case with "_" and "-"
// removed ("api_token" -> "apitoken").
struct SecretKeys
{
    // A key containing one of these is a secret in every flow.
    QStringList containedEverywhere;
    // A key equal to one of these is a secret in every flow.
    QStringList exactEverywhere;
    // Flows that carry sign-in credentials: a key prefix or an exact flow key.
    QStringList authFlowPrefixes;
    QStringList authFlows;
    // In those flows, a key containing one of these is a secret as well.
    QStringList containedInAuthFlows;
};

const SecretKeys& secretKeys()
{
    static const SecretKeys table{
        {QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("token"), QStringLiteral("secret"),
         QStringLiteral("apikey"), QStringLiteral("privatekey")},
        {QStringLiteral("pass"), QStringLiteral("pin"), QStringLiteral("pincode")},
        {QStringLiteral("auth_")},
        {QStringLiteral("init_user_flow")},
        {QStringLiteral("code"), QStringLiteral("pin"), QStringLiteral("pass")},
    };
    return table;
}

QString normalisedKey(const QString& key)
{
    QString result = key.toLower();
    result.remove(QLatin1Char('_'));
    result.remove(QLatin1Char('-'));
    return result;
}

bool containsAny(const QString& text, const QStringList& parts)
{
    for (const QString& part : parts) {
        if (text.contains(part))
            return true;
    }
    return false;
}

bool isAuthFlow(const QString& flowName)
{
    const SecretKeys& table = secretKeys();
    if (table.authFlows.contains(flowName))
        return true;
    for (const QString& prefix : table.authFlowPrefixes) {
        if (flowName.startsWith(prefix))
            return true;
    }
    return false;
}

const QString maskText = QStringLiteral("***");

QJsonValue maskValue(const QString& flowName, const QJsonValue& value);

QJsonObject maskObject(const QString& flowName, const QJsonObject& object)
{
    // Starts as the object itself (shared, not copied): most arguments have
    // nothing to mask, and only what is masked is written.
    QJsonObject result = object;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (FlowArgsMask::isSecretKey(flowName, it.key()))
            result.insert(it.key(), maskText);
        else if (it.value().isObject() || it.value().isArray())
            result.insert(it.key(), maskValue(flowName, it.value()));
    }
    return result;
}

QJsonValue maskValue(const QString& flowName, const QJsonValue& value)
{
    if (value.isObject())
        return maskObject(flowName, value.toObject());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(maskValue(flowName, item));
        return array;
    }
    return value;
}

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Whether `word` (lower case ASCII) is spelt at `at`, in any case.
bool spelledAt(const QChar* text, qsizetype size, qsizetype at, const char* word)
{
    for (qsizetype k = 0; word[k]; ++k) {
        if (at + k >= size || lowerAscii(text[at + k].unicode()) != char16_t(word[k]))
            return false;
    }
    return true;
}

// The quick pass: whether the text spells a word that every secret key or
// bearer token contains ("pin", "pass", "token", "secret", "key", "bearer").
bool maySpellSecret(const QString& text)
{
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 2 < size; ++i) {
        switch (lowerAscii(data[i].unicode())) {
        case u'p':
            if (spelledAt(data, size, i, "pin") || spelledAt(data, size, i, "pass"))
                return true;
            break;
        case u't':
            if (spelledAt(data, size, i, "token"))
                return true;
            break;
        case u's':
            if (spelledAt(data, size, i, "secret"))
                return true;
            break;
        case u'k':
            if (spelledAt(data, size, i, "key"))
                return true;
            break;
        case u'b':
            if (spelledAt(data, size, i, "bearer"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Where the value that starts at `from` ends: a quoted text up to its closing
// quote (backslash escapes skipped), an object or array up to its matching
// bracket, anything else up to a blank or a separator.
qsizetype valueEnd(const QString& text, qsizetype from)
{
    const qsizetype size = text.size();
    if (from >= size)
        return from;
    const QChar first = text.at(from);
    if (first == u'"' || first == u'\'') {
        for (qsizetype i = from + 1; i < size; ++i) {
            if (text.at(i) == u'\\')
                ++i;
            else if (text.at(i) == first)
                return i + 1;
        }
        return size;
    }
    if (first == u'{' || first == u'[') {
        int depth = 0;
        for (qsizetype i = from; i < size; ++i) {
            const QChar c = text.at(i);
            if (c == u'{' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u']') && --depth == 0)
                return i + 1;
        }
        return size;
    }
    static const QString stops = QStringLiteral(",;&}])\"'");
    qsizetype i = from;
    while (i < size && !text.at(i).isSpace() && !stops.contains(text.at(i)))
        ++i;
    return i;
}

// The value as masked: quotes kept around "***".
QString maskedValue(const QString& text, qsizetype from, qsizetype end)
{
    const QChar first = from < end ? text.at(from) : QChar();
    if ((first == u'"' || first == u'\'') && end - from >= 2 && text.at(end - 1) == first)
        return first + maskText + first;
    return maskText;
}

} // namespace

QString FlowArgsMask::maskedText(const QString& text)
{
    if (!maySpellSecret(text))
        return text;
    // A key (bare or quoted) and its separator; the value is read by hand.
    static const QRegularExpression keyPattern(QStringLiteral(R"((["']?)([A-Za-z_][A-Za-z0-9_\-]*)\1[ \t]*[:=][ \t]*)"));
    static const QRegularExpression bearerPattern(QStringLiteral(R"(\b(bearer)[ \t]+[A-Za-z0-9._~+/=\-]+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString pairsMasked;
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch match = keyPattern.match(text, at);
        if (!match.hasMatch())
            break;
        const qsizetype valueStart = match.capturedEnd(0);
        if (!isSecretKey(QString(), match.captured(2)) || valueStart >= text.size()) {
            at = std::max(match.capturedEnd(2), match.capturedStart(0) + 1);
            continue;
        }
        const qsizetype end = valueEnd(text, valueStart);
        pairsMasked += QStringView(text).mid(copied, valueStart - copied);
        pairsMasked += maskedValue(text, valueStart, end);
        copied = end;
        at = std::max(end, valueStart + 1);
    }
    pairsMasked += QStringView(text).mid(copied);

    QString result;
    copied = 0;
    QRegularExpressionMatchIterator bearers = bearerPattern.globalMatch(pairsMasked);
    while (bearers.hasNext()) {
        const QRegularExpressionMatch match = bearers.next();
        result += QStringView(pairsMasked).mid(copied, match.capturedEnd(1) - copied);
        result += u' ';
        result += maskText;
        copied = match.capturedEnd(0);
    }
    result += QStringView(pairsMasked).mid(copied);
    return result;
}

bool FlowArgsMask::isSecretKey(const QString& flowName, const QString& key)
{
    const SecretKeys& table = secretKeys();
    const QString normal = normalisedKey(key);
    if (table.exactEverywhere.contains(normal) || containsAny(normal, table.containedEverywhere))
        return true;
    return isAuthFlow(flowName) && containsAny(normal, table.containedInAuthFlows);
}

QJsonObject FlowArgsMask::masked(const QString& flowName, const QJsonObject& args)
{
    return maskObject(flowName, args);
}

QString FlowArgsMask::logText(const QString& flowName, const QJsonObject& args)
{
    QByteArray json = JsonWriter::compact(masked(flowName, args));
    if (json.size() > MaxLogBytes)
        json.truncate(MaxLogBytes);
    return QString::fromUtf8(json);
}
