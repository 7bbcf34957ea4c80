/*
 * Holds what the table models share: logging a failure, a ready-made finished future, and running
 * a statement whose failure is logged instead of passed on.
 */
#include "models/entitymodel.h"

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "utils/logmessage.h"


EntityModel::EntityModel(QObject* parent) : QAbstractListModel(parent)
{
}

EntityModel::~EntityModel() = default;

void EntityModel::logFailure(const char* tag, const char* op, const AppException& error, const char* file,
                             int line)
{
    logMessage(vl::logText(tag, op, error.message(), " desc=", error.description()), file, "operator()", line,
               3);
}

VoidFuture EntityModel::finished()
{
    return QtFuture::makeReadyFuture();
}

VoidFuture EntityModel::runLogged(const QString& sql, const QVariantList& values, const char* tag,
                                  const char* file)
{
    // The handler runs after this call has returned and holds tag and file as bare pointers, so
    // both texts must outlive the query, as string literals do.
    return vl::onFailed(AsyncSQLQuery::exec(sql, values),
        [tag, file](const AppException& error) { logFailure(tag, OpRemove, error, file, __LINE__); });
}
