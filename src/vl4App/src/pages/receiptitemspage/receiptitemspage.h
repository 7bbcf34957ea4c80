#pragma once

#include "pages/ipage.h"
#include "pages/receiptitemspage/models/sqlreceiptitemsmodel.h"
#include "sounds/lazysoundeffect.h"

// The screen of the items that are not ready yet. It plays the new-item
// sound at the first change of its list after new items arrived; the sound's
// player is made by prepareSound() (the program calls it right after its first
// frame), else when the page is first enabled or at the first sound.
class ReceiptItemsPage : public IPage
{
    Q_OBJECT
    Q_PROPERTY(SqlReceiptItemsModel* receiptItemsViewModel READ receiptItemsViewModel CONSTANT)
    Q_PROPERTY(int allReceiptItemsCount READ allReceiptItemsCount NOTIFY allReceiptItemsCountChanged)
public:
    static constexpr const char* SoundSource = "qrc:/sounds/new_item_sound.wav";

    explicit ReceiptItemsPage(AppEnv* env, QObject* parent = nullptr);
    ~ReceiptItemsPage() override;

    SqlReceiptItemsModel* receiptItemsViewModel() { return &m_viewModel; }
    int allReceiptItemsCount() const { return m_viewModel.rowCount(); }
    const LazySoundEffect& sound() const { return m_sound; }

public slots:
    void enabled() override;
    void prepareSound() { m_sound.prepare(); }
    void disabled() override;

signals:
    void allReceiptItemsCountChanged();
    // The new-item sound was played for the items that arrived.
    void effectPlayed();

private slots:
    void onSqlReceiptItemsModelReset();

private:
    SqlReceiptItemsModel m_viewModel;
    LazySoundEffect m_sound;
};
