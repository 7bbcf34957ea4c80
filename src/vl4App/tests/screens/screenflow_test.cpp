// The kitchen terminal's screens against the cloud stand-in: the screen flow
// from the domain sign-in to the settings, a screenshot of every page in both
// themes, and a receipt item moved through its kitchen statuses by touch and by
// the numeric keypad until the change is in the cloud.
#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"
#include "pages/receiptitemspage/receiptitemspage.h"
#include "qmlappcore.h"
#include "refusedport.h"
#include "screensession.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QList>
#include <QMap>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

ScreenSession& session()
{
    return ScreenSession::instance();
}

// A further "Борщ" of order 19 with a note, added in the cloud: its id, its
// age and the age of its last change in seconds.
QJsonObject borschWithNote(int id, const QString& note, int ageSeconds, int changedSeconds)
{
    return QJsonObject{{"id", id},
                       {"uuid", QStringLiteral("2f000000-0000-4000-8000-00000000%1").arg(id, 4, 10, QLatin1Char('0'))},
                       {"receipt_uuid", "1e000000-0000-4000-8000-000000000019"},
                       {"nomenclature_uuid", "a0000000-0000-4000-8000-000000000201"},
                       {"menu_id", 101},
                       {"recipe_id", 301},
                       {"menu_price", 35000},
                       {"price", 35000},
                       {"recipe_price", 35000},
                       {"quantity", 1},
                       {"total", 35000},
                       {"is_recipe_change", 0},
                       {"comment", note},
                       {"in_work", 1},
                       {"status", "pending"},
                       {"created_at", QStringLiteral("@now-%1").arg(ageSeconds)},
                       {"created_by", 4},
                       {"updated_at", QStringLiteral("@now-%1").arg(changedSeconds)}};
}

// Skips the step when its page is not in the module (yet).
#define SKIP_WITHOUT_PAGE(type)                                                                                        \
    if (!pageInModule(QStringLiteral(type))) {                                                                         \
        GTEST_SKIP() << "QLUI/Pages/" type ".qml is not in the module: this step is skipped";                          \
    }

// Starts every test from a signed-in terminal on the departments page.
class ScreenFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ScreenSetup::startError.isEmpty()) << ScreenSetup::startError.toStdString();
        ScreenSession& s = session();
        if (!s.loaded()) {
            // Main.qml names every page: while one of them is still missing it
            // cannot load, and the whole walk waits for it.
            QStringList missing;
            for (const char* page : {"AuthPage", "LoadingPage", "BlockPage", "DepartamentPage", "OrdersPage",
                                     "ReceiptItemsPage", "RecipePage", "SettingsPage"}) {
                if (!pageInModule(QLatin1String(page)))
                    missing << QStringLiteral("QLUI/Pages/%1.qml").arg(QLatin1String(page));
            }
            if (!missing.isEmpty())
                GTEST_SKIP() << "not in the module yet: " << missing.join(QStringLiteral(", ")).toStdString()
                             << " (Main.qml: " << s.loadError().toStdString() << ")";
            FAIL() << s.loadError().toStdString();
        }
        // The sign-in test photographs the pages of the walk; the others only
        // need its end.
        const bool checks = QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()) ==
                            QLatin1String("SignInLoadingAndPinLeadToTheDepartments");
        const QString problem = s.signIn(checks);
        if (problem.startsWith(QLatin1String("missing:")))
            GTEST_SKIP() << problem.toStdString();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    // Back to the departments page through the header's tool bar.
    void toDepartments()
    {
        ScreenSession& s = session();
        while (s.depth() > 4 && !s.isA(s.currentPage(), QStringLiteral("DepartamentPage"))) {
            s.key(Qt::Key_Backspace);
            const int before = s.depth();
            ASSERT_TRUE(s.waitFor([&] { return s.depth() < before; }))
                << "Backspace does not leave " << s.currentPageType().toStdString();
            ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
        }
        if (!s.isA(s.currentPage(), QStringLiteral("DepartamentPage")))
            tapTab(0, QStringLiteral("DepartamentPage"));
    }

    // Taps the header's tool-bar tab `index` and waits for its page.
    void tapTab(int index, const QString& page)
    {
        ScreenSession& s = session();
        QQuickItem* tab = s.findNamed(s.window()->contentItem(), QStringLiteral("toolBarTab%1").arg(index));
        ASSERT_NE(tab, nullptr) << "the header shows no tool-bar tab " << index;
        ASSERT_TRUE(s.tap(tab));
        ASSERT_TRUE(s.waitForPage(page)) << "tab " << index << " shows " << s.currentPageType().toStdString()
                                         << " instead of " << page.toStdString();
    }

    static QString text(const QJsonValue& value)
    {
        return value.isString() ? value.toString() : QString::number(value.toDouble(), 'g', 15);
    }

    // The stand-in's rows of a table by their key column.
    static QHash<QString, QJsonObject> rowsBy(const QJsonArray& rows, const QString& key)
    {
        QHash<QString, QJsonObject> byKey;
        for (const QJsonValue& row : rows)
            byKey.insert(text(row.toObject().value(key)), row.toObject());
        return byKey;
    }

    static bool truthy(const QJsonValue& value)
    {
        return value.isBool() ? value.toBool() : value.toDouble() != 0.0;
    }

    // Receipt items of the stand-in in work, not deleted, of this terminal's
    // departments (empty list: all), with the department of their menu entry.
    struct CloudItem
    {
        QString uuid, status, orderNumber;
        int department = 0;
    };
    static QList<CloudItem> cloudItems(ScreenSession& s)
    {
        const auto menu = rowsBy(s.table(QStringLiteral("menu")), QStringLiteral("id"));
        const auto receipts = rowsBy(s.table(QStringLiteral("receipt")), QStringLiteral("uuid"));
        const auto orders = rowsBy(s.table(QStringLiteral("order")), QStringLiteral("uuid"));
        QList<CloudItem> items;
        for (const QJsonValue& value : s.table(QStringLiteral("receipt_item"))) {
            const QJsonObject row = value.toObject();
            if (!truthy(row.value(QStringLiteral("in_work"))) || !row.value(QStringLiteral("deleted_at")).isNull())
                continue;
            CloudItem item;
            item.uuid = row.value(QStringLiteral("uuid")).toString();
            item.status = row.value(QStringLiteral("status")).toString();
            item.department = menu.value(text(row.value(QStringLiteral("menu_id"))))
                                  .value(QStringLiteral("department_id"))
                                  .toInt();
            const QJsonObject receipt = receipts.value(row.value(QStringLiteral("receipt_uuid")).toString());
            item.orderNumber = text(orders.value(receipt.value(QStringLiteral("order_uuid")).toString())
                                        .value(QStringLiteral("number")));
            items << item;
        }
        return items;
    }

    static QList<int> terminalDepartments(ScreenSession& s)
    {
        QList<int> ids;
        for (const QJsonValue& id : s.core()->appEnv()->terminalConfig.value().departments)
            ids << id.toInt();
        return ids;
    }

    // The uuids of the stand-in's pending items of this terminal's departments.
    static QStringList pendingItems(ScreenSession& s)
    {
        QStringList pending;
        const QList<int> wanted = terminalDepartments(s);
        for (const CloudItem& item : cloudItems(s)) {
            if ((wanted.isEmpty() || wanted.contains(item.department)) && item.status == QLatin1String("pending"))
                pending << item.uuid;
        }
        return pending;
    }

    // The cards of a page by type, with a readable property.
    static QList<QQuickItem*> cards(QQuickItem* page, const QString& type)
    {
        return ScreenSession::findAll(page, [&](QQuickItem* item) { return ScreenSession::isA(item, type); });
    }

    // The item cards as the failure messages tell them: uuid tail, digit,
    // status, selection; then the page's selection and the focus item.
    static std::string describeCards(QQuickItem* page)
    {
        QStringList parts;
        for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
            parts << QStringLiteral("%1:%2:%3%4")
                         .arg(card->property("uuid").toString().right(4))
                         .arg(card->property("delegateNumber").toInt())
                         .arg(card->property("status").toString(),
                              card->property("isSelected").toBool() ? QStringLiteral(":selected") : QString());
        }
        QQuickItem* focus = page && page->window() ? page->window()->activeFocusItem() : nullptr;
        return QStringLiteral("cards [%1], selectedIndex %2, focus %3 \"%4\"")
            .arg(parts.join(QStringLiteral(", ")))
            .arg(page ? page->property("selectedIndex").toInt() : -2)
            .arg(ScreenSession::typeNames(focus).value(0), focus ? focus->objectName() : QString())
            .toStdString();
    }

    // The header's page turner reads "стр <current>/<all>": one screenful of
    // cards is page 1 of 1.
    static void expectOnePage(QQuickItem* page)
    {
        EXPECT_TRUE(ScreenSession::waitFor(
            [&] { return page->property("currentPage").toInt() == 1 && page->property("allPages").toInt() == 1; }))
            << ScreenSession::typeNames(page).value(0).toStdString() << " pages "
            << page->property("currentPage").toInt() << "/" << page->property("allPages").toInt()
            << " for one screenful of cards";
    }

    static QQuickItem* cardOf(QQuickItem* page, const QString& uuid)
    {
        for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
            if (card->property("uuid").toString() == uuid)
                return card;
        }
        return nullptr;
    }
};

TEST_F(ScreenFlow, SignInLoadingAndPinLeadToTheDepartments)
{
    ScreenSession& s = session();
    EXPECT_EQ(s.depth(), 4) << "the work page is not at stack depth 4";
    EXPECT_EQ(s.core()->appEnv()->domain.value(), QStringLiteral("127")) << "the domain typed was not kept";
    // The loading page told the user which tables it loaded.
    const QStringList texts = s.loadingTexts();
    EXPECT_FALSE(texts.isEmpty()) << "the loading page showed no progress text";
    // Each text after "Пожалуйста ожидайте..." (English: "Please wait..."),
    // in either language.
    const QList<QStringList> tables{{QStringLiteral("Обновление настроек"), QStringLiteral("Updating settings")},
                                    {QStringLiteral("Обновление заказов"), QStringLiteral("Updating orders")},
                                    {QStringLiteral("Обновление позиций заказов"),
                                     QStringLiteral("Updating order positions")}};
    for (const QStringList& variants : tables) {
        const bool seen = std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
            return std::any_of(variants.begin(), variants.end(),
                               [&](const QString& variant) { return text.endsWith(variant); });
        });
        EXPECT_TRUE(seen) << "no progress text \"" << variants.first().toStdString() << "\" among: "
                          << texts.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("Пожалуйста ожидайте...")) || text.startsWith(QStringLiteral("Please wait..."));
    })) << "the loading page's status line did not show the texts: " << texts.join(QStringLiteral(" | ")).toStdString();
    // The cook signed in with the PIN is the current user.
    EXPECT_EQ(s.core()->qmlEnv()->property("userFirstname").toString(), QStringLiteral("Борис"));
}

TEST_F(ScreenFlow, DepartmentsPageShowsTheCloudOrdersByDepartment)
{
    SKIP_WITHOUT_PAGE("DepartamentPage");
    ScreenSession& s = session();
    toDepartments();
    QQuickItem* page = s.currentPage();
    const QList<CloudItem> items = cloudItems(s);
    const QList<int> wanted = terminalDepartments(s);
    const auto departments = rowsBy(s.table(QStringLiteral("department")), QStringLiteral("id"));

    // What each column shows, per department id: name and the counts of
    // pending, preparing and ready items (the columns are rebuilt on every
    // reload, so they are read afresh each time).
    struct Column
    {
        QString name;
        int pending = 0, preparing = 0, ready = 0;
        bool operator==(const Column&) const = default;
    };
    auto shownColumns = [&] {
        QMap<int, Column> shown;
        for (QQuickItem* column : cards(page, QStringLiteral("DepartamentDelegate"))) {
            shown.insert(column->property("departamentId").toInt(),
                         {column->property("name").toString(), column->property("itemPendingCount").toInt(),
                          column->property("itemPrepareCount").toInt(), column->property("itemReadyCount").toInt()});
        }
        return shown;
    };
    QMap<int, Column> expected;
    for (const QString& key : departments.keys()) {
        const int id = key.toInt();
        if (!wanted.isEmpty() && !wanted.contains(id))
            continue;
        Column column{departments.value(key).value(QStringLiteral("name")).toString()};
        for (const CloudItem& item : items) {
            if (item.department != id)
                continue;
            column.pending += item.status == QLatin1String("pending");
            column.preparing += item.status == QLatin1String("preparing");
            column.ready += item.status == QLatin1String("ready");
        }
        expected.insert(id, column);
    }
    ASSERT_FALSE(expected.isEmpty());
    QMap<int, Column> shown;
    const bool same = s.waitFor([&] {
        shown = shownColumns();
        return shown == expected;
    });
    auto describe = [](const QMap<int, Column>& columns) {
        QStringList parts;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            parts << QStringLiteral("%1 %2 %3/%4/%5")
                         .arg(it.key())
                         .arg(it->name)
                         .arg(it->pending)
                         .arg(it->preparing)
                         .arg(it->ready);
        }
        return parts.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_TRUE(same) << "columns (id name pending/preparing/ready): " << describe(shown)
                      << "; from the cloud: " << describe(expected);
    QSet<int> shownIds;
    for (int id : shown.keys())
        shownIds.insert(id);
    for (int id : wanted)
        EXPECT_TRUE(shownIds.contains(id)) << "department " << id << " of the terminal has no column";
    expectOnePage(page);
    const QString problem = s.shoot(QStringLiteral("departments"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST_F(ScreenFlow, OrdersPageShowsTheCloudOrders)
{
    SKIP_WITHOUT_PAGE("OrdersPage");
    ScreenSession& s = session();
    toDepartments();
    tapTab(1, QStringLiteral("OrdersPage"));
    QSet<QString> expected;
    for (const CloudItem& item : cloudItems(s)) {
        const QList<int> wanted = terminalDepartments(s);
        if (wanted.isEmpty() || wanted.contains(item.department))
            expected.insert(item.orderNumber);
    }
    QSet<QString> shown;
    EXPECT_TRUE(s.waitFor([&] {
        shown.clear();
        for (QQuickItem* card : cards(s.currentPage(), QStringLiteral("OrderDelegate")))
            shown.insert(card->property("orderNumber").toString());
        return shown == expected;
    })) << "order cards " << QStringList(shown.values()).join(QLatin1Char(',')).toStdString() << ", the cloud has "
        << QStringList(expected.values()).join(QLatin1Char(',')).toStdString();
    expectOnePage(s.currentPage());
    const QString problem = s.shoot(QStringLiteral("orders"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST_F(ScreenFlow, ReceiptItemsAndRecipePages)
{
    SKIP_WITHOUT_PAGE("ReceiptItemsPage");
    ScreenSession& s = session();
    toDepartments();
    tapTab(2, QStringLiteral("ReceiptItemsPage"));
    QQuickItem* page = s.currentPage();
    QSet<QString> expected;
    const QList<int> wanted = terminalDepartments(s);
    for (const CloudItem& item : cloudItems(s)) {
        if ((wanted.isEmpty() || wanted.contains(item.department)) && item.status != QLatin1String("ready"))
            expected.insert(item.uuid);
    }
    QSet<QString> shown;
    EXPECT_TRUE(s.waitFor([&] {
        shown.clear();
        for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate")))
            shown.insert(card->property("uuid").toString());
        return shown == expected;
    })) << "item cards " << QStringList(shown.values()).join(QLatin1Char(',')).toStdString() << ", the cloud has "
        << QStringList(expected.values()).join(QLatin1Char(',')).toStdString();
    expectOnePage(page);
    QString problem = s.shoot(QStringLiteral("receipt-items"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();

    // The recipe of a card: its keypad digit selects it, the comma opens it.
    if (!pageInModule(QStringLiteral("RecipePage")))
        GTEST_SKIP() << "QLUI/Pages/RecipePage.qml is not in the module: the recipe step is skipped";
    QString withRecipe;
    for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
        if (card->property("isHasRecipe").toBool() && card->property("isVisible").toBool()) {
            withRecipe = card->property("uuid").toString();
            break;
        }
    }
    ASSERT_FALSE(withRecipe.isEmpty()) << "no visible item card has a recipe (every demo menu entry has one)";
    const int digit = cardOf(page, withRecipe)->property("delegateNumber").toInt();
    ASSERT_GE(digit, 1);
    ASSERT_LE(digit, 9);
    s.key(Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
    ASSERT_TRUE(s.waitFor(
        [&] {
            QQuickItem* card = cardOf(page, withRecipe);
            return card && card->property("isSelected").toBool();
        }))
        << "keypad digit " << digit << " does not select its card";
    s.key(Qt::Key_Comma);
    ASSERT_TRUE(s.waitForPage(QStringLiteral("RecipePage"))) << "the comma opens " << s.currentPageType().toStdString();
    EXPECT_EQ(s.depth(), 5);
    problem = s.shoot(QStringLiteral("recipe"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    s.key(Qt::Key_Backspace);
    EXPECT_TRUE(s.waitForPage(QStringLiteral("ReceiptItemsPage"))) << "Backspace on the recipe page leads to "
                                                                   << s.currentPageType().toStdString();
}

TEST_F(ScreenFlow, SettingsPageFromTheUserMenu)
{
    SKIP_WITHOUT_PAGE("SettingsPage");
    ScreenSession& s = session();
    toDepartments();
    const QString menuProblem = s.chooseFromUserMenu({QStringLiteral("Настройки")});
    ASSERT_TRUE(menuProblem.isEmpty()) << menuProblem.toStdString();
    ASSERT_TRUE(s.waitForPage(QStringLiteral("SettingsPage"))) << "the settings entry shows "
                                                               << s.currentPageType().toStdString();
    EXPECT_EQ(s.depth(), 5);
    // The theme panel: a tap on a row switches the whole interface.
    QQuickItem* themeEntry = s.findText(s.currentPage(), {QStringLiteral("Тема")});
    ASSERT_NE(themeEntry, nullptr) << "the settings list has no \"Тема\" entry";
    ASSERT_TRUE(s.tap(themeEntry));
    const QString before = s.themeName();
    for (const auto& [row, theme] : {std::pair{QStringLiteral("Светлая"), QStringLiteral("light")},
                                     std::pair{QStringLiteral("Темная"), QStringLiteral("dark")}}) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(s.waitFor([&] { return (item = s.findText(s.currentPage(), {row})) != nullptr; }))
            << "the theme panel has no row \"" << row.toStdString() << "\"";
        ASSERT_TRUE(s.tap(item));
        EXPECT_TRUE(s.waitFor([&] { return s.themeName() == theme; }))
            << "a tap on \"" << row.toStdString() << "\" leaves the theme " << s.themeName().toStdString();
    }
    s.setTheme(before);
    const QString problem = s.shoot(QStringLiteral("settings"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The screens' interface language (the locale of their dates and times)
    // follows the language setting.
    QQmlEngine* engine = qmlEngine(s.window());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->uiLanguage(), QStringLiteral("ru_RU"));
    for (const QString& lang : {QStringLiteral("en_US"), QStringLiteral("ru_RU")}) {
        s.core()->settingspage()->setLang(lang);
        EXPECT_EQ(engine->uiLanguage(), lang);
    }
    s.key(Qt::Key_Backspace);
    EXPECT_TRUE(s.waitFor([&] { return s.depth() == 4; })) << "Backspace does not leave the settings";
}

TEST_F(ScreenFlow, ItemStatusByTouchAndByKeypadReachesTheCloud)
{
    SKIP_WITHOUT_PAGE("ReceiptItemsPage");
    ScreenSession& s = session();
    toDepartments();
    tapTab(2, QStringLiteral("ReceiptItemsPage"));
    QQuickItem* page = s.currentPage();

    // Two pending items of this terminal: one moved by touch, one by keypad.
    const QStringList pending = pendingItems(s);
    ASSERT_GE(pending.size(), 2) << "the demo venue should have two pending items for this terminal";
    ASSERT_TRUE(s.waitFor([&] { return cardOf(page, pending[0]) && cardOf(page, pending[1]); }))
        << "the pending items have no cards";

    auto statusOf = [&](const QString& uuid) {
        QQuickItem* card = cardOf(page, uuid);
        return card ? card->property("status").toString() : QStringLiteral("(no card)");
    };
    // A ready item leaves the list.
    auto reached = [&](const QString& uuid, const QString& status) {
        return status == QLatin1String("ready") ? cardOf(page, uuid) == nullptr : statusOf(uuid) == status;
    };

    // Every reload of the list rebuilds the cards: they are looked up afresh
    // by uuid at each step.
    auto selected = [&](const QString& uuid) {
        QQuickItem* card = cardOf(page, uuid);
        return card && card->property("isSelected").toBool();
    };

    // By keypad: the card's digit (7 4 1 / 8 5 2 / 9 6 3 by place), then Enter.
    auto byKeypad = [&](const QString& uuid, const QString& next) {
        SCOPED_TRACE(("keypad to " + next).toStdString());
        ASSERT_NE(cardOf(page, uuid), nullptr);
        if (!selected(uuid)) {
            const int digit = cardOf(page, uuid)->property("delegateNumber").toInt();
            ASSERT_GE(digit, 1);
            ASSERT_LE(digit, 9);
            s.key(Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
            ASSERT_TRUE(s.waitFor([&] { return selected(uuid); }))
                << "keypad digit " << digit << " does not select the card (the keys must reach the page whatever "
                << "was tapped before); " << describeCards(page);
        }
        s.key(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(s.waitFor([&] { return reached(uuid, next); }))
            << "the item is " << statusOf(uuid).toStdString() << "; " << describeCards(page);
    };
    // By touch: the first tap selects the card, the second presses its button.
    // A reload that rebuilds the cards between finding the button and tapping
    // it (a loaded machine spaces the steps far apart) takes the button away
    // before anything is tapped: the card is then looked up and tapped again.
    auto byTouch = [&](const QString& uuid, const QString& next) {
        SCOPED_TRACE(("touch to " + next).toStdString());
        bool tapped = false;
        for (int attempt = 0; attempt < 5 && !tapped; ++attempt) {
            ASSERT_NE(cardOf(page, uuid), nullptr);
            if (!selected(uuid)) {
                if (!s.tap(cardOf(page, uuid)))
                    continue;
                ASSERT_TRUE(s.waitFor([&] { return selected(uuid); }))
                    << "a tap does not select the card; " << describeCards(page);
            }
            QQuickItem* button = s.findType(cardOf(page, uuid), QStringLiteral("TextButton"));
            ASSERT_NE(button, nullptr) << "the card has no status button";
            tapped = s.tap(button);
        }
        ASSERT_TRUE(tapped) << "the card's status button was rebuilt before every tap; " << describeCards(page);
        EXPECT_TRUE(s.waitFor([&] { return reached(uuid, next); }))
            << "the item is " << statusOf(uuid).toStdString() << "; " << describeCards(page);
    };
    // The two ways in turn, as a cook mixes them.
    const QString touched = pending[0];
    const QString keyed = pending[1];
    byTouch(touched, QStringLiteral("preparing"));
    byKeypad(keyed, QStringLiteral("preparing"));
    byTouch(touched, QStringLiteral("ready"));
    byKeypad(keyed, QStringLiteral("ready"));

    // After the taps the keys still work (no text field has the focus): the
    // digit of a remaining card selects it, or clears it when it is selected.
    bool checked = false;
    for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
        const QString uuid = card->property("uuid").toString();
        const int digit = card->property("delegateNumber").toInt();
        if (digit < 1 || digit > 9)
            continue;
        const bool before = selected(uuid);
        s.key(Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
        EXPECT_TRUE(s.waitFor([&] { return selected(uuid) != before; }))
            << "after tapping a card's status button the hot keys no longer reach the page: " << describeCards(page);
        checked = true;
        break;
    }
    EXPECT_TRUE(checked) << "no card left to try the keys on: " << describeCards(page);

    // The cloud has both items ready once the next sync pass has pushed them.
    const int period = s.core()->appEnv()->syncConfig.value().http_sync_ms;
    QHash<QString, QJsonObject> rows;
    EXPECT_TRUE(s.waitFor([&] {
        rows = rowsBy(s.table(QStringLiteral("receipt_item")), QStringLiteral("uuid"));
        return rows.value(touched).value(QStringLiteral("status")).toString() == QLatin1String("ready") &&
               rows.value(keyed).value(QStringLiteral("status")).toString() == QLatin1String("ready");
    }, 3 * period + ScreenSession::SafetyMs)) << "the cloud has " << rows.value(touched).value(QStringLiteral("status")).toString().toStdString()
                            << " and " << rows.value(keyed).value(QStringLiteral("status")).toString().toStdString()
                            << " (sync period " << period << " ms)";
}

// From an order to one of its dishes by touch (a tap selects the order, a
// second tap on its dish opens the dishes page on it): the dish's card is
// selected in the leftmost column of the last page, and with no recipe
// changes to step through neither arrow of the header does anything, so
// neither is drawn enabled. A sideways swipe of the grid, the cards' own
// gesture, drops the selection and gives the whole first page back.
TEST_F(ScreenFlow, ADishOpenedFromItsOrderIsLeftByASwipeForTheWholePage)
{
    SKIP_WITHOUT_PAGE("ReceiptItemsPage");
    ScreenSession& s = session();
    QQuickItem* root = s.window()->contentItem();
    // Six more portions of order 19's dish, each with a note of its own (a
    // card each), added in the cloud: two pages of dishes.
    QJsonArray added;
    for (int n = 0; n < 6; ++n)
        added.append(borschWithNote(7201 + n, QStringLiteral("Подать к столу %1").arg(n + 1), 600 - n, 60));
    const QJsonDocument answer = s.control("POST", QStringLiteral("/tables/receipt_item"), QJsonDocument(added));
    ASSERT_FALSE(answer.object().contains(QStringLiteral("error"))) << answer.toJson().toStdString();
    SqlReceiptItemsModel* dishes = s.core()->receiptitemspage()->receiptItemsViewModel();
    ASSERT_TRUE(s.waitFor([&] { return dishes->rowCount() > 9; })) << dishes->rowCount() << " dishes";
    // The last dish of the list, of order 19.
    const int uuidRole = dishes->roleNames().key("uuidRole");
    const int numberRole = dishes->roleNames().key("orderNumberRole");
    QString target;
    for (int row = dishes->rowCount() - 1; row >= 9 && target.isEmpty(); --row) {
        if (dishes->index(row).data(numberRole).toString() == QLatin1String("19"))
            target = dishes->index(row).data(uuidRole).toString();
    }
    ASSERT_FALSE(target.isEmpty()) << "no dish of order 19 on the second page";

    toDepartments();
    tapTab(1, QStringLiteral("OrdersPage"));
    QQuickItem* orders = s.currentPage();
    QQuickItem* order = nullptr;
    ASSERT_TRUE(s.waitFor([&] {
        order = nullptr;
        for (QQuickItem* card : cards(orders, QStringLiteral("OrderDelegate"))) {
            if (card->property("orderNumber").toString() == QLatin1String("19"))
                order = card;
        }
        return order != nullptr;
    })) << "order 19 has no card";
    ASSERT_TRUE(s.tap(order));
    ASSERT_TRUE(s.waitFor([&] { return order->property("isSelected").toBool(); })) << "a tap does not select the order";
    // Its row of the dish, brought into the card's list view.
    QQuickItem* list = order->property("itemsList").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(s.waitFor([&] {
        row = nullptr;
        for (QQuickItem* item : cards(list, QStringLiteral("OrderReceiptItemDelegate"))) {
            if (item->property("uuid").toString() == target)
                row = item;
        }
        if (!row)
            QMetaObject::invokeMethod(list, "positionViewAtEnd"); // the order's last dishes
        return row != nullptr && ScreenSession::onScreen(row);
    })) << "order 19 has no row of the dish on screen";
    ASSERT_TRUE(s.tap(row));
    ASSERT_TRUE(s.waitForPage(QStringLiteral("ReceiptItemsPage"))) << s.currentPageType().toStdString();
    QQuickItem* page = s.currentPage();
    ASSERT_TRUE(s.waitFor([&] { return page->property("selectedUuid").toString() == target; }))
        << "the dish is not selected: " << describeCards(page);
    EXPECT_EQ(page->property("currentPage").toInt(), page->property("allPages").toInt());
    QQuickItem* prev = s.findNamed(root, QStringLiteral("prevButton"));
    QQuickItem* next = s.findNamed(root, QStringLiteral("nextButton"));
    ASSERT_TRUE(prev && next);
    EXPECT_TRUE(s.waitFor([&] { return !prev->isEnabled() && !next->isEnabled(); }))
        << "with the dish selected the arrows, which do nothing, read enabled: prev " << prev->isEnabled() << ", next "
        << next->isEnabled();
    EXPECT_EQ(s.shoot(QStringLiteral("dishes-after-second-tap")).toStdString(), "");

    // A swipe to the right across the grid: the first dishes come back, none selected.
    QQuickItem* grid = s.findNamed(page, QStringLiteral("receiptItemsGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(s.swipe(grid, grid->property("cellWidth").toReal() * 2));
    EXPECT_TRUE(s.waitFor([&] {
        return page->property("selectedIndex").toInt() == -1 && page->property("currentPage").toInt() == 1
               && !grid->property("moving").toBool();
    })) << "after the swipe: page " << page->property("currentPage").toInt() << ", " << describeCards(page);
    EXPECT_TRUE(s.waitFor([&] { return !prev->isEnabled() && next->isEnabled(); }))
        << "on the first page: prev " << prev->isEnabled() << ", next " << next->isEnabled();
    EXPECT_EQ(s.shoot(QStringLiteral("dishes-after-swipe-back")).toStdString(), "");
}

// A change of the terminal's departments made in the cloud: the departments
// page follows it with the next sync, without a restart, and back again.
TEST_F(ScreenFlow, ADepartmentChangeMadeInTheCloudShowsWithoutARestart)
{
    SKIP_WITHOUT_PAGE("DepartamentPage");
    ScreenSession& s = session();
    toDepartments();
    QQuickItem* page = s.currentPage();
    const QString terminalUuid = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");
    QJsonObject terminal;
    for (const QJsonValue& value : s.control("GET", QStringLiteral("/terminals")).object().value("terminals").toArray()) {
        if (value.toObject().value(QStringLiteral("uuid")).toString() == terminalUuid)
            terminal = value.toObject();
    }
    QJsonObject config = terminal.value(QStringLiteral("config")).toObject();
    QJsonObject section = config.value(QStringLiteral("terminal")).toObject();
    ASSERT_FALSE(section.isEmpty()) << "the stand-in has no terminal section for this terminal";
    const QJsonArray before = section.value(QStringLiteral("departmentsId")).toArray();
    QSet<int> all;
    for (const QJsonValue& row : s.table(QStringLiteral("department")))
        all.insert(row.toObject().value(QStringLiteral("id")).toInt());
    const auto shownIds = [&] {
        QSet<int> ids;
        for (QQuickItem* column : cards(page, QStringLiteral("DepartamentDelegate")))
            ids.insert(column->property("departamentId").toInt());
        return ids;
    };
    const auto setDepartments = [&](const QJsonArray& ids) {
        section.insert(QStringLiteral("departmentsId"), ids);
        config.insert(QStringLiteral("terminal"), section);
        const QJsonDocument answer = s.control("POST", QStringLiteral("/terminals"),
                                               QJsonDocument(QJsonObject{{"uuid", terminalUuid}, {"config", config}}));
        EXPECT_FALSE(answer.object().contains(QStringLiteral("error"))) << answer.toJson().toStdString();
    };
    QSet<int> wanted;
    for (const QJsonValue& id : before)
        wanted.insert(id.toInt());
    ASSERT_TRUE(s.waitFor([&] { return shownIds() == (wanted.isEmpty() ? all : wanted); }));
    ASSERT_LT(wanted.size(), all.size()) << "the demo terminal should show some of the venue's departments";

    // Every department of the venue.
    QJsonArray every;
    for (int id : all)
        every.append(id);
    setDepartments(every);
    QSet<int> shown;
    EXPECT_TRUE(s.waitFor([&] { return (shown = shownIds()) == all; }))
        << "the page shows " << shown.size() << " of the venue's " << all.size() << " departments";
    EXPECT_EQ(s.shoot(QStringLiteral("departments-changed-in-cloud")).toStdString(), "");
    // And back.
    setDepartments(before);
    EXPECT_TRUE(s.waitFor([&] { return (shown = shownIds()) == wanted; }))
        << "the page shows " << shown.size() << " departments, not the " << wanted.size() << " of the terminal";
}

// The header's connection popup, opened: its count of the changes still to
// go to the cloud once a change has reached it, and the words for a cloud
// that refuses connections (the network's own error, as the log upload tells
// it at the same moment, never an answer that could not be read).
TEST_F(ScreenFlow, TheConnectionPopupTellsWhatIsLeftToSendAndWhyTheCloudFails)
{
    SKIP_WITHOUT_PAGE("ReceiptItemsPage");
    ScreenSession& s = session();
    QQuickItem* root = s.window()->contentItem();
    toDepartments();
    tapTab(2, QStringLiteral("ReceiptItemsPage"));
    QQuickItem* page = s.currentPage();

    // A pending dish moved on by the keypad: one change for the cloud.
    const QString moved = pendingItems(s).value(0);
    ASSERT_FALSE(moved.isEmpty()) << "the demo venue should have a pending item for this terminal";
    ASSERT_TRUE(s.waitFor([&] { return cardOf(page, moved) != nullptr; })) << describeCards(page);
    const int digit = cardOf(page, moved)->property("delegateNumber").toInt();
    ASSERT_GE(digit, 1);
    s.key(Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
    ASSERT_TRUE(s.waitFor([&] { return cardOf(page, moved) && cardOf(page, moved)->property("isSelected").toBool(); }))
        << describeCards(page);
    s.key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(s.waitFor([&] {
        return rowsBy(s.table(QStringLiteral("receipt_item")), QStringLiteral("uuid"))
                   .value(moved)
                   .value(QStringLiteral("status"))
                   .toString() == QLatin1String("preparing");
    })) << "the change does not reach the cloud";

    QQuickItem* button = s.findNamed(root, QStringLiteral("statusButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(s.tap(button));
    const auto popupText = [&](const QString& row, const QString& part) {
        QQuickItem* item = s.findNamed(root, row);
        QQuickItem* text = item && !part.isEmpty() ? s.findNamed(item, part) : item;
        return text ? text->property("text").toString() : QStringLiteral("(no %1)").arg(row);
    };
    ASSERT_TRUE(s.waitFor([&] { return s.findNamed(root, QStringLiteral("operationsRow")) != nullptr; }))
        << "the connection popup does not open";
    // Every change has gone: none is counted as still to go.
    EXPECT_TRUE(s.waitFor([&] { return popupText(QStringLiteral("operationsRow"), QStringLiteral("value")) == "0"; }))
        << "the popup counts " << popupText(QStringLiteral("operationsRow"), QStringLiteral("value")).toStdString()
        << " changes still to go, the outbox " << s.core()->appEnv()->syncModel.rowCount();
    EXPECT_EQ(s.shoot(QStringLiteral("connection-sent")).toStdString(), "");

    // The cloud's address now refuses every connection.
    RefusedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString cloud = s.core()->api.domain();
    s.core()->api.setDomain(QStringLiteral("0.0.1:%1").arg(closed.port()));
    const QString refused = QStringLiteral("Cервер отказал в подключении");
    QString told;
    EXPECT_TRUE(s.waitFor([&] {
        told = popupText(QStringLiteral("cloudStateText"), QString());
        return told.endsWith(refused);
    })) << "the popup says: " << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("разобрать"))) << told.toStdString();
    EXPECT_EQ(s.shoot(QStringLiteral("connection-refused")).toStdString(), "");
    s.core()->api.setDomain(cloud);
    QObject* popup = s.window()->findChild<QObject*>(QStringLiteral("statusPopup"));
    if (popup)
        QMetaObject::invokeMethod(popup, "close");
}

} // namespace

namespace {

// The Enter presses that reach the window, each with the number of status
// changes the page was running when it came.
class EnterPresses : public QObject
{
public:
    explicit EnterPresses(QObject* guard) : m_guard(guard) {}

    QList<int> runningAtPress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)
            runningAtPress << m_guard->property("runningCount").toInt();
        return QObject::eventFilter(watched, event);
    }

private:
    QObject* m_guard;
};

// Where an item lies in another item's coordinates.
QRectF rectIn(QQuickItem* item, QQuickItem* in)
{
    return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height()));
}

// The nearest ancestor of a given QML type.
QQuickItem* ancestorOf(QQuickItem* item, const QStringList& types)
{
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        for (const QString& type : types) {
            if (ScreenSession::isA(up, type))
                return up;
        }
    }
    return nullptr;
}

QQuickItem* namedIn(QQuickItem* root, const QString& name)
{
    return ScreenSession::findNamed(root, name);
}

// A little slack for anti-aliased edges.
constexpr qreal Slack = 0.5;

bool inside(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() - Slack && inner.top() >= outer.top() - Slack &&
           inner.right() <= outer.right() + Slack && inner.bottom() <= outer.bottom() + Slack;
}

std::string describe(const QRectF& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// What a cook must be able to read on a work page, whatever the texts: every
// dish name inside its row or card, at most two lines, clear of the status
// pill and of the timer; every clock left of its time; waiter, table and hall
// inside the card header; department tab captions and counts inside their tab.
void expectTextsInsideTheirBoxes(QQuickItem* page)
{
    const QStringList rows{QStringLiteral("DepartamentReceiptItemDelegate"), QStringLiteral("OrderReceiptItemDelegate"),
                           QStringLiteral("ReceiptItemDelegate")};
    int names = 0;
    for (QQuickItem* name : ScreenSession::findAll(page, [](QQuickItem* i) { return i->objectName() == "itemName"; })) {
        QQuickItem* row = ancestorOf(name, rows);
        if (!row || !ScreenSession::onScreen(row))
            continue;
        ++names;
        const QString text = name->property("text").toString();
        const QRectF box = rectIn(name, row);
        EXPECT_TRUE(inside(box, QRectF(0, 0, row->width(), row->height())))
            << "the name \"" << text.toStdString() << "\" " << describe(box) << " leaves its row "
            << describe(QRectF(0, 0, row->width(), row->height()));
        EXPECT_LE(name->property("lineCount").toInt(), 2) << text.toStdString();
        EXPECT_LE(name->property("contentHeight").toReal(), name->height() + Slack)
            << "the name \"" << text.toStdString() << "\" is cut at its start";
        for (const char* other : {"statusPill", "timerBlock", "recipeBook"}) {
            QQuickItem* item = namedIn(row, QLatin1String(other));
            if (item && item->isVisible()) {
                EXPECT_FALSE(box.intersects(rectIn(item, row)))
                    << "the name \"" << text.toStdString() << "\" runs over the " << other;
            }
        }
    }
    EXPECT_GT(names, 0) << "no dish name on the page";
    for (QQuickItem* icon : ScreenSession::findAll(page, [](QQuickItem* i) {
             return i->objectName() == "clockIcon" || i->objectName() == "headerStopwatchIcon";
         })) {
        QQuickItem* time = namedIn(icon->parentItem(), icon->objectName() == QLatin1String("clockIcon")
                                                           ? QStringLiteral("timeText")
                                                           : QStringLiteral("headerInWorkTime"));
        ASSERT_NE(time, nullptr);
        const QRectF iconBox = rectIn(icon, page);
        const QRectF timeBox = rectIn(time, page);
        const qreal textLeft = timeBox.left() + (time->width() - time->property("contentWidth").toReal()) *
                                                    (time->property("horizontalAlignment").toInt() == Qt::AlignHCenter ? 0.5 : 0.0);
        EXPECT_LE(iconBox.right(), textLeft + Slack)
            << "the clock " << describe(iconBox) << " covers the time \"" << time->property("text").toString().toStdString()
            << "\" " << describe(timeBox);
    }
    for (const char* part : {"headerWaiter", "headerTable", "headerHall", "headerComment"}) {
        for (QQuickItem* text : ScreenSession::findAll(page, [&](QQuickItem* i) { return i->objectName() == part; })) {
            QQuickItem* header = ancestorOf(text, {QStringLiteral("OrderDelegateHeader")});
            ASSERT_NE(header, nullptr);
            const QRectF box = rectIn(text, header);
            EXPECT_TRUE(inside(box, QRectF(0, 0, header->width(), header->height())))
                << part << " \"" << text->property("text").toString().toStdString() << "\" " << describe(box)
                << " leaves the card header";
            EXPECT_LE(text->property("contentWidth").toReal(), text->width() + Slack)
                << part << " \"" << text->property("text").toString().toStdString() << "\" is not cut";
        }
    }
    for (QQuickItem* tab : ScreenSession::findAll(page, [](QQuickItem* i) { return i->objectName().startsWith("statusTab_"); })) {
        for (const char* part : {"tabCaption", "tabBadge"}) {
            QQuickItem* item = namedIn(tab, QLatin1String(part));
            if (item && item->isVisible()) {
                EXPECT_TRUE(inside(rectIn(item, tab), QRectF(0, 0, tab->width(), tab->height())))
                    << part << " of " << tab->objectName().toStdString() << " leaves its tab";
            }
        }
    }
}

} // namespace

// The demo venue's long dish, waiter and hall names and its order over an
// hour old, on every work page at the common screen widths, in both themes:
// checked by geometry and photographed as <page>-long-<width>-<theme>.png.
TEST_F(ScreenFlow, LongTextsStayInsideTheirBoxesAtEveryWidth)
{
    ScreenSession& s = session();
    const QSize original = s.window()->size();
    for (const QSize size : {QSize(1024, 768), QSize(1280, 776), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        s.window()->resize(size);
        ASSERT_TRUE(s.waitFor([&] { return s.window()->contentItem()->width() == size.width(); }));
        const QString width = QString::number(size.width());
        toDepartments();
        for (const auto& [tab, type, name] : {std::tuple{0, QStringLiteral("DepartamentPage"), QStringLiteral("departments")},
                                             std::tuple{1, QStringLiteral("OrdersPage"), QStringLiteral("orders")},
                                             std::tuple{2, QStringLiteral("ReceiptItemsPage"), QStringLiteral("receipt-items")}}) {
            SCOPED_TRACE(name.toStdString());
            if (tab > 0)
                tapTab(tab, type);
            ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
            expectTextsInsideTheirBoxes(s.currentPage());
            const QString problem = s.shoot(name + QStringLiteral("-long-") + width);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
        QQuickItem* page = s.currentPage();
        // The recipe of the longest dish.
        QQuickItem* longest = nullptr;
        for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
            const QString name = card->property("receiptItemName").toString();
            if (card->property("isVisible").toBool() && card->property("isHasRecipe").toBool() &&
                (!longest || name.size() > longest->property("receiptItemName").toString().size()))
                longest = card;
        }
        ASSERT_NE(longest, nullptr);
        if (!longest->property("isSelected").toBool())
            s.key(Qt::Key(Qt::Key_0 + longest->property("delegateNumber").toInt()), Qt::KeypadModifier);
        s.key(Qt::Key_Comma);
        ASSERT_TRUE(s.waitForPage(QStringLiteral("RecipePage")));
        const QString problem = s.shoot(QStringLiteral("recipe-long-") + width);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        s.key(Qt::Key_Backspace);
        ASSERT_TRUE(s.waitForPage(QStringLiteral("ReceiptItemsPage")));
    }
    s.window()->resize(original);
}

// A double Enter, as from a bouncing key: the dish moves one status on.
TEST_F(ScreenFlow, DoubleEnterMovesADishOneStatusOnly)
{
    SKIP_WITHOUT_PAGE("ReceiptItemsPage");
    ScreenSession& s = session();
    toDepartments();
    tapTab(2, QStringLiteral("ReceiptItemsPage"));
    QQuickItem* page = s.currentPage();
    QString uuid;
    ASSERT_TRUE(s.waitFor([&] {
        for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
            if (card->property("status").toString() == QLatin1String("pending") && card->property("isVisible").toBool()) {
                uuid = card->property("uuid").toString();
                return true;
            }
        }
        return false;
    })) << "no pending dish on the page";
    s.key(Qt::Key(Qt::Key_0 + cardOf(page, uuid)->property("delegateNumber").toInt()), Qt::KeypadModifier);
    ASSERT_TRUE(s.waitFor([&] { return cardOf(page, uuid) && cardOf(page, uuid)->property("isSelected").toBool(); }));
    QObject* guard = page->property("statusGuard").value<QObject*>();
    ASSERT_NE(guard, nullptr);
    ASSERT_EQ(guard->property("runningCount").toInt(), 0);

    EnterPresses presses(guard);
    s.window()->installEventFilter(&presses);
    s.bounce(Qt::Key_Enter, Qt::KeypadModifier);
    const bool delivered = s.waitFor([&] { return presses.runningAtPress.size() == 2; });
    s.window()->removeEventFilter(&presses);
    ASSERT_TRUE(delivered) << presses.runningAtPress.size() << " of the two presses reached the window";
    // The second press came while the first one's change ran: a bounce, not
    // a press made once the screen showed the new status.
    EXPECT_EQ(presses.runningAtPress, (QList<int>{0, 1}));

    // Once no change runs any more, every press has been served or refused.
    EXPECT_TRUE(s.waitFor([&] {
        QQuickItem* card = cardOf(page, uuid);
        return card && card->property("status").toString() == QLatin1String("preparing") &&
               guard->property("runningCount").toInt() == 0;
    })) << "the dish is " << (cardOf(page, uuid) ? cardOf(page, uuid)->property("status").toString().toStdString() : "gone")
        << "; " << describeCards(page);
    ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
    QQuickItem* card = cardOf(page, uuid);
    ASSERT_NE(card, nullptr) << "the dish left the list: a second status change went through; " << describeCards(page);
    EXPECT_EQ(card->property("status").toString(), QStringLiteral("preparing"));
}

// "Удалить все данные" from the support panel, then the sign-in again, all
// by taps: nothing stays over the sign-in page.
TEST_F(ScreenFlow, DataRemovalThenSignInByTaps)
{
    ScreenSession& s = session();
    toDepartments();
    QQuickItem* root = s.window()->contentItem();
    const QString menuProblem = s.chooseFromUserMenu({QStringLiteral("Техническая поддержка")});
    ASSERT_TRUE(menuProblem.isEmpty()) << menuProblem.toStdString();
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(s.waitFor([&] {
        remove = s.findNamed(root, QStringLiteral("removeAllButton"));
        QQuickItem* widget = s.findNamed(root, QStringLiteral("supportWidget"));
        // The panel has slid in whole.
        return remove && widget && ScreenSession::onScreen(remove) &&
               rectIn(widget, root).right() <= root->width() + Slack;
    })) << "the support panel shows no removal button";
    ASSERT_TRUE(s.tap(remove));
    // The confirmation takes a tap five seconds after it opened.
    QQuickItem* confirm = nullptr;
    ASSERT_TRUE(s.waitFor([&] {
        confirm = s.findText(root, {QStringLiteral("Продолжить")});
        return confirm && confirm->isEnabled();
    })) << "the removal confirmation cannot be confirmed";
    QQuickItem* panel = s.findNamed(root, QStringLiteral("supportPanel"));
    EXPECT_TRUE(panel && ScreenSession::onScreen(panel)) << "the confirmation hides the support panel";
    ASSERT_TRUE(s.tap(confirm));
    ASSERT_TRUE(s.waitForPage(QStringLiteral("AuthPage"))) << s.currentPageType().toStdString();
    ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
    EXPECT_EQ(s.findNamed(root, QStringLiteral("shiftTitle")), nullptr) << "the shift dialog covers the sign-in page";
    const QString problem = s.signInAgain();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(s.isA(s.currentPage(), QStringLiteral("DepartamentPage")));
}

// Two portions of one dish in one order, one with an allergy note (a change
// made in the cloud): the dishes page shows two cards, the note on its own
// card, never one card of two portions without it.
TEST_F(ScreenFlow, AnAllergyNoteIsNeverHiddenBehindALikeDish)
{
    SKIP_WITHOUT_PAGE("ReceiptItemsPage");
    ScreenSession& s = session();
    const QString note = QStringLiteral("Аллергия на арахис");
    // A second "Борщ" of order 19, whose first one has no note.
    const QJsonObject item = borschWithNote(7109, note, 5600, 60);
    const QJsonDocument added = s.control("POST", QStringLiteral("/tables/receipt_item"), QJsonDocument(item));
    ASSERT_FALSE(added.object().contains(QStringLiteral("error"))) << added.toJson().toStdString();
    toDepartments();
    tapTab(2, QStringLiteral("ReceiptItemsPage"));
    QQuickItem* page = s.currentPage();
    // The cards of the dish in order 19: the quantity and the note of each.
    const auto borschCards = [&] {
        QStringList shown;
        for (QQuickItem* card : cards(page, QStringLiteral("ReceiptItemDelegate"))) {
            if (card->property("receiptItemName").toString().startsWith(QStringLiteral("Борщ"))
                && card->property("receiptItemNumber").toString() == QLatin1String("19"))
                shown << QStringLiteral("%1 [%2]").arg(card->property("receiptItemCount").toString(),
                                                       card->property("commentText").toString());
        }
        shown.sort();
        return shown;
    };
    QStringList shown;
    EXPECT_TRUE(s.waitFor([&] {
        shown = borschCards();
        return shown == QStringList({QStringLiteral("1 []"), QStringLiteral("1 [%1]").arg(note)});
    })) << "the dish's cards of order 19: " << shown.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
    const QString problem = s.shoot(QStringLiteral("allergy-twice"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

// The theme switched on the settings page while the departments and the
// orders pages wait under it: back on each, every comment chip (an allergy
// note among them) is drawn in the light theme, its text readable on its fill
// (4.5:1 or better), read from the window's drawn pixels.
TEST_F(ScreenFlow, CommentChipsFollowALiveThemeSwitch)
{
    SKIP_WITHOUT_PAGE("SettingsPage");
    ScreenSession& s = session();
    const QString note = QStringLiteral("Аллергия на кунжут");
    const QJsonObject item = borschWithNote(7111, note, 300, 30);
    const QJsonDocument added = s.control("POST", QStringLiteral("/tables/receipt_item"), QJsonDocument(item));
    ASSERT_FALSE(added.object().contains(QStringLiteral("error"))) << added.toJson().toStdString();
    const QString before = s.themeName();
    s.setTheme(QStringLiteral("dark"));

    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The fill of a chip: the colour most pixels of its middle band have.
    const auto fillOf = [](const QImage& image, QQuickItem* box) {
        const QPointF at = box->mapToScene(QPointF(0, 0));
        const qreal ratio = image.devicePixelRatio();
        QHash<QRgb, int> counts;
        for (int y = int(std::ceil((at.y() + box->height() / 4) * ratio));
             y < int((at.y() + box->height() * 3 / 4) * ratio); ++y) {
            for (int x = int(std::ceil((at.x() + 2) * ratio)); x < int((at.x() + box->width() - 2) * ratio); ++x) {
                if (image.rect().contains(x, y))
                    ++counts[image.pixel(x, y)];
            }
        }
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        }
        return QColor::fromRgb(best);
    };

    for (const auto& [tab, type] : {std::pair{0, QStringLiteral("DepartamentPage")}, std::pair{1, QStringLiteral("OrdersPage")}}) {
        SCOPED_TRACE(type.toStdString());
        toDepartments();
        if (tab != 0)
            tapTab(tab, type);
        const auto chips = [&] {
            return s.findAll(s.currentPage(), [](QQuickItem* item) {
                return (item->objectName() == QLatin1String("commentBox")
                        || item->objectName() == QLatin1String("headerCommentBox"))
                       && ScreenSession::onScreen(item);
            });
        };
        ASSERT_TRUE(s.waitFor([&] { return !chips().isEmpty(); })) << "no comment chip on screen";
        ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
        // To the settings, the light theme chosen there by taps, and back.
        const QString menuProblem = s.chooseFromUserMenu({QStringLiteral("Настройки")});
        ASSERT_TRUE(menuProblem.isEmpty()) << menuProblem.toStdString();
        ASSERT_TRUE(s.waitForPage(QStringLiteral("SettingsPage")));
        QQuickItem* themeEntry = s.findText(s.currentPage(), {QStringLiteral("Тема")});
        ASSERT_NE(themeEntry, nullptr);
        ASSERT_TRUE(s.tap(themeEntry));
        QQuickItem* light = nullptr;
        ASSERT_TRUE(s.waitFor([&] { return (light = s.findText(s.currentPage(), {QStringLiteral("Светлая")})) != nullptr; }));
        ASSERT_TRUE(s.tap(light));
        ASSERT_TRUE(s.waitFor([&] { return s.themeName() == QLatin1String("light"); }));
        s.key(Qt::Key_Backspace);
        ASSERT_TRUE(s.waitFor([&] { return s.depth() == 4 && s.isA(s.currentPage(), type); }));
        ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
        const QList<QQuickItem*> shown = chips();
        ASSERT_FALSE(shown.isEmpty());
        const QImage image = s.window()->grabWindow();
        for (QQuickItem* box : shown) {
            QQuickItem* text = s.findAll(box, [](QQuickItem* item) {
                return item->objectName() == QLatin1String("commentText")
                       || item->objectName() == QLatin1String("headerComment");
            }).value(0);
            ASSERT_NE(text, nullptr);
            const QColor fill = fillOf(image, box);
            const QColor ink = text->property("color").value<QColor>();
            const double a = luminance(fill);
            const double b = luminance(ink);
            const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            EXPECT_GE(contrast, 4.5) << text->property("text").toString().toStdString() << ": " << ink.name().toStdString()
                                     << " on " << fill.name().toStdString();
            EXPECT_GT(fill.lightness(), 200) << "a chip drawn dark in the light theme: " << fill.name().toStdString();
        }
        const QString problem = s.shoot(tab == 0 ? QStringLiteral("chips-light-live-departments-app")
                                                 : QStringLiteral("chips-light-live-orders-app"));
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        s.setTheme(QStringLiteral("dark"));
        ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
    }
    s.setTheme(before);
}

// Every page is laid out for the width it gets: at 1024 no order card is cut
// at the window's edge; at 1920 the department columns and the order cards
// use the width.
TEST_F(ScreenFlow, PagesAreLaidOutForTheWidthTheyGet)
{
    ScreenSession& s = session();
    const QSize original = s.window()->size();
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        s.window()->resize(size);
        ASSERT_TRUE(s.waitFor([&] { return s.window()->contentItem()->width() == size.width(); }));
        toDepartments();
        ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
        qreal right = 0;
        for (QQuickItem* column : cards(s.currentPage(), QStringLiteral("DepartamentDelegate"))) {
            if (!ScreenSession::onScreen(column))
                continue;
            const QString outside = ScreenSession::outsideWindow(column, QStringLiteral("department column"));
            EXPECT_TRUE(outside.isEmpty()) << outside.toStdString();
            right = std::max(right, column->mapRectToScene(QRectF(0, 0, column->width(), column->height())).right());
        }
        if (size.width() == 1920) {
            EXPECT_GT(right, size.width() * 0.75) << "the columns end at " << right << " of " << size.width();
            const QString problem = s.shoot(QStringLiteral("departments-1920"));
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
        tapTab(1, QStringLiteral("OrdersPage"));
        ASSERT_TRUE(s.waitIdle()) << s.unsettled().toStdString();
        right = 0;
        for (QQuickItem* card : cards(s.currentPage(), QStringLiteral("OrderDelegate"))) {
            // A card of the next page lies beyond the window's edge: not shown.
            const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            if (!ScreenSession::onScreen(card) || box.left() >= size.width() || box.right() <= 0)
                continue;
            const QString outside = ScreenSession::outsideWindow(card, QStringLiteral("order card"));
            EXPECT_TRUE(outside.isEmpty()) << outside.toStdString();
            right = std::max(right, card->mapRectToScene(QRectF(0, 0, card->width(), card->height())).right());
        }
        if (size.width() == 1024) {
            const QString problem = s.shoot(QStringLiteral("orders-1024"));
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_GT(right, size.width() * 0.75) << "the order cards end at " << right << " of " << size.width();
        }
    }
    s.window()->resize(original);
    ASSERT_TRUE(s.waitFor([&] { return s.window()->contentItem()->width() == original.width(); }));
}
