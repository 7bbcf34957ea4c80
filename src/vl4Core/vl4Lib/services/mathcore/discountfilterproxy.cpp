/*
 * Lets a source row through when its schedule admits the clock's present moment, its type is
 * "simple", its target matches the constructor's text and its deletion time is 0. Passing time
 * changes no source data, so the minute timer's timeout invalidates the filter to have the rows
 * tested again. Filter and timer both ask m_clock.
 */
#include "services/mathcore/discountfilterproxy.h"

#include <QJsonDocument>
#include <QJsonObject>

DiscountFilterProxy::DiscountFilterProxy(const QString& forEntity, const QByteArray& descriptionRoleName,
                                         QObject* parent)
    : QSortFilterProxyModel(parent),
      m_forEntity(forEntity),
      m_descriptionRoleName(descriptionRoleName),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_minuteTimer([this] { return m_clock(); })
{
    connect(&m_minuteTimer, &MinuteTimer::timeout, this, &QSortFilterProxyModel::invalidate);
}

DiscountFilterProxy::~DiscountFilterProxy()
{
    // Runs before the members are destroyed, while the clock that the timer's callback reads still
    // exists.
    m_minuteTimer.stop();
}

// Role 273, the schedule the filter reads from the source, gets no name here.
QHash<int, QByteArray> DiscountFilterProxy::roleNames() const
{
    return {
        {257, "id"},
        {258, "type"},
        {259, "name"},
        {260, "percent"},
        {261, "sum"},
        {262, m_descriptionRoleName},
        {263, "entityRole"},
        {264, "entityIoTypeRole"},
        {265, "calcType"},
        {266, "forEntityRole"},
        {267, "isActive"},
        {268, "isDefaultRole"},
        {269, "isStepsRole"},
        {270, "createdAtRole"},
        {271, "updatedAtRole"},
        {272, "deletedAtRole"},
    };
}

void DiscountFilterProxy::setClock(std::function<QDateTime()> clock)
{
    // An empty function is replaced by the local time, because calling an empty std::function
    // throws.
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
    invalidate();
}

bool DiscountFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    const QString type = source->data(index, TypeRole).toString();
    const QString forEntity = source->data(index, ForRole).toString();
    const qint64 deletedAt = source->data(index, DeletedAtRole).toLongLong();
    const QString scheduleText = source->data(index, ScheduleRole).toString();

    // Text that does not parse as a JSON object is passed on as an empty schedule, and
    // ScheduleChecker decides what that admits.
    const QJsonDocument document = QJsonDocument::fromJson(scheduleText.toUtf8());
    const QJsonObject schedule = document.isObject() ? document.object() : QJsonObject();
    if (!m_schedule.isInSchedule(schedule, m_clock()))
        return false;

    return type == QLatin1String("simple") && forEntity == m_forEntity && deletedAt == 0;
}
