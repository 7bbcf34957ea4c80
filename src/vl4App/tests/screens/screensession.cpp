/*
 * Drives the terminal's real windows from a test as a user would, in one session shared by the
 * whole process. The constructor starts the core, loads Main.qml and shows its window; if the core
 * or the load fails, the reason is kept and the sign-in walk returns it instead of starting. Items
 * are found by walking the visual tree from the window or the current page, taps and keys go to
 * the window, and after an action the code waits for a condition instead of sleeping a fixed time.
 * Those waits run the event loop, so pages can change and items can be destroyed during them.
 * Steps that can fail return an empty string on success and the reason otherwise, which lets the
 * sign-in walk pass the first problem straight up.
 */
#include "screensession.h"

#include "qmlappcore.h"
#include "tintimageprovider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QUrl>

int ScreenSetup::standinPort = 0;
bool ScreenSetup::offscreen = false;
QString ScreenSetup::shotDir;
QString ScreenSetup::startError;

namespace {

// Step of the poll for a still picture (each step well under 100 ms).
constexpr int StillStepMs = 50;

// The resource path of a page document: "AuthPage" gives ":/vl4App/QLUI/Pages/AuthPage.qml".
QString pageFile(const QString& type)
{
    return QStringLiteral(":/vl4App/QLUI/Pages/%1.qml").arg(type);
}

} // namespace

// Looks in the compiled-in resources without loading anything, so a page that is not there is told
// apart from one that fails to show.
bool pageInModule(const QString& type)
{
    return QFile::exists(pageFile(type));
}

ScreenSession& ScreenSession::instance()
{
    // Never deleted, so neither the engine nor the window is torn down during static destruction,
    // when the application object may already be gone. The first call builds a window and
    // therefore needs the application object to exist.
    static ScreenSession* session = new ScreenSession; // lives until the process ends
    return *session;
}

ScreenSession::ScreenSession()
{
    m_control.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    try {
        m_core = std::make_unique<QmlAppCore>();
    } catch (...) {
        m_loadError = QStringLiteral("the application core did not start");
        // Leaves m_window null, which is what loaded() looks at, so the walk stops with
        // m_loadError.
        return;
    }
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral(VL_SCREENS_IMPORT_DIR));
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of the provider, hence the bare new.
    m_engine->addImageProvider(QStringLiteral("tint"), new TintImageProvider);
    // Attached before the load, so that whatever the core sets on the engine is there when
    // Main.qml's bindings are first evaluated.
    m_core->attach(m_engine.get());
    QStringList warnings;
    // The lambda writes to a local list by reference. The connection therefore has to be cut
    // before this function returns, which is done right after the load.
    const QMetaObject::Connection collecting = QObject::connect(
        m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [&warnings](const QList<QQmlError>& list) {
            for (const QQmlError& error : list)
                warnings << error.toString();
        });
    m_engine->load(QUrl(QStringLiteral("qrc:/vl4App/Main.qml")));
    QObject::disconnect(collecting);
    const QList<QObject*> roots = m_engine->rootObjects();
    if (!roots.isEmpty())
        m_window = qobject_cast<QQuickWindow*>(roots.first());
    // True both when nothing was loaded and when the root object is not a window, since the cast
    // gives null then.
    if (!m_window) {
        m_loadError = QStringLiteral("Main.qml did not load: ") + warnings.join(QStringLiteral("; "));
        return;
    }
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window, SafetyMs))
        m_loadError = QStringLiteral("the main window was not exposed");
}

// Defined here and not in the header because the header only forward-declares QmlAppCore, and the
// unique_ptr needs the complete type to delete it.
ScreenSession::~ScreenSession() = default;

QJsonDocument ScreenSession::control(const QByteArray& method, const QString& path, const QJsonDocument& body)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/__standin%2").arg(ScreenSetup::standinPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray payload = body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact);
    QNetworkReply* reply = m_control.sendCustomRequest(request, method, payload);
    waitFor([reply] { return reply->isFinished(); });
    // After a wait that ran out the reply is still open; nothing is read then, and parsing the
    // empty answer gives the null document.
    const QByteArray answer = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return QJsonDocument::fromJson(answer);
}

QJsonArray ScreenSession::table(const QString& name)
{
    // The answer may be a bare array or an object that holds the rows under "rows", the table's
    // own name or "items"; the first of these that is an array wins. Any other answer gives an
    // empty array, so a failed request looks the same as an empty table.
    const QJsonDocument answer = control("GET", QStringLiteral("/tables/") + name);
    if (answer.isArray())
        return answer.array();
    const QJsonObject object = answer.object();
    for (const QString& key : {QStringLiteral("rows"), name, QStringLiteral("items")}) {
        if (object.value(key).isArray())
            return object.value(key).toArray();
    }
    return {};
}

QStringList ScreenSession::typeNames(const QObject* object)
{
    // QML adds a generated suffix to the class names of types written in QML, with a number that
    // can differ between runs: "AuthPage_QMLTYPE_12" becomes "AuthPage". C++ names such as
    // "QQuickTextField" have no such suffix and stay as they are.
    static const QRegularExpression suffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    QStringList names;
    // A null object gives an empty list, so isA(nullptr, ...) is simply false and callers need no
    // check of their own.
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        QString name = QString::fromLatin1(meta->className());
        name.remove(suffix);
        names << name;
    }
    return names;
}

bool ScreenSession::isA(const QObject* object, const QString& type)
{
    return typeNames(object).contains(type);
}

// An item counts as shown only if it and its whole chain of parents are visible and not fully
// transparent, because an opacity of 0 on a parent hides its children while they still report
// themselves visible. The position is not looked at: an item scrolled out of the window passes.
// The item must not be null.
bool ScreenSession::onScreen(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0.0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

// Walks the tree breadth first: items come out level by level, a parent always before its
// children. Callers rely on this order when they take the first or the last match.
QList<QQuickItem*> ScreenSession::findAll(QQuickItem* root, const std::function<bool(QQuickItem*)>& match,
                                          bool visibleOnly)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        // Skips the children together with the hidden item, so a hidden root gives an empty list.
        if (visibleOnly && !item->isVisible())
            continue;
        if (match(item))
            found << item;
        pending << item->childItems();
    }
    return found;
}

QQuickItem* ScreenSession::findNamed(QQuickItem* root, const QString& objectName)
{
    const auto found = findAll(root, [&](QQuickItem* item) { return item->objectName() == objectName; });
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem* ScreenSession::findType(QQuickItem* root, const QString& type)
{
    const auto found = findAll(root, [&](QQuickItem* item) { return isA(item, type); });
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem* ScreenSession::findText(QQuickItem* root, const QStringList& texts)
{
    const auto found = findAll(root, [&](QQuickItem* item) {
        const QVariant text = item->property("text");
        return text.isValid() && texts.contains(text.toString()) && onScreen(item);
    });
    // A button and the label inside it can carry the same text. The last match lies on the deepest
    // level, so this tends to be the label itself; a caller who wants the control around it climbs
    // up through the parents, as chooseFromUserMenu() does.
    return found.isEmpty() ? nullptr : found.last();
}

QQuickItem* ScreenSession::stack() const
{
    if (!m_window)
        return nullptr;
    // Hidden items are searched too, so the stack is found whether or not it is visible; whether
    // its page is on screen is judged by unsettled().
    const auto found = findAll(
        m_window->contentItem(), [](QQuickItem* item) { return isA(item, QStringLiteral("QQuickStackView")); },
        false);
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem* ScreenSession::currentPage() const
{
    QQuickItem* view = stack();
    return view ? view->property("currentItem").value<QQuickItem*>() : nullptr;
}

int ScreenSession::depth() const
{
    QQuickItem* view = stack();
    return view ? view->property("depth").toInt() : 0;
}

QString ScreenSession::currentPageType() const
{
    QQuickItem* page = currentPage();
    return page ? typeNames(page).value(0) : QString();
}

// The type may also be a base type of the page, since isA() looks through the whole chain. The
// timeout covers only the page's arrival; settling afterwards has its own SafetyMs, so the call
// can take longer than timeoutMs.
bool ScreenSession::waitForPage(const QString& type, int timeoutMs)
{
    return waitFor([&] { return isA(currentPage(), type); }, timeoutMs) && waitIdle();
}

// Collects every reason that holds at the moment, not just the first, so a message after a wait
// that ran out shows the whole state. Stack and page are looked up afresh on each call because the
// page changes while waitIdle() polls.
QString ScreenSession::unsettled() const
{
    QQuickItem* view = stack();
    QQuickItem* page = currentPage();
    if (!view || !page)
        return QStringLiteral("no page");
    QStringList why;
    if (view->property("busy").toBool())
        why << QStringLiteral("the stack's transition runs");
    if (!onScreen(page))
        why << QStringLiteral("%1 is not on screen").arg(currentPageType());
    // A page that is still sliding in or out has an x other than 0, and a tap or a picture would
    // catch it half way.
    if (page->x() != 0.0)
        why << QStringLiteral("%1 is at x %2").arg(currentPageType()).arg(page->x());
    return why.join(QStringLiteral(", "));
}

bool ScreenSession::waitIdle(int timeoutMs)
{
    return waitFor([&] { return unsettled().isEmpty(); }, timeoutMs);
}

bool ScreenSession::tap(QQuickItem* item)
{
    if (!item || !m_window || !onScreen(item))
        return false;
    // The tap lands where the window shows the item, which is where its
    // column or layout has placed it. Until the window's next polish, items
    // that were made or shown since lie where they were made: the user
    // menu's entries, made again with each page while the menu was closed,
    // lie one upon another in the first frame after it opens, and a tap on
    // the first would hit the last.
    const QPointer<QQuickItem> guard(item);
    // The wait runs the event loop, in which the item may be destroyed. The guard then turns null,
    // which ends the wait at once and keeps the lines below from using a dead pointer. Visibility
    // is checked again for the same reason: the item may have been hidden meanwhile.
    waitFor([&] { return !guard || placed(guard); });
    if (!guard || !onScreen(item))
        return false;
    // Computed only after the wait, since placing can move the item. An item of 100 x 40 at
    // 200,300 in the scene is tapped at 250,320.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool ScreenSession::placed(const QQuickItem* item)
{
    // The parents count as well: it is the polish of the column or layout around the item that
    // moves it, while the item itself may have none pending.
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (QQuickTest::qIsPolishScheduled(at))
            return false;
    }
    return true;
}

QString ScreenSession::openUserMenu()
{
    // The profile is a visual item found in the tree, but the menu is looked up as a QObject child
    // of the window, because a popup is not itself an item.
    QQuickItem* profile = m_window ? findType(m_window->contentItem(), QStringLiteral("UserProfile")) : nullptr;
    QObject* menu = m_window ? m_window->findChild<QObject*>(QStringLiteral("userMenu")) : nullptr;
    if (!profile || !menu)
        return QStringLiteral("the header shows no user profile with its menu");
    if (!tap(profile))
        return QStringLiteral("the user profile cannot be tapped");
    if (!waitFor([&] { return menu->property("opened").toBool(); }))
        return QStringLiteral("the user menu does not open");
    return {};
}

QString ScreenSession::chooseFromUserMenu(const QStringList& texts)
{
    const QString problem = openUserMenu();
    if (!problem.isEmpty())
        return problem;
    QObject* menu = m_window->findChild<QObject*>(QStringLiteral("userMenu"));
    QQuickItem* content = menu->property("contentItem").value<QQuickItem*>();
    const QString wanted = texts.join(QStringLiteral("\" or \""));
    QQuickItem* entry = content ? findText(content, texts) : nullptr;
    // The match is the text inside the entry; the entry to tap is the nearest parent whose object
    // name starts with "popupEntry". A text outside such an entry ends the climb at null and is
    // reported as not shown.
    while (entry && !entry->objectName().startsWith(QLatin1String("popupEntry")))
        entry = entry->parentItem();
    if (!entry)
        return QStringLiteral("the user menu shows no \"%1\" entry").arg(wanted);
    if (!tap(entry))
        return QStringLiteral("the user menu's \"%1\" entry cannot be tapped").arg(wanted);
    // A choice closes the menu at once.
    if (menu->property("opened").toBool())
        return QStringLiteral("a tap on the user menu's \"%1\" entry leaves the menu open").arg(wanted);
    return {};
}

void ScreenSession::typeText(const QString& text)
{
    // A key of the keyboard for what has one; a letter beyond Latin-1 (the
    // Cyrillic of the venue's names) arrives as the text of a key event, as an
    // input method gives it (QTest has no key code for it and aborts).
    for (const QChar character : text) {
        // The key path is for printable ASCII only, so é (U+00E9) also goes as the text of an
        // event, as does a line break. Characters go out one at a time to whatever holds the
        // focus, so the field must have it before.
        if (character.unicode() < 0x80 && character.isPrint())
            QTest::keyClick(m_window, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

bool ScreenSession::swipe(QQuickItem* item, qreal dx)
{
    if (!item || !m_window || !onScreen(item))
        return false;
    // One touch device serves all swipes of the process. Each touchEvent() temporary sends its
    // point when the statement ends, so press, moves and release reach the window as separate
    // events.
    static QPointingDevice* const finger = QTest::createTouchDevice();
    const QPoint from = item->mapToScene(QPointF(item->width() / 2.0, item->height() / 2.0)).toPoint();
    constexpr int Steps = 12;
    QTest::touchEvent(m_window, finger).press(0, from, m_window);
    // Twelve moves 16 ms apart make a swipe of about 0.2 s. With dx = -300 the finger stands at
    // -25, -50 and so on up to -300, so the release adds no jump of its own.
    for (int step = 1; step <= Steps; ++step) {
        QTest::qWait(16);
        QTest::touchEvent(m_window, finger).move(0, from + QPoint(int(dx * step / Steps), 0), m_window);
    }
    QTest::touchEvent(m_window, finger).release(0, from + QPoint(int(dx), 0), m_window);
    return true;
}

void ScreenSession::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, key, modifiers);
}

void ScreenSession::bounce(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Only queues the events and returns before any of them is handled; the caller has to wait for
    // the outcome. The event queue takes ownership of the events.
    for (int press = 0; press < 2; ++press) {
        QCoreApplication::postEvent(m_window, new QKeyEvent(QEvent::KeyPress, key, modifiers));
        QCoreApplication::postEvent(m_window, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
    }
}

bool ScreenSession::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // Runs the event loop between checks, which is what lets the awaited state come about. A
    // condition should therefore look its objects up again or guard them, as they may vanish
    // between two checks.
    return QTest::qWaitFor(condition, timeoutMs);
}

QString ScreenSession::themeName() const
{
    return m_core ? m_core->settingspage()->property("currentTheme").toString() : QString();
}

bool ScreenSession::setTheme(const QString& theme)
{
    // Called by name through the meta-object; success is judged only by reading the theme back, so
    // a theme that is not taken up shows as a wait that runs out. The core must exist.
    QMetaObject::invokeMethod(m_core->settingspage(), "setTheme", Q_ARG(QString, theme));
    return waitFor([&] { return themeName() == theme; });
}

QString ScreenSession::outsideWindow(QQuickItem* item, const QString& what)
{
    if (!item || !item->window())
        return what + QStringLiteral(": not shown");
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF window(0, 0, item->window()->width(), item->window()->height());
    // Half a pixel of overhang on each side is forgiven, as layouts give fractional positions. In
    // a window 1024 wide, a right edge at 1024.3 passes (1023.8 after the shrink) and one at
    // 1024.8 does not (1024.3).
    if (window.contains(box.adjusted(0.5, 0.5, -0.5, -0.5)))
        return {};
    return QStringLiteral("%1 at %2,%3 %4x%5 in a window of %6x%7")
        .arg(what)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height())
        .arg(window.width())
        .arg(window.height());
}

QString ScreenSession::shoot(const QString& page)
{
    if (!m_window)
        return QStringLiteral("no window");
    if (!QDir().mkpath(ScreenSetup::shotDir))
        return QStringLiteral("cannot create ") + ScreenSetup::shotDir;
    const QString before = themeName();
    QStringList problems;
    // A problem with one theme does not stop the other: both are tried, and all problems are
    // returned in one text.
    for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        if (!setTheme(theme)) {
            problems << QStringLiteral("the theme did not switch to ") + theme;
            continue;
        }
        if (!waitIdle()) {
            problems << QStringLiteral("the page did not settle for the %1 picture: %2").arg(theme, unsettled());
            continue;
        }
        // The palette's colour animations end within a few frames: take the
        // picture once two grabs in a row agree (or after 1.5 s of moving
        // content such as a busy indicator).
        QImage last = m_window->grabWindow();
        for (int step = 0; step < 30; ++step) {
            QTest::qWait(StillStepMs);
            QImage next = m_window->grabWindow();
            const bool same = next == last;
            last = std::move(next);
            // At least three steps (150 ms) pass before equal grabs count, because a colour
            // animation that has not yet drawn its first change would also give two equal
            // pictures.
            if (same && step >= 2)
                break;
        }
        const QString file = QDir(ScreenSetup::shotDir).filePath(QStringLiteral("%1-%2.png").arg(page, theme));
        const QString partial = file + QStringLiteral(".part");
        // The picture is written under a temporary name, so a file with the final name is never
        // half written. The format is named because the suffix ".part" does not tell it.
        if (last.isNull() || !last.save(partial, "PNG")) {
            problems << QStringLiteral("could not save ") + file;
            continue;
        }
        // QFile::rename() does not overwrite, so the picture of an earlier run has to go first.
        QFile::remove(file);
        if (!QFile::rename(partial, file))
            problems << QStringLiteral("could not save ") + file;
    }
    if (!before.isEmpty())
        setTheme(before);
    return problems.join(QStringLiteral("; "));
}

QString ScreenSession::signIn(bool checks)
{
    // The first call decides for the whole process: later calls get its result, failures included,
    // and their `checks` value has no effect. A test can therefore ask for the sign-in without
    // knowing whether another has done it.
    if (!m_signInTried) {
        m_signInTried = true;
        m_signInError = doSignIn(checks);
    }
    return m_signInError;
}

QString ScreenSession::doSignIn(bool checks)
{
    if (!loaded())
        return m_loadError;
    // Checked before anything is touched, so that a page not in the module is reported as
    // "missing:" at once instead of as a wait that runs out.
    for (const QString& page : {QStringLiteral("AuthPage"), QStringLiteral("LoadingPage"), QStringLiteral("BlockPage"),
                                QStringLiteral("DepartamentPage")}) {
        if (!pageInModule(page))
            return QStringLiteral("missing: QLUI/Pages/%1.qml is not in the module yet").arg(page);
    }
    if (!stack())
        return QStringLiteral("missing: Main.qml has no page stack yet");

    // A short sync period, so that a change reaches the cloud quickly.
    QJsonObject syncConfig{{"enabled", true}, {"http_sync_ms", 1000}, {"http_sync_timeout_ms", 10000},
                           {"rows_to_sent", 100}};
    const QJsonDocument configured = control("POST", QStringLiteral("/tables/config"),
                                             QJsonDocument(QJsonObject{{"key", "sync-config"}, {"value", syncConfig}}));
    if (configured.isNull() || configured.object().contains(QStringLiteral("error")))
        return QStringLiteral("the stand-in refused the sync settings: ") +
               QString::fromUtf8(configured.toJson(QJsonDocument::Compact));

    // 1. The domain sign-in page.
    if (!waitForPage(QStringLiteral("AuthPage")))
        return QStringLiteral("the sign-in page is not shown (current: %1)").arg(currentPageType());
    QQuickItem* page = currentPage();
    if (checks) {
        const QString problem = shoot(QStringLiteral("signin"));
        if (!problem.isEmpty())
            return problem;
        // On a screen of 1024 x 768 the sign-in panel and its domain field
        // are whole.
        const QSize original = m_window->size();
        m_window->resize(1024, 768);
        if (!waitFor([&] { return m_window->contentItem()->width() == 1024; }) || !waitIdle())
            return QStringLiteral("the window did not take 1024 x 768");
        for (const QString& name : {QStringLiteral("loginDomainWidget"), QStringLiteral("domainInput")}) {
            const QString outside = outsideWindow(findNamed(page, name), name);
            if (!outside.isEmpty())
                return QStringLiteral("at 1024 x 768: ") + outside;
        }
        const QString narrow = shoot(QStringLiteral("signin-1024"));
        // The size is restored before the picture's result is looked at, so a failed picture does
        // not leave the window narrow.
        m_window->resize(original);
        if (!narrow.isEmpty())
            return narrow;
        if (!waitFor([&] { return m_window->contentItem()->width() == original.width(); }) || !waitIdle())
            return QStringLiteral("the window did not take its size back");
    }
    QQuickItem* domain = findNamed(page, QStringLiteral("domainInput"));
    // The search includes the named item itself, so it works whether "domainInput" is the text
    // field or only contains it. Without such a field the first text field of the page is taken.
    QQuickItem* field = domain ? findType(domain, QStringLiteral("QQuickTextField")) : nullptr;
    if (!field)
        field = findType(page, QStringLiteral("QQuickTextField"));
    if (!field)
        return QStringLiteral("the sign-in page has no domain field");
    if (!tap(field) || !waitFor([&] { return field->hasActiveFocus(); }))
        return QStringLiteral("the domain field does not take the focus");
    // A domain typed before (the sign-in after a data removal) is typed over.
    if (!field->property("text").toString().isEmpty())
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    typeText(QStringLiteral("127"));
    // keyClick() has the window handle each key before it returns, so the text can be read back
    // without a wait.
    if (field->property("text").toString() != QStringLiteral("127"))
        return QStringLiteral("the domain field holds \"%1\" after typing 127").arg(field->property("text").toString());

    // While the loading page is shown the first pull is held back (the
    // stand-in wakes it when the fault is removed), so that the page can be
    // photographed; its progress texts are collected on the way.
    if (checks) {
        control("POST", QStringLiteral("/faults"),
                QJsonDocument(QJsonObject{{"kind", "delay"}, {"path", "/v2/sync-db"}, {"ms", 60000}, {"count", 1}}));
    }
    // Every progress text, as the loading page's status line shows it.
    QObject::connect(m_core->authPage(), &AuthPage::loadingStatusChanged, m_window, [this] {
        // The text on the page's status line is preferred to the core's value, as it is what the
        // user sees. The core's value stands in while another page is current or the line is not
        // found.
        QString shown = m_core->authPage()->loadingStatus();
        if (isA(currentPage(), QStringLiteral("LoadingPage"))) {
            if (QQuickItem* line = findNamed(currentPage(), QStringLiteral("loadingStatus")))
                shown = line->property("text").toString();
        }
        // Only repeats in a row are dropped: A, A, B, A is kept as A, B, A.
        if (m_loadingTexts.isEmpty() || m_loadingTexts.last() != shown)
            m_loadingTexts << shown;
    });
    QQuickItem* button = findNamed(page, QStringLiteral("signInButton"));
    if (!button)
        button = findText(page, {QStringLiteral("Войти"), QStringLiteral("Login")});
    // tap() returns false for null, so this message also covers a button found neither by name nor
    // by text.
    if (!tap(button))
        return QStringLiteral("the sign-in page has no sign-in button");

    // 2. The loading page.
    if (!waitForPage(QStringLiteral("LoadingPage"))) {
        QQuickItem* status = findNamed(page, QStringLiteral("statusText"));
        return QStringLiteral("the loading page did not follow the sign-in (current: %1, status line: \"%2\"; %3)")
            .arg(currentPageType(), status ? status->property("text").toString() : QString(), unsettled());
    }
    if (checks) {
        const QString problem = shoot(QStringLiteral("loading"));
        // Done before the picture's result is looked at, so the held pull is released even after a
        // failure. The hold of 60000 ms is as long as SafetyMs; left in place, it could use up the
        // whole wait for the PIN page.
        control("DELETE", QStringLiteral("/faults"));
        if (!problem.isEmpty())
            return problem;
    }

    // 3. The PIN page: the cook Борис (Boris), 2222, typed on the on-screen keypad.
    if (!waitForPage(QStringLiteral("BlockPage")))
        return QStringLiteral("the PIN page did not follow the loading page (current: %1; %2)")
            .arg(currentPageType(), unsettled());
    page = currentPage();
    if (checks) {
        const QString problem = shoot(QStringLiteral("pin"));
        if (!problem.isEmpty())
            return problem;
    }
    for (int i = 0; i < 4; ++i) {
        // Looked up again for each digit, as the waits in between let the page change.
        QQuickItem* digit = findNamed(page, QStringLiteral("digitKey2"));
        if (!digit)
            return QStringLiteral("the PIN page has no keypad key 2");
        // tap() checks only that the key is on screen, not that it is enabled. A click on a
        // disabled key would be lost and the PIN would end up a digit short.
        if (!waitFor([&] { return digit->isEnabled(); }) || !tap(digit))
            return QStringLiteral("the PIN keypad key 2 cannot be tapped");
    }

    // 4. The departments page.
    if (!waitForPage(QStringLiteral("DepartamentPage"))) {
        QQuickItem* error = findNamed(page, QStringLiteral("errorLabel"));
        return QStringLiteral("the departments page did not follow the PIN (current: %1, message: \"%2\"; %3)")
            .arg(currentPageType(), error ? error->property("text").toString() : QString(), unsettled());
    }
    return {};
}
