#pragma once

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "repos/entityrepo.h"
#include "utils/loadorder.h"
#include "utils/onobjectthread.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// Loads the rows of configured devices (fiscal registers, printers) into
// their list: the rows are read on a thread of the global pool and handed to
// the list on the GUI thread. Loads asked for one after the other each run on
// a pool thread of their own and may end in the other order (a load asked
// for after a shift was opened, the next one after a register was added): a
// load is handed over only when no load asked for after it has been handed
// over already, so that the list never goes back to rows older than the ones
// it holds, nor undoes a write the list took in itself (wrote()). A reader
// belongs to its list; every call is made on the GUI thread.
class DeviceRowReader
{
public:
    // The rows of the table for the terminal's user and for none, the rows
    // marked deleted removed first; both statements run together where the
    // store's statements run (AsyncSQLQuery::run), so the two futures below
    // are finished ones of the same thread.
    template <class Row>
    static QFuture<QList<Row>> read(const QString& table, int userId)
    {
        return AsyncSQLQuery::run([table, userId] {
            EntityRepo::removeDeleted(table).waitForFinished();
            return EntityRepo::selectForTerminalUser<Row>(table, userId).result();
        });
    }

    // Hands the rows to `apply` on the GUI thread while `list` lives, unless
    // a load asked for later was handed over first. The future ends when that
    // is done or skipped; a failed read is its failure and hands nothing over.
    template <class Row>
    QFuture<void> load(QObject* list, QFuture<QList<Row>> rows, std::function<void(const QList<Row>&)> apply)
    {
        const quint64 number = m_order.ask();
        const QPointer<QObject> alive(list);
        return vl::then(
            rows, vl::guiContext(), [this, alive, number, apply = std::move(apply)](const QList<Row>& loaded) {
                if (alive && m_order.take(number))
                    apply(loaded);
            });
    }

    // A write of the list's own (a device saved or removed) was taken into the
    // list. A load asked for before it may have read the store before the
    // write and would undo it when it ends: every load not handed over yet is
    // dropped and, where there was one, `reload` asks for a new load, which
    // reads after the write and brings whatever the dropped ones would have.
    void wrote(const std::function<void()>& reload)
    {
        if (m_order.dropUntaken())
            reload();
    }
    // The list step of such a write: `listStep`, then wrote(). It runs while
    // the list lives (DeviceRowWriter::store), and so does the reader.
    std::function<void()> ownWrite(std::function<void()> listStep, std::function<void()> reload)
    {
        return [this, listStep = std::move(listStep), reload = std::move(reload)] {
            if (listStep)
                listStep();
            wrote(reload);
        };
    }

private:
    LoadOrder m_order;
};
