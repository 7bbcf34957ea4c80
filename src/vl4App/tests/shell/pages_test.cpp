// The page objects, the environment mirror and the settings page.
#include "shelltestsupport.h"

#include "entities/sync.h"
#include "pages/authpage/authpage.h"
#include "pages/departamentpage/departamentpage.h"
#include "pages/orderspage/orderspage.h"
#include "pages/settingspage/settingspage.h"
#include "qmlappenv.h"
#include "services/syncdb/isyncdbservice.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>

namespace {

// Does no work of its own: the tests use it to emit the inherited tableSyncing signal by hand, so
// a page sees a sync going through tables with no connection or thread behind it.
class FakeSync : public ISyncDBService
{
public:
    bool isConnect() override { return false; }
    // An empty future carries no result, so a test must not lead a page to read an answer from it.
    QFuture<QJsonObject> httpRequestFuture(const QJsonObject&) override { return {}; }
    void run() override {}
    void stop() override {}
};

// GoogleTest builds a new fixture for each test, so no test sees another's rows or environment.
// The store is built before the environment and destroyed after it; keep that order. Pages are
// locals of the test bodies, so they are gone before the environment they point to.
class PagesTest : public ::testing::Test
{
protected:
    ShellStore store;
    AppEnv env;
};

// A table name as the sync reports it and the status text expected for it. Both are read as UTF-8,
// because the source texts are Russian.
struct LoadingCase
{
    const char* table;
    const char* text;
};

TEST_F(PagesTest, AuthPageLoadingStatusFollowsTheSync)
{
    FakeSync sync;
    AuthPage page(&env, &sync, nullptr);
    EXPECT_TRUE(page.loadingStatus().isEmpty());
    QSignalSpy changed(&page, &AuthPage::loadingStatusChanged);
    // A table without a text of its own, kkt_task here, empties the status instead of leaving the
    // previous text. The second "hall" shows that a text comes back after an empty one.
    const LoadingCase cases[] = {
        {"hall", "Обновление залов"},         {"config", "Обновление настроек"},
        {"user_general", "Обновление пользователей"}, {"order", "Обновление заказов"},
        {"receipt_item", "Обновление позиций заказов"}, {"kkt_task", ""},
        {"hall", "Обновление залов"},
    };
    int emitted = 0;
    for (const LoadingCase& c : cases) {
        // The status is read straight after the emit with no event loop in between, so the page
        // has to take the signal within the call.
        emit sync.tableSyncing(QString::fromUtf8(c.table));
        ++emitted;
        EXPECT_EQ(page.loadingStatus(), QString::fromUtf8(c.text)) << c.table;
    }
    EXPECT_EQ(changed.count(), emitted); // also when the text stays the same
}

// Only the stable channel shortens the text: "2.0.0", "174" and "stable" give "2.0.0", while
// "beta" gives "2.0.0-174-beta" in both forms, so a build that is not stable can be told apart by
// its short text too.
TEST_F(PagesTest, AuthPageVersionTexts)
{
    struct Case
    {
        const char* channel;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {{"stable", "2.0.0", "2.0.0-174-stable"}, {"beta", "2.0.0-174-beta", "2.0.0-174-beta"}};
    for (const Case& c : cases) {
        EXPECT_EQ(AuthPage::shortVersion("2.0.0", "174", c.channel), QString::fromLatin1(c.shortText));
        EXPECT_EQ(AuthPage::longVersion("2.0.0", "174", c.channel), QString::fromLatin1(c.longText));
    }
    // The page takes them from the environment (the build's version and code).
    AuthPage page(&env, nullptr, nullptr);
    EXPECT_EQ(page.longVersionString(), AuthPage::longVersion(env.versionName.value(), env.versionCode.value(),
                                                               QStringLiteral("stable")));
    // The short text equals the bare version name only for the stable channel, so this check, like
    // the one before it, holds only while the page's channel is stable.
    EXPECT_EQ(page.shortVersionString(), env.versionName.value());
}

// The page is built before the sections are filled, so the values checked must come from the
// environment at the time of reading, not from a copy taken in the constructor.
TEST_F(PagesTest, AuthPageInfoReadsTheCurrentSections)
{
    AuthPage page(&env, nullptr, nullptr);
    QSignalSpy info(&page, &AuthPage::infoChanged);
    TermianlConfig terminal;
    terminal.terminalName = QStringLiteral("Kitchen 1");
    env.terminalConfig.setValue(terminal);
    CommonConfig common;
    common.partner_name = QStringLiteral("Partner");
    common.support_phone = QStringLiteral("+100");
    env.commonConfig.setValue(common);
    EXPECT_EQ(page.terminalName(), QStringLiteral("Kitchen 1"));
    EXPECT_EQ(page.partner(), QStringLiteral("Partner"));
    EXPECT_EQ(page.supportPhone(), QStringLiteral("+100"));
    // Support mode takes precedence over the configured name: the section still holds "Kitchen 1",
    // but the page answers "#support".
    env.supportMode.setValue(true);
    EXPECT_EQ(page.terminalName(), QStringLiteral("#support"));
    // One notification for each of the three writes: the terminal section, the common section and
    // the support mode.
    EXPECT_EQ(info.count(), 3);
    EXPECT_TRUE(page.useHttps());
}

// The sign-in page's count of the changes still to go to the cloud, as a
// binding reads it (anew on each notification): it goes up with the rows
// written, record rows and requests alike, and down to 0 when the cloud took
// them all.
TEST_F(PagesTest, TheUnsentCountFollowsTheOutboxBothWays)
{
    AuthPage page(&env, nullptr, nullptr);
    // This copy is renewed only when the page notifies. Reading the page directly in the waits
    // below would hide a missing notification; the copy would stay at its old number and the wait
    // would fail.
    int shown = page.countUnsyncEntity();
    QObject::connect(&page, &AuthPage::countUnsyncEntityChanged, &page, [&] { shown = page.countUnsyncEntity(); });
    // The row's own uuid differs from that of the record it carries ("a" and "a-record"). The
    // calls that mark rows as sent name the row's uuid, so mixing the two up would leave the count
    // too high.
    const auto row = [](const QString& uuid) {
        Sync sync;
        sync.uuid = uuid;
        sync.entity_uuid = uuid + QStringLiteral("-record");
        sync.name = QStringLiteral("receipt_item");
        sync.body = QJsonObject{{QStringLiteral("uuid"), sync.entity_uuid}};
        sync.updated_at = 1;
        return sync;
    };
    // Two record rows here and one request on the next line go in by different calls, yet they
    // must add up to a single count of 3.
    env.syncModel.insert(QList<Sync>{row(QStringLiteral("a")), row(QStringLiteral("b"))}).waitForFinished();
    env.syncModel.insertHttpSyncs({row(QStringLiteral("c"))}).waitForFinished();
    // The write has finished, but the page's notification may still be on its way, so the test
    // waits for it instead of comparing at once.
    EXPECT_TRUE(waitUntil([&] { return shown == 3; })) << shown;

    // Takes off the two record rows only: 3 - 2 leaves the request, which needs its own call below
    // to reach 0.
    env.syncModel.synced({QStringLiteral("a"), QStringLiteral("b")}).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return shown == 1; })) << shown;
    env.syncModel.httpSynced({QStringLiteral("c")}).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return shown == 0; })) << shown;
    // A recount of the store says the same.
    env.syncModel.update().waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return page.countUnsyncEntity() == 0; }));
    // The copy must still be 0 after the recount, so no late notification may have brought an old
    // number back.
    EXPECT_EQ(shown, 0);
}

// The kitchen's rows and the shift are in place before the pages are built, and the change of the
// order table then makes the lists load. The counts are read only after both view models have
// settled.
TEST_F(PagesTest, ListPageCountsFollowTheirModels)
{
    store.fillKitchen();
    ShellStore::openShift(env);
    DepartamentPage departments(&env);
    OrdersPage orders(&env);
    QSignalSpy departmentCount(&departments, &DepartamentPage::allDepartamentsCountChanged);
    QSignalSpy orderCount(&orders, &OrdersPage::allOrdersValueChanged);
    emit env.tablesChanged(TableSet{QStringLiteral("order")});
    // An assertion that ends the test: the counts below mean nothing while a list is still
    // loading.
    ASSERT_TRUE(settle(*departments.departmentsViewModel()));
    ASSERT_TRUE(settle(*orders.ordersViewModel()));
    // At least one, not exactly one, because the number of reloads on the way to the final count
    // is not part of what is checked.
    EXPECT_GE(departmentCount.count(), 1);
    EXPECT_EQ(departments.allDepartamentsCount(), 3);
    EXPECT_GE(orderCount.count(), 1);
    EXPECT_EQ(orders.allOrdersValue(), 2);

    QSignalSpy given(&orders, &OrdersPage::isEnabledGivenChanged);
    QSignalSpy packaged(&orders, &OrdersPage::isEnabledPackagedChanged);
    // Changes a copy and writes the whole section back, so the terminal's other fields keep their
    // values.
    TermianlConfig terminal = env.terminalConfig.value();
    terminal.is_given = true;
    env.terminalConfig.setValue(terminal);
    EXPECT_EQ(given.count(), 1);
    // The packaged flag notifies although it stays false: a write of the terminal section
    // announces both flags, whichever field changed.
    EXPECT_EQ(packaged.count(), 1);
    EXPECT_TRUE(orders.isEnabledGiven());
    EXPECT_FALSE(orders.isEnabledPackaged());
}

TEST_F(PagesTest, MirrorStartsFromTheStoredShiftAndFollowsTheEnvironment)
{
    {
        // Built while no shift is open, in a scope of its own so that it is gone before the shift
        // opens. The next mirror must then find the open shift at construction, with no change
        // signal to help it.
        QmlAppEnv closed(&env);
        EXPECT_FALSE(closed.isGeneralShiftOpened());
    }
    ShellStore::openShift(env);
    QmlAppEnv mirror(&env);
    EXPECT_TRUE(mirror.isGeneralShiftOpened());
    EXPECT_TRUE(mirror.isOnline());

    // A write from the screens changes the mirror only, and always notifies.
    QSignalSpy online(&mirror, &QmlAppEnv::isOnlineChanged);
    // The mirror is already online, so this write changes nothing and still has to notify; with
    // the next one that makes 2.
    mirror.setIsOnline(true);
    mirror.setIsOnline(false);
    EXPECT_EQ(online.count(), 2);
    EXPECT_TRUE(env.isOnline.value());
    // The mirror now says offline while the environment says online. Going through false gives the
    // environment a real change to announce, and its value then replaces the one the screen wrote.
    env.isOnline.setValue(false);
    env.isOnline.setValue(true);
    EXPECT_TRUE(mirror.isOnline());

    QSignalSpy opened(&mirror, &QmlAppEnv::isGeneralShiftOpenedChanged);
    // The shift is closed by setting closed_at on a copy and writing it back. The mirror derives
    // its flag from the shift's contents, since a closed shift is still a value in the
    // environment.
    Shift closedShift = env.generalShift.value();
    closedShift.closed_at = 2000;
    closedShift.updated_at = 2000;
    env.generalShift.setValue(closedShift);
    EXPECT_FALSE(mirror.isGeneralShiftOpened());
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(PagesTest, MirrorUserTextsComeFromTheUserList)
{
    store.fillKitchen();
    QmlAppEnv mirror(&env);
    QSignalSpy first(&mirror, &QmlAppEnv::userFirstnameChanged);
    QSignalSpy last(&mirror, &QmlAppEnv::userLastnameChanged);
    QSignalSpy role(&mirror, &QmlAppEnv::userRoleNameChanged);

    // No user in the list has this id. The three texts must still be announced, or a screen would
    // go on showing the previous user's name.
    User missing;
    missing.id = 42;
    env.currentUser.setValue(missing);
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(last.count(), 1);
    EXPECT_EQ(role.count(), 1);
    EXPECT_TRUE(mirror.userFirstname().isEmpty());

    // Only the id is set, so the names expected below can come from nowhere but the user list.
    User anna;
    anna.id = 7;
    env.currentUser.setValue(anna);
    env.userModel.update().waitForFinished(); // the list's reset refreshes the texts
    ASSERT_TRUE(waitUntil([&] { return mirror.userFirstname() == QLatin1String("Anna"); }));
    EXPECT_EQ(mirror.userLastname(), QStringLiteral("Ivanova"));
    EXPECT_EQ(mirror.userRoleName(), QStringLiteral("Waiter"));
}

// --- settings -----------------------------------------------------------------

class SettingsPageTest : public PagesTest
{
protected:
    // The stored settings and the default locale outlive a single test and both decide how a page
    // starts. Clearing the one and fixing the other keeps the machine and earlier runs out of the
    // result.
    void SetUp() override
    {
        QSettings().clear();
        QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    }
    // Runs after the test body's pages are destroyed, so whatever they stored is cleared as well.
    void TearDown() override
    {
        QSettings().clear();
        QLocale::setDefault(QLocale::system());
    }
    // Asks the application, not a page, for a known text. The source text is Russian and comes
    // back unchanged when no translation is installed, so English here proves that one is in
    // effect.
    static QString translated() { return QCoreApplication::translate("AuthPage", "Обновление залов"); }
    // Keeps the model's order, so comparing the lists checks the order of the themes as well as
    // their names.
    static QStringList themeNames(const SettingsPage& page)
    {
        QStringList names;
        for (const QJsonValue& entry : page.themeModel())
            names << entry.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
};

// One start of the page: what was stored, the system locale, and the theme and language that must
// result. The name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
struct StoredCase
{
    const char* name;
    // An invalid variant means that the key is not written at all, which differs from a stored
    // empty text. A variant also allows values that are no text, such as a list or a number.
    QVariant theme;
    QVariant lang;
    const char* locale;
    const char* expectedTheme;
    const char* expectedLang;
};

class StoredSettingsTest : public SettingsPageTest, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(StoredSettingsTest, StartsFrom)
{
    const StoredCase& c = GetParam();
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    {
        // The scope ends before the page is built, so the values are handed over by the time its
        // constructor reads them.
        QSettings settings;
        if (c.theme.isValid())
            settings.setValue("theme", c.theme);
        if (c.lang.isValid())
            settings.setValue("lang", c.lang);
    }
    SettingsPage page(&env);
    EXPECT_EQ(page.currentTheme(), QString::fromLatin1(c.expectedTheme));
    EXPECT_EQ(page.currentLang().value("action").toString(), QString::fromLatin1(c.expectedLang));
    EXPECT_EQ(page.isTranslationLoaded(), QByteArray(c.expectedLang) == "en_US");
    EXPECT_EQ(translated(), QByteArray(c.expectedLang) == "en_US" ? QStringLiteral("Updating halls")
                                                                  : QStringLiteral("Обновление залов"));
    // The theme list speaks the language it starts in.
    const QStringList themes = QByteArray(c.expectedLang) == "en_US"
                                   ? QStringList{QStringLiteral("Light"), QStringLiteral("Dark")}
                                   : QStringList{QStringLiteral("Светлая"), QStringLiteral("Темная")};
    EXPECT_EQ(themeNames(page), themes);
}

// The locale counts only when no language is stored: an English one gives en_US, a German one
// falls back to ru_RU. A stored but unknown or empty language gives ru_RU even under an English
// locale. A theme that is not offered gives "dark".
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSettingsTest,
    ::testing::Values(StoredCase{"nothing_russian_locale", {}, {}, "ru_RU", "dark", "ru_RU"},
                      StoredCase{"nothing_english_locale", {}, {}, "en_US", "dark", "en_US"},
                      StoredCase{"nothing_german_locale", {}, {}, "de_DE", "dark", "ru_RU"},
                      StoredCase{"stored_light_english", "light", "en_US", "ru_RU", "light", "en_US"},
                      StoredCase{"unknown_theme_and_lang", "purple", "de_DE", "en_US", "dark", "ru_RU"},
                      StoredCase{"not_texts", QVariant(QStringList{"a", "b"}), QVariant(42), "ru_RU", "dark",
                                 "ru_RU"},
                      StoredCase{"empty_texts", "", "", "en_US", "dark", "ru_RU"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsPageTest, SetLangAppliesStoresAndAsksForRetranslation)
{
    SettingsPage page(&env);
    QSignalSpy retranslate(&page, &SettingsPage::retranslateUI);
    QSignalSpy lang(&page, &SettingsPage::currentLangChanged);
    QSignalSpy themes(&page, &SettingsPage::themeModelChanged);

    // The page starts in Russian, as the settings are empty and the locale is ru_RU, so this is a
    // real change. The theme names are translated texts, hence the theme list must be announced
    // again too.
    page.setLang(QStringLiteral("en_US"));
    EXPECT_EQ(translated(), QStringLiteral("Updating halls"));
    EXPECT_EQ(themeNames(page), (QStringList{QStringLiteral("Light"), QStringLiteral("Dark")}));
    EXPECT_EQ(themes.count(), 1);
    EXPECT_EQ(page.currentLang().value("name").toString(), QStringLiteral("English"));
    EXPECT_EQ(QSettings().value("lang").toString(), QStringLiteral("en_US"));

    // Going back has to take the English translation out again, since Russian is the source text
    // itself.
    page.setLang(QStringLiteral("ru_RU"));
    EXPECT_EQ(translated(), QStringLiteral("Обновление залов"));
    EXPECT_EQ(themeNames(page), (QStringList{QStringLiteral("Светлая"), QStringLiteral("Темная")}));
    EXPECT_EQ(QSettings().value("lang").toString(), QStringLiteral("ru_RU"));

    page.setLang(QStringLiteral("de_DE")); // refused: nothing changes
    EXPECT_EQ(QSettings().value("lang").toString(), QStringLiteral("ru_RU"));
    EXPECT_EQ(page.currentLang().value("action").toString(), QStringLiteral("ru_RU"));
    // Three calls, two accepted: the refused de_DE adds to neither count.
    EXPECT_EQ(retranslate.count(), 2);
    EXPECT_EQ(lang.count(), 2);
}

// In English every table's loading text is English.
TEST_F(SettingsPageTest, LoadingTextsInEnglish)
{
    // The language is switched before the sign-in page exists. The translation belongs to the
    // application, so it reaches a page that knows nothing of this one.
    SettingsPage settings(&env);
    settings.setLang(QStringLiteral("en_US"));
    FakeSync sync;
    AuthPage page(&env, &sync, nullptr);
    // Ё and ё are listed separately because they lie outside the А-я range.
    const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    for (const char* table : {"config", "user_general", "shift", "menu", "department", "receipt", "receipt_item",
                              "hall", "table", "order"}) {
        emit sync.tableSyncing(QString::fromLatin1(table));
        EXPECT_FALSE(page.loadingStatus().isEmpty()) << table;
        // The departments' and the receipts' texts stay Russian in every language.
        const bool staysRussian = QLatin1String(table) == QLatin1String("department")
                               || QLatin1String(table) == QLatin1String("receipt");
        EXPECT_EQ(page.loadingStatus().contains(cyrillic), staysRussian)
            << table << ": " << page.loadingStatus().toStdString();
    }
}

TEST_F(SettingsPageTest, SetThemeTakesOnlyOfferedThemes)
{
    SettingsPage page(&env);
    EXPECT_EQ(page.themeModel().size(), 2);
    EXPECT_EQ(page.langModel().size(), 2);
    QSignalSpy theme(&page, &SettingsPage::currentThemeChanged);
    // The page starts with "dark", so this call is the one change. The unknown and the null name
    // after it must neither notify nor overwrite the stored "light".
    page.setTheme(QStringLiteral("light"));
    page.setTheme(QStringLiteral("purple"));
    page.setTheme(QString());
    EXPECT_EQ(page.currentTheme(), QStringLiteral("light"));
    EXPECT_EQ(QSettings().value("theme").toString(), QStringLiteral("light"));
    EXPECT_EQ(theme.count(), 1);
}

} // namespace
