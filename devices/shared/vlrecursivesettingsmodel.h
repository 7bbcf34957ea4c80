#pragma once

#include "devices/shared/amenu.h"
#include "devices/shared/eusefultypes.h"

#include <QAbstractListModel>
#include <QList>

namespace KktPrintingShared {

// The rows of a device settings screen: the chosen path through a settings
// tree, filtered by usefulness level. Edits of the "value" role go back into
// the tree; the subclasses turn the tree's stored values into a device's
// settings. Used on the GUI thread only.
class VLRecursiveSettingsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(KktPrintingShared::EUsefulTypes minUsefulLevel READ minUsefulLevel WRITE setMinUsefulLevel NOTIFY
                   minUsefulLevelChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        ValueRole,
        AdditionalDataRole,
        DataTypeRole,
        OptionsRole,
        LevelRole,
        IsTitleRole,
        IsRequiredRole,
        CommentRole,
        ErrorTextRole,
        IsLoadingRole,
        OnlyVariantsRole,
        WidgetTypeRole,
    };

    explicit VLRecursiveSettingsModel(const AMenu& root, QObject* parent = nullptr);

    Q_INVOKABLE KktPrintingShared::AMenu settings() const;
    Q_INVOKABLE void setSettings(const KktPrintingShared::AMenu& newSettings);

    EUsefulTypes minUsefulLevel() const { return m_minUsefulLevel; }
    void setMinUsefulLevel(EUsefulTypes level);

    // Rebuilds the rows (a model reset). Needed after every change of the
    // tree's structure or of an option item's value made outside setData.
    void refresh();
    // Sets every item with the key: plain items and bools directly, option
    // items by the option whose value is v (left unchanged when none has it).
    // True when some option item got a title. Callers refresh afterwards.
    bool setValueByKey(const QString& key, const QVariant& v);
    void clearErrors();
    // Redraws the rows whose items accept only their options (a device search
    // added some).
    void refreshOnlyVariantRows();
    // After a check of the form: when an item on the chosen path has an error
    // text but is not shown at the current level, the level becomes the
    // lowest one that shows every such item, so that no refusal is hidden
    // on a tab the manager is not looking at.
    void revealErrors();
    // The address the device of the form is reached at (AddressCheck::addressOf).
    Q_INVOKABLE QString addressText();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void minUsefulLevelChanged();

protected:
    AMenu& root() { return m_root; }
    const AMenu& root() const { return m_root; }
    // Stores the level without rebuilding the rows or signalling.
    void storeMinUsefulLevel(EUsefulTypes level) { m_minUsefulLevel = level; }

private:
    AMenu m_root;
    QList<AMenuItem*> m_rows;
    EUsefulTypes m_minUsefulLevel = Extended;
};

} // namespace KktPrintingShared
