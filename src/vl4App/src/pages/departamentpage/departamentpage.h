#pragma once

#include "pages/departamentpage/models/departmentsviewmodel.h"
#include "pages/ipage.h"

// The departments screen: the department cards with their item counts.
class DepartamentPage : public IPage
{
    Q_OBJECT
    Q_PROPERTY(DepartmentsViewModel* departmentsViewModel READ departmentsViewModel CONSTANT)
    Q_PROPERTY(int allDepartamentsCount READ allDepartamentsCount NOTIFY allDepartamentsCountChanged)
public:
    explicit DepartamentPage(AppEnv* env, QObject* parent = nullptr);
    ~DepartamentPage() override;

    DepartmentsViewModel* departmentsViewModel() { return &m_viewModel; }
    int allDepartamentsCount() const { return m_viewModel.rowCount(); }

public slots:
    // Resumes (pauses) the department item lists; the list of departments
    // itself always follows its tables.
    void enabled() override;
    void disabled() override;

signals:
    void allDepartamentsCountChanged();

private:
    DepartmentsViewModel m_viewModel;
};
