/*
 * Turns row changes of the department list into count notifications for the screen and passes the
 * page's activation on to the item lists.
 */
#include "pages/departamentpage/departamentpage.h"

DepartamentPage::DepartamentPage(AppEnv* env, QObject* parent) : IPage(env, parent), m_viewModel(env)
{
    // The count is read from rowCount(), so inserts, removals and resets must each announce it.
    connect(&m_viewModel, &QAbstractItemModel::rowsInserted, this, &DepartamentPage::allDepartamentsCountChanged);
    connect(&m_viewModel, &QAbstractItemModel::rowsRemoved, this, &DepartamentPage::allDepartamentsCountChanged);
    connect(&m_viewModel, &QAbstractItemModel::modelReset, this, &DepartamentPage::allDepartamentsCountChanged);
}

DepartamentPage::~DepartamentPage() = default;

void DepartamentPage::enabled()
{
    m_viewModel.enableChildModels();
}

void DepartamentPage::disabled()
{
    m_viewModel.disableChildModels();
}
