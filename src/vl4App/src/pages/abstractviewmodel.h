#pragma once

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "pages/viewmodelbase.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSqlQuery>
#include <QVariantList>

#include <exception>
#include <utility>

// A SQL view model over rows of type Row: it runs its own SELECT on the
// global thread pool, turns the result into rows on the thread that ran it
// and brings the new rows in on the GUI thread (one model reset unless a
// model announces its changes otherwise). A failed query is logged and leaves
// the rows as they were.
template <class Row>
class AbstractViewModel : public ViewModelBase
{
public:
    using Rows = QList<Row>;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        Q_UNUSED(parent);
        return int(m_rows.size());
    }

    const Rows& rows() const { return m_rows; }

protected:
    using ViewModelBase::ViewModelBase;

    // Runs the statement with its bound values. `read(QSqlQuery&)` builds the
    // rows on the pool thread that ran the query; it must not touch the model.
    template <class Read>
    void runQuery(const QString& sql, const QVariantList& values, Read read);

    // Replaces the rows without a query (as a reload that found nothing would).
    void replaceRows(Rows rows)
    {
        applyRows(std::move(rows));
        rowsApplied();
    }

    // Brings the new rows in; by default inside one model reset.
    virtual void applyRows(Rows&& rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    // Runs after new rows came in (the models with child models drop the
    // children of rows that are gone here).
    virtual void rowsApplied() {}

    Rows m_rows;

private:
    void finishQuery(QFuture<Rows> done);
};

template <class Row>
template <class Read>
void AbstractViewModel<Row>::runQuery(const QString& sql, const QVariantList& values, Read read)
{
    reloadStarted();
    QPointer<AbstractViewModel> self(this);
    vl::then(AsyncSQLQuery::read(sql, values, [read](QSqlQuery& query) -> Rows { return read(query); }),
        [self](QFuture<Rows> done) {
            // The model may be gone by the time the query ends; the GUI
            // thread checks before it touches it. Always through the event
            // loop: a query that ended before this step was attached would
            // otherwise finish inside runQuery, and changes that arrive while
            // the reload is under way would each start one of their own.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, done] {
                    if (self)
                        self->finishQuery(done);
                },
                Qt::QueuedConnection);
        });
}

template <class Row>
void AbstractViewModel<Row>::finishQuery(QFuture<Rows> done)
{
    bool ok = false;
    try {
        done.waitForFinished(); // rethrows the failure of the query or of the read
        if (done.resultCount() == 0) {
            logFailure(QStringLiteral("canceled"), QString(), __LINE__);
        } else {
            applyRows(done.result());
            rowsApplied();
            ok = true;
        }
    } catch (const AppException& e) {
        logFailure(e.message(), e.description(), __LINE__);
    } catch (const std::exception& e) {
        logFailure(QString::fromUtf8(e.what()), QString(), __LINE__);
    } catch (...) {
        logFailure(QStringLiteral("unknown error"), QString(), __LINE__);
    }
    reloadEnded(ok);
}
