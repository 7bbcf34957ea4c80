#pragma once

#include <QObject>

class AppEnv;

// Base of the page objects behind the screens. The screen calls enabled()
// when its page becomes the current one and disabled() when it stops being
// it; the core never calls them.
class IPage : public QObject
{
    Q_OBJECT
public:
    explicit IPage(AppEnv* env, QObject* parent = nullptr);
    ~IPage() override;

    AppEnv* env() const { return m_env; }

public slots:
    virtual void enabled() = 0;
    virtual void disabled() = 0;

private:
    AppEnv* m_env;
};
