/*
 * Builds the printer test page line by line from the application's settings. The constructor fixes
 * the document kind and the currency, and init() reads the version, venue and terminal values as
 * they are at that moment and appends them between two rules. It must run before the document is
 * printed, and once per document, since each call appends the lines again.
 */
#include "services/printing/printtestdocument.h"

#include "appcore/appenv.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/doctext.h"
#include "services/printing/documenttext.h"

namespace Printing {

PrintTestDocument::PrintTestDocument(AppEnv* env)
    : AbstractPrintableDocument(255, documentCurrency(env)), m_env(env)
{
}

QFuture<void> PrintTestDocument::init()
{
    // Without an environment the page is still built, from default-constructed settings and empty
    // strings, so each label is printed with nothing from the environment after it.
    const PointConfig point = m_env ? m_env->pointConfig.value() : PointConfig();
    const TermianlConfig terminal = m_env ? m_env->terminalConfig.value() : TermianlConfig();
    const auto line = [this](const QString& text) { append(new DocText(text)); };
    append(new DocText(QStringLiteral("ТЕСТОВЫЙ ЧЕК"), Qt::AlignCenter));
    append(new DocLine);
    line(QStringLiteral("Текущее время: %1").arg(formatDateTime(QStringLiteral("now"), QStringLiteral("dd.MM.yyyy hh:mm"))));
    line(QStringLiteral("Версия: %1").arg(m_env ? m_env->versionName.value() : QString()));
    line(QStringLiteral("Код версии: %1").arg(m_env ? m_env->versionCode.value() : QString()));
    line(QStringLiteral("Канал распространения: %1").arg(m_env ? m_env->releaseChannel.value() : QString()));
    line(QStringLiteral("Домен: %1").arg(plainText(m_env ? m_env->domain.value() : QString())));
    line(QStringLiteral("Точка: %1").arg(plainText(point.pointName)));
    line(plainText(point.address));
    line(QStringLiteral("Часовой пояс: %1").arg(plainText(point.timezone)));
    line(QStringLiteral("Терминал: %1").arg(plainText(terminal.terminalName)));
    line(QStringLiteral("Валюта: %1").arg(plainText(currency)));
    append(new DocLine);
    return QtFuture::makeReadyFuture();
}

} // namespace Printing
