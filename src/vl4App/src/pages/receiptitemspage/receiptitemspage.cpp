/*
 * Plays the new-item sound and announces the item count when the item model changes. The four
 * model signals lead to one slot; enabling the page also prepares the sound and switches on the
 * child lists.
 */
#include "pages/receiptitemspage/receiptitemspage.h"

#include "appcore/appenv.h"

#include <QUrl>

ReceiptItemsPage::ReceiptItemsPage(AppEnv* env, QObject* parent) : IPage(env, parent), m_viewModel(env)
{
    m_sound.setSource(QUrl(QString::fromLatin1(SoundSource)));
    m_sound.setVolume(1.0f);

    connect(&m_viewModel, &QAbstractItemModel::rowsInserted, this, &ReceiptItemsPage::onSqlReceiptItemsModelReset);
    connect(&m_viewModel, &QAbstractItemModel::rowsRemoved, this, &ReceiptItemsPage::onSqlReceiptItemsModelReset);
    connect(&m_viewModel, &QAbstractItemModel::modelReset, this, &ReceiptItemsPage::onSqlReceiptItemsModelReset);
    // A change can also alter a row in place, as when a group's quantity grows, without any row
    // being inserted.
    connect(&m_viewModel, &QAbstractItemModel::dataChanged, this, &ReceiptItemsPage::onSqlReceiptItemsModelReset);
}

ReceiptItemsPage::~ReceiptItemsPage() = default;

void ReceiptItemsPage::onSqlReceiptItemsModelReset()
{
    // The flag is only read here. While it stays set, the next model signal plays the sound again.
    if (env()->newReceiptItems.value()) {
        m_sound.play();
        emit effectPlayed();
    }
    emit allReceiptItemsCountChanged();
}

void ReceiptItemsPage::enabled()
{
    m_sound.prepare();
    m_viewModel.enableChildModels();
}

void ReceiptItemsPage::disabled()
{
    m_viewModel.disableChildModels();
}
