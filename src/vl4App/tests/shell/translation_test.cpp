// The English translation covers the sign-in road (sign-in, language, version,
// loading, PIN and lock pages) and the flows' error titles, so that none of
// those screens mixes Russian into English; a text that stays Russian in both
// languages would have no English form of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

namespace {

struct Text
{
    const char* context;
    const char* source;
    const char* english; // nullptr: the text stays Russian
};

const Text Texts[] = {
    {"LoginDomainWidget", "Введите данные для входа", "Enter your login details"},
    {"LoginDomainWidget", "Домен", "Domain"},
    {"LoginDomainWidget", "Обязательное поле", "Required field"},
    {"LoginDomainWidget", "Войти", "Login"},
    {"LanguageSelectWidget", "Выбор языка", "Select language"},
    {"LanguageSelectWidget", "Сохранить", "Save"},
    {"AuthPage", "Версия приложения %1", "Application version %1"},
    {"BlockPage", "Версия приложения %1", "Application version %1"},
    {"LoadingPage", "Техническая поддержка", "Technical support"},
    {"LoadingPage", "Пожалуйста ожидайте...%1", "Please wait...%1"},
    {"AuthPage", "Обновление заказов", "Updating orders"},
    {"LoginCodeWidget", "Введите код авторизации", "Enter the authorization code"},
    {"LoginCodeWidget", "Техническая поддержка", "Technical support"},
    {"LoginCodeWidget", "Выйти из приложения", "Quit the application"},
    {"BlockPage", "Неверный код", "Wrong code"},
    {"AuthPage", "Обновление цехов", "Updating departments"},
    {"AuthPage", "Обновление чеков", "Updating receipts"},
    {"QObject", "Невозможно изменить статус", "Cannot change the status"},
    {"QObject", "Общая смена еще не открыта", "The general shift is not open yet"},
    {"QObject", "Позиция меню в стоп-листе", "The menu item is on the stop list"},
    {"QObject", "Не удалось сохранить изменения для синхронизации",
     "The changes could not be saved for synchronisation"},
    {"QObject", "Неверное количество", "Invalid quantity"},
    {"QObject", "Количество не может быть больше %1", "The quantity cannot be more than %1"},
    {"QObject", "Стол не найден", "Table not found"},
};

} // namespace

TEST(TranslationTest, EnglishCoversTheSignInRoadAndTheFlowTitles)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/en_US.qm")));
    for (const Text& text : Texts) {
        SCOPED_TRACE(std::string(text.context) + " / " + text.source);
        const QString translated = english.translate(text.context, text.source);
        if (text.english)
            EXPECT_EQ(translated, QString::fromUtf8(text.english));
        else
            EXPECT_TRUE(translated.isEmpty()) << "stays Russian, but reads " << translated.toStdString();
    }
}
