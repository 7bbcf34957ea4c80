#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class QmlAppCore;

// Where the programs around the test are (filled by main before the Qt
// application object exists).
struct ScreenSetup
{
    static int standinPort;
    static bool offscreen;    // no Xvfb: the offscreen platform
    static QString shotDir;   // <build>/screenshots
    static QString startError;
};

// The terminal under test, once per test process: the real QmlAppCore with
// its data in the test's temporary folders, the program's Main.qml, and the
// stand-in's control API. Every step drives the screens as a user does (taps
// and keys on the window) and waits on conditions.
class ScreenSession
{
public:
    static ScreenSession& instance();
    ~ScreenSession();

    bool loaded() const { return m_window != nullptr; }
    QString loadError() const { return m_loadError; }
    QQuickWindow* window() const { return m_window; }
    QmlAppCore* core() const { return m_core.get(); }

    // --- the stand-in's control API ("/__standin" + path) ---------------------
    QJsonDocument control(const QByteArray& method, const QString& path, const QJsonDocument& body = {});
    QJsonArray table(const QString& name);

    // --- finding items ----------------------------------------------------------
    // The QML type names of an object, most derived first ("AuthPage", "IPage", ...).
    static QStringList typeNames(const QObject* object);
    static bool isA(const QObject* object, const QString& type);
    static QList<QQuickItem*> findAll(QQuickItem* root, const std::function<bool(QQuickItem*)>& match,
                                      bool visibleOnly = true);
    static QQuickItem* findNamed(QQuickItem* root, const QString& objectName);
    static QQuickItem* findType(QQuickItem* root, const QString& type);
    static QQuickItem* findText(QQuickItem* root, const QStringList& texts);
    static bool onScreen(QQuickItem* item);
    // Whether the item lies wholly inside its window (`what` for the message:
    // empty when it does, else where it sticks out).
    static QString outsideWindow(QQuickItem* item, const QString& what);

    QQuickItem* stack() const;
    QQuickItem* currentPage() const;
    int depth() const;
    // The most derived page type name of the current page ("" when none).
    QString currentPageType() const;
    // The safety limit of every wait. Each wait is for its outcome; the limit
    // only ends a wait that will never succeed. Animations and page
    // transitions advance with the frames drawn, which Xvfb's software
    // renderer draws slowly on a loaded machine: a push transition of 0.4 s
    // was seen to take more than five seconds there.
    static constexpr int SafetyMs = 60000;

    bool waitForPage(const QString& type, int timeoutMs = SafetyMs);
    // The stack has finished its transition and the page is laid out.
    bool waitIdle(int timeoutMs = SafetyMs);
    // What keeps the stack from being idle, for messages ("" when idle).
    QString unsettled() const;

    // Neither the item nor any item it lies in waits to be placed (a column,
    // a layout or a popup places what it holds when the window polishes it).
    static bool placed(const QQuickItem* item);

    // --- acting as a user -------------------------------------------------------
    // A press and a release at the item's centre, once the item is placed.
    // False when the item is not on screen.
    bool tap(QQuickItem* item);
    // A finger laid on the item's centre, drawn `dx` sideways in small steps
    // (a frame apart) and lifted, as a touch screen reports a swipe. False
    // when the item is not on screen.
    bool swipe(QQuickItem* item, qreal dx);
    void typeText(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key that bounces: two presses queued for the window before the
    // program handles the first, as they come from the keyboard. (Two key()
    // calls in a row are two presses far apart: QTest lets the program handle
    // everything pending, answers and reloads included, after each one.)
    void bounce(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = SafetyMs);
    // Taps the header's user profile and waits until its menu has finished
    // opening: its entries take taps only then (a tap during the opening
    // can miss its entry). Empty on success, else why not.
    QString openUserMenu();
    // Opens the user menu and taps its entry named by one of `texts`. Empty
    // on success, else why not.
    QString chooseFromUserMenu(const QStringList& texts);

    // --- screenshots ------------------------------------------------------------
    // Saves the window in the dark and the light theme as <page>-<theme>.png;
    // the theme in use before is restored. Empty on success, else why not.
    QString shoot(const QString& page);
    QString themeName() const;
    bool setTheme(const QString& theme);

    // --- the walk ---------------------------------------------------------------
    // Walks from the sign-in page to the departments page (once per process);
    // with `checks`, asserts what each page shows and takes its screenshots.
    // Empty on success, else the reason (a missing page starts with "missing:").
    QString signIn(bool checks);
    // The same walk once more by taps (after the data removal), without checks.
    QString signInAgain() { return doSignIn(false); }
    QStringList loadingTexts() const { return m_loadingTexts; }

private:
    ScreenSession();
    QString doSignIn(bool checks);

    std::unique_ptr<QmlAppCore> m_core;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QNetworkAccessManager m_control;
    QString m_loadError;
    QString m_signInError;
    bool m_signInTried = false;
    QStringList m_loadingTexts;
};

// The page documents of the module; a step whose page is not in it is skipped.
bool pageInModule(const QString& type);
