#include "api/asyncsqlquery.h"

#include "exceptions/dbexception.h"
#include "utils/dbconnectionmanager.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

QSqlQuery AsyncSQLQuery::execHere(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = DbConnectionManager::instance()->database();
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DBException(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DBException(query.lastError());
    return query;
}

QFuture<QSqlQuery> AsyncSQLQuery::exec(const QString& sql, const QVariantList& values)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return QtConcurrent::run([sql, values] { return execHere(sql, values); });

    QPromise<QSqlQuery> promise;
    QFuture<QSqlQuery> future = promise.future();
    promise.start();
    try {
        promise.addResult(execHere(sql, values));
    } catch (const DBException& e) {
        promise.setException(e);
    }
    promise.finish();
    return future;
}
