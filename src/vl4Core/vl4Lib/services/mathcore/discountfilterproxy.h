#pragma once

#include "utils/minutetimer.h"
#include "utils/schedulechecker.h"

#include <QDateTime>
#include <QHash>
#include <QSortFilterProxyModel>

#include <functional>

// The discounts that may be chosen right now, over the discount list model:
// ready ("simple") discounts for one kind of entity, not deleted, whose weekly
// schedule admits the present moment. The filter runs again whenever the
// source changes and at the turn of every minute of the clock (a schedule's
// intervals begin and end on whole minutes).
class DiscountFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Roles the filter reads from the discount list model.
    static constexpr int TypeRole = 258;
    static constexpr int ForRole = 266;
    static constexpr int DeletedAtRole = 272;
    static constexpr int ScheduleRole = 273;

    ~DiscountFilterProxy() override;

    QHash<int, QByteArray> roleNames() const override;

    // The clock of the schedule test and of the minute timer (the local
    // time); for tests.
    void setClock(std::function<QDateTime()> clock);
    const MinuteTimer& minuteTimer() const { return m_minuteTimer; }

protected:
    // `forEntity`: the "for" text the proxy lists; `descriptionRoleName`: the
    // name it publishes for role 262.
    DiscountFilterProxy(const QString& forEntity, const QByteArray& descriptionRoleName, QObject* parent);

    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const QString m_forEntity;
    const QByteArray m_descriptionRoleName;
    ScheduleChecker m_schedule;
    std::function<QDateTime()> m_clock;
    // Armed from m_clock; declared after it.
    MinuteTimer m_minuteTimer;
};
