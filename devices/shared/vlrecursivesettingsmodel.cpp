/*
 * Shows a settings tree as a flat list: refresh() collects the items on the chosen path up to the
 * current level, data() reads them and setData() writes edits back. The rows are raw pointers to
 * the tree's items, so they must be rebuilt whenever the tree or its visible path changes. Error
 * texts live in the items too: revealErrors() raises the level when it would hide one, and an edit
 * clears its own row's.
 */
#include "devices/shared/vlrecursivesettingsmodel.h"

#include "devices/shared/addresscheck.h"
#include "devices/tables/settings-roles.h"

#include <algorithm>

namespace KktPrintingShared {

VLRecursiveSettingsModel::VLRecursiveSettingsModel(const AMenu& root, QObject* parent)
    : QAbstractListModel(parent), m_root(root)
{
    refresh();
}

AMenu VLRecursiveSettingsModel::settings() const
{
    return m_root;
}

void VLRecursiveSettingsModel::setSettings(const AMenu& newSettings)
{
    beginResetModel();
    // The old rows point into the tree being replaced, so they go first. This reset leaves the
    // list empty and refresh() fills it in a second one.
    m_rows.clear();
    m_root = newSettings;
    endResetModel();
    refresh();
}

void VLRecursiveSettingsModel::setMinUsefulLevel(EUsefulTypes level)
{
    if (level == m_minUsefulLevel)
        return;
    m_minUsefulLevel = level;
    // The rows are rebuilt before the signal, so its handlers already see the new level's list.
    refresh();
    emit minUsefulLevelChanged();
}

void VLRecursiveSettingsModel::refresh()
{
    beginResetModel();
    m_rows.clear();
    for (AMenuItem* item : m_root.visibleItems()) {
        // Extended (1) keeps items of level 0 and 1 and leaves out those of level 2.
        if (item->usefulLevel() <= m_minUsefulLevel)
            m_rows.append(item);
    }
    endResetModel();
}

bool VLRecursiveSettingsModel::setValueByKey(const QString& key, const QVariant& v)
{
    bool titled = false;
    for (AMenuItem* item : m_root.findAllByKey(key)) {
        // A bool is stored as it is, even in an item with options; other values are first turned
        // into an option's title there.
        if (!item->hasOptions() || v.typeId() == QMetaType::Bool) {
            item->setValue(v);
            continue;
        }
        const QVariant title = item->titleForValue(v);
        if (title.isValid()) {
            item->setValue(title);
            titled = true;
        }
    }
    return titled;
}

void VLRecursiveSettingsModel::clearErrors()
{
    // Items off the chosen path too: a reason set there must not come back
    // with its branch.
    for (AMenuItem* item : m_root.allItems())
        item->setErrorText(QString());
}

QString VLRecursiveSettingsModel::addressText()
{
    return AddressCheck::addressOf(m_root);
}

void VLRecursiveSettingsModel::revealErrors()
{
    // Starting from the current level means it is never lowered: at Basic (0), errors on items of
    // level 1 and 2 give Expert (2). A level above Expert is cut to Expert.
    int needed = m_minUsefulLevel;
    for (const AMenuItem* item : m_root.visibleItems()) {
        if (!item->errorText().isEmpty())
            needed = std::max(needed, item->usefulLevel());
    }
    if (needed != m_minUsefulLevel)
        setMinUsefulLevel(EUsefulTypes(std::min<int>(needed, Expert)));
}

void VLRecursiveSettingsModel::refreshOnlyVariantRows()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row)->onlyVariants()) {
            const QModelIndex at = index(row);
            // An empty role list tells views that any role may have changed.
            emit dataChanged(at, at, {});
        }
    }
}

int VLRecursiveSettingsModel::rowCount(const QModelIndex&) const
{
    return int(m_rows.size());
}

QVariant VLRecursiveSettingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const AMenuItem* item = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return item->name();
    case ValueRole:
        return item->value();
    case AdditionalDataRole:
        return item->additionalData();
    case DataTypeRole: {
        const char* type = item->value().typeName();
        return QString::fromLatin1(type ? type : "");
    }
    case OptionsRole:
        return item->options();
    case LevelRole:
        return item->level();
    case IsTitleRole:
        return item->isTitle();
    case IsRequiredRole:
        return item->isRequired();
    case CommentRole:
        return item->comment();
    case ErrorTextRole:
        return item->errorText();
    case IsLoadingRole:
        return item->isLoading();
    case OnlyVariantsRole:
        return item->onlyVariants();
    case WidgetTypeRole:
        return item->widgetTypeName();
    default:
        return {};
    }
}

bool VLRecursiveSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Other roles, the default Qt::EditRole among them, report success without changing anything.
    if (role != ValueRole)
        return true;
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return false;
    AMenuItem* item = m_rows.at(index.row());
    item->setValue(value);
    // A changed value answers the last check's error: the row shows it no more.
    item->setErrorText(QString());
    // Picking an option or switching a bool can change which items are on the path, so the rows
    // are rebuilt; text that matches no option redraws just its row.
    if (item->hasOptions()
        && (item->options().contains(value.toString()) || value.typeId() == QMetaType::Bool))
        refresh();
    else
        emit dataChanged(index, index, {ValueRole, AdditionalDataRole, ErrorTextRole});
    return true;
}

QHash<int, QByteArray> VLRecursiveSettingsModel::roleNames() const
{
    // The table's role numbers must match the Role enum, which data() switches on.
    QHash<int, QByteArray> names;
    for (const SettingsRole& role : settingsRoles)
        names.insert(role.role, role.name);
    return names;
}

} // namespace KktPrintingShared
