#pragma once

#include <QHash>
#include <QString>

// A process-wide map from key to creator, filled by registrar objects while
// the program initialises its statics and only read afterwards. The map is a
// function-local static, so registrars may run in any order.
template <class Interface, class Creator>
class StaticRegistry
{
public:
    using Map = QHash<QString, Creator>;

    static Map& instance()
    {
        static Map registry;
        return registry;
    }

    // A later registration of the same key replaces the earlier one.
    static void add(const QString& key, Creator creator) { instance().insert(key, std::move(creator)); }
};
