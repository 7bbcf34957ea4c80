#pragma once

#include <QAbstractListModel>
#include <QFuture>
#include <QString>
#include <QVariantList>

class AppException;

// The future of an operation without a value.
using VoidFuture = QFuture<void>;

// Base of the list models that hold one table of the local store. A model
// reloads its rows on `update` and deletes obsolete rows of its table on
// `removeOldEntity`; both are slots, so QML and queued calls can reach them.
class EntityModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit EntityModel(QObject* parent = nullptr);
    ~EntityModel() override;

public slots:
    virtual VoidFuture update(const QString& uuid = QString()) = 0;
    virtual VoidFuture removeOldEntity(int day = 0) = 0;

public:
    // Failure texts of the model log lines, written after the model's tag.
    static constexpr const char* OpLoad = " op=load status=error msg=";
    static constexpr const char* OpRemove = " op=remove status=error msg=";
    static constexpr const char* OpSave = " op=save status=error msg=";
    static constexpr const char* OpSync = " op=sync status=error msg=";

    // Logs "<tag><op>"message" desc="description"" at the critical level.
    static void logFailure(const char* tag, const char* op, const AppException& error, const char* file,
                           int line);

    // An already finished future.
    static VoidFuture finished();

    // Runs a statement whose result is not needed; a failure of the
    // AppException family is logged with the tag and op=remove, and the
    // returned future then finishes normally.
    static VoidFuture runLogged(const QString& sql, const QVariantList& values, const char* tag,
                                const char* file);
};
