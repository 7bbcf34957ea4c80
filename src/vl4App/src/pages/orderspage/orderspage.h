#pragma once

#include "pages/ipage.h"
#include "pages/orderspage/models/sqlordersviewmodel.h"

// The orders screen: the order cards of the open shift.
class OrdersPage : public IPage
{
    Q_OBJECT
    Q_PROPERTY(SqlOrdersViewModel* ordersViewModel READ ordersViewModel CONSTANT)
    Q_PROPERTY(int allOrdersValue READ allOrdersValue NOTIFY allOrdersValueChanged)
    Q_PROPERTY(bool isEnabledPackaged READ isEnabledPackaged NOTIFY isEnabledPackagedChanged)
    Q_PROPERTY(bool isEnabledGiven READ isEnabledGiven NOTIFY isEnabledGivenChanged)
public:
    explicit OrdersPage(AppEnv* env, QObject* parent = nullptr);
    ~OrdersPage() override;

    SqlOrdersViewModel* ordersViewModel() { return &m_viewModel; }
    int allOrdersValue() const { return m_viewModel.rowCount(); }
    // Keys "is_packaged" and "is_given" of the terminal section, read anew each time.
    bool isEnabledPackaged() const;
    bool isEnabledGiven() const;

public slots:
    void enabled() override;
    void disabled() override;

signals:
    void allOrdersValueChanged();
    void isEnabledPackagedChanged();
    void isEnabledGivenChanged();

private:
    SqlOrdersViewModel m_viewModel;
};
