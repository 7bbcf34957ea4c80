#pragma once

#include "appcore/appenv.h"

#include <QAbstractListModel>
#include <QString>

// The reload policy shared by every SQL view model of the pages.
//
// A model reloads when a table it watches changes, but only while it is
// enabled (its page is on screen); a disabled model only remembers that it is
// stale and reloads once when it is enabled again. One reload runs at a time:
// a request that arrives while a reload runs is kept and served once, when the
// running one has ended, so no change is lost and reloads never overlap.
//
//   state                 update()              enable()                  disable()
//   enabled, idle         reload now            -                         disabled
//   enabled, busy         reload after this one -                         disabled
//   disabled, clean       dirty                 enabled                   -
//   disabled, dirty       -                     enabled, reload (or after) -
//
// Everything here runs on the GUI thread.
class ViewModelBase : public QAbstractListModel
{
    Q_OBJECT
    // A reload is running: the screens tell "loading" from "empty" by it.
    Q_PROPERTY(bool isLoading READ isBusy NOTIFY isLoadingChanged)
public:
    // Where the failure line of a reload is logged from, and at which level.
    struct LogSite
    {
        const char* file;
        int level;
    };

    static constexpr int DefaultChildReleaseDelayMs = 1000;

    ViewModelBase(LogSite site, QObject* parent);
    ~ViewModelBase() override;

    bool isEnabled() const { return m_enabled; }
    bool isDirty() const { return m_dirty; }
    // A reload is running.
    bool isBusy() const { return m_busy; }
    // A reload was asked for while one ran; it follows the running one.
    bool isReloadPending() const { return m_pending; }
    // The last reload that ran a query failed (the rows are the older ones).
    bool lastLoadFailed() const { return m_lastFailed; }
    // How many queries this model has started.
    int queriesStarted() const { return m_queries; }

    // How long a child model that left the rows lives on (ms); children made
    // later take the value over.
    int childReleaseDelay() const { return m_childReleaseDelayMs; }
    void setChildReleaseDelay(int ms) { m_childReleaseDelayMs = ms; }

public slots:
    // The reload request: the target of every change signal the model follows.
    void update();
    // The page of the model came on screen.
    void enable();
    // The page of the model went away; a running reload ends normally.
    void disable();

    // Pause and resume the per-row child models (models without children do nothing).
    virtual void enableChildModels() {}
    virtual void disableChildModels() {}

signals:
    // A reload that ran a query has ended: the rows were replaced (true) or the
    // failure was logged and the rows were kept (false).
    void reloadFinished(bool ok);
    void isLoadingChanged();

protected:
    // Runs one reload at once. A reload that runs a query calls reloadStarted()
    // before and reloadEnded() (on the GUI thread) after it.
    virtual void templateUpdate() = 0;

    // Reloads when AppEnv::tablesChanged names one of `tables`.
    void watchTables(const AppEnv* env, const TableSet& tables);
    // Reloads when the general shift changes.
    void watchGeneralShift(const AppEnv* env);
    // Reloads when the terminal's section of the configuration changes (its
    // departments, which orders it shows, its grouping of items): a change
    // made in the cloud comes with a sync, while the pages are on screen.
    void watchTerminalConfig(const AppEnv* env);

    void reloadStarted();
    void reloadEnded(bool ok);

    // The failure line: message and description quoted, each followed by a blank.
    void logFailure(const QString& message, const QString& description, int line) const;

private:
    LogSite m_site;
    bool m_enabled = true;
    bool m_dirty = false;
    bool m_busy = false;
    bool m_pending = false;
    bool m_lastFailed = false;
    int m_queries = 0;
    int m_childReleaseDelayMs = DefaultChildReleaseDelayMs;
};
