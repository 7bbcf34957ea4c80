/*
 * Turns row changes of the orders model and changes of the terminal configuration into the page's
 * own signals, and passes enabling and disabling on to the model's item lists. The getters read
 * the configuration directly, so the page holds no copy that could go stale.
 */
#include "pages/orderspage/orderspage.h"

#include "appcore/appenv.h"

OrdersPage::OrdersPage(AppEnv* env, QObject* parent) : IPage(env, parent), m_viewModel(env)
{
    connect(&m_viewModel, &QAbstractItemModel::rowsInserted, this, &OrdersPage::allOrdersValueChanged);
    connect(&m_viewModel, &QAbstractItemModel::rowsRemoved, this, &OrdersPage::allOrdersValueChanged);
    connect(&m_viewModel, &QAbstractItemModel::modelReset, this, &OrdersPage::allOrdersValueChanged);
    // Announces both flags at every configuration change, since no earlier values are kept to
    // compare with.
    connect(&env->terminalConfig, &PrivateEnvVariable::changed, this, [this] {
        emit isEnabledGivenChanged();
        emit isEnabledPackagedChanged();
    });
}

OrdersPage::~OrdersPage() = default;

bool OrdersPage::isEnabledPackaged() const
{
    return env()->terminalConfig.value().is_packaged;
}

bool OrdersPage::isEnabledGiven() const
{
    return env()->terminalConfig.value().is_given;
}

void OrdersPage::enabled()
{
    m_viewModel.enableChildModels();
}

void OrdersPage::disabled()
{
    m_viewModel.disableChildModels();
}
