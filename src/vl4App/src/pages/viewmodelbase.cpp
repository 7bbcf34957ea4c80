/*
 * Decides when a view model reloads: requests arrive at update() from the watched signals and
 * either run templateUpdate(), mark the model dirty while disabled, or mark a reload pending while
 * one runs. The reload itself reports back through reloadStarted() and reloadEnded(), which keep
 * the busy flag that these decisions rest on.
 */
#include "pages/viewmodelbase.h"

#include "utils/logmessage.h"

ViewModelBase::ViewModelBase(LogSite site, QObject* parent) : QAbstractListModel(parent), m_site(site) {}

ViewModelBase::~ViewModelBase() = default;

void ViewModelBase::update()
{
    if (!m_enabled) {
        m_dirty = true;
        return;
    }
    if (m_busy) {
        m_pending = true;
        return;
    }
    templateUpdate();
}

void ViewModelBase::enable()
{
    m_enabled = true;
    if (!m_dirty)
        return;
    m_dirty = false;
    // A query from before the model was disabled may still run, so the reload waits for
    // reloadEnded().
    if (m_busy)
        m_pending = true;
    else
        templateUpdate();
}

void ViewModelBase::disable()
{
    m_enabled = false;
}

void ViewModelBase::watchTables(const AppEnv* env, const TableSet& tables)
{
    if (!env)
        return;
    connect(env, &AppEnv::tablesChanged, this, [this, tables](const TableSet& changed) {
        if (changed.intersects(tables))
            update();
    });
}

void ViewModelBase::watchGeneralShift(const AppEnv* env)
{
    if (!env)
        return;
    // The shift flows set the variable on pool threads; the request reaches
    // the model through the GUI thread's queue.
    connect(&env->generalShift, &PrivateEnvVariable::changed, this, &ViewModelBase::update);
}

void ViewModelBase::watchTerminalConfig(const AppEnv* env)
{
    if (env)
        connect(&env->terminalConfig, &PrivateEnvVariable::changed, this, &ViewModelBase::update);
}

void ViewModelBase::reloadStarted()
{
    // The signal is sent only when the flag really changes, while the query count always grows.
    const bool was = m_busy;
    m_busy = true;
    ++m_queries;
    if (!was)
        emit isLoadingChanged();
}

void ViewModelBase::reloadEnded(bool ok)
{
    // Cleared before the signals and the pending request, as update() would otherwise only mark
    // the reload pending again.
    m_busy = false;
    m_lastFailed = !ok;
    emit reloadFinished(ok);
    emit isLoadingChanged();
    if (m_pending) {
        m_pending = false;
        // Goes through update() rather than templateUpdate(), so a model disabled in the meantime
        // turns dirty instead of querying.
        update();
    }
}

void ViewModelBase::logFailure(const QString& message, const QString& description, int line) const
{
    // Both texts quoted and escaped as the debug stream writes them, each
    // followed by one blank.
    logMessage(vl::logText(message, " ", description, " "), m_site.file, "operator()", line, m_site.level);
}
