#pragma once

#include "appcore/privateenvvariable.h"

#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <concepts>

class User;
class Shift;
class Order;

namespace EnvEquality {

// A configuration section: a fixed name and a JSON view, compared by the view.
template <class T>
concept ConfigSection = requires(const T& t) {
    { t.name() } -> std::convertible_to<QString>;
    { t.toJson() } -> std::convertible_to<QJsonValue>;
};

} // namespace EnvEquality

// The rule by which a variable decides whether a new value differs from the
// stored one. Sections compare their JSON views; records compare their key and
// their change time; everything else compares with ==.
template <class T>
struct EnvValueEqual
{
    static bool equal(const T& a, const T& b)
    {
        if constexpr (EnvEquality::ConfigSection<T>)
            return a.toJson() == b.toJson();
        else
            return a == b;
    }
};

template <>
struct EnvValueEqual<User>
{
    template <class U>
    static bool equal(const U& a, const U& b)
    {
        return a.id == b.id && a.updated_at == b.updated_at;
    }
};

template <>
struct EnvValueEqual<Shift>
{
    template <class S>
    static bool equal(const S& a, const S& b)
    {
        return a.uuid == b.uuid && a.updated_at == b.updated_at;
    }
};

template <>
struct EnvValueEqual<Order>
{
    template <class O>
    static bool equal(const O& a, const O& b)
    {
        return a.uuid == b.uuid && a.updated_at == b.updated_at;
    }
};

// One observable value of the shared state. setValue() stores a value only when
// it differs from the stored one (by EnvValueEqual) and then emits changed()
// once, in the writer's thread. The value is guarded, so readers and writers
// on different threads always see a whole value.
template <class T>
class EnvVariable : public PrivateEnvVariable
{
public:
    EnvVariable() = default;
    explicit EnvVariable(const T& value) : m_value(value) {}

    T value() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    virtual void setValue(const T& value)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (EnvValueEqual<T>::equal(m_value, value))
                return;
            m_value = value;
        }
        emit changed();
    }

private:
    mutable QMutex m_mutex;
    T m_value{};
};

// A text that can be locked: until lock() every setValue() stores the text and
// emits changed(), also when the text is the same; once locked the value is
// frozen for the life of the variable.
template <class T>
class LockEnvVariable;

template <>
class LockEnvVariable<QString> : public PrivateEnvVariable
{
public:
    LockEnvVariable() = default;
    explicit LockEnvVariable(const QString& value) : m_value(value) {}

    QString value() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }

    virtual void setValue(const QString& value)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_locked)
                return;
            m_value = value;
        }
        emit changed();
    }

    // Freezes the value; emits nothing and cannot be undone.
    void lock()
    {
        QMutexLocker lock(&m_mutex);
        m_locked = true;
    }

    bool isLocked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_locked;
    }

private:
    mutable QMutex m_mutex;
    QString m_value;
    bool m_locked = false;
};

// A text fixed when the variable is built; it never changes.
template <class T>
class ConstEnvVariable;

template <>
class ConstEnvVariable<QString> : public PrivateEnvVariable
{
public:
    explicit ConstEnvVariable(const QString& value) : m_value(value) {}

    QString value() const { return m_value; }

private:
    const QString m_value;
};
