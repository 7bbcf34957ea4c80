#pragma once

#include "pages/viewmodelbase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

// The per-row child models of a view model, by row key. A child is made the
// first time its row asks for it (with the view model as its Qt parent, so it
// lives on the GUI thread and dies with the view model at the latest), is
// reused while its key stays listed, and is released when a reload no longer
// lists its key: disabled and dropped from the table at once, deleted by its
// own event loop after the release delay. Children follow the page: while the
// page is hidden they only mark themselves stale; children made meanwhile
// pause right after their first load.
template <class Key, class Child>
class ChildModels
{
public:
    Child* find(const Key& key) const { return m_children.value(key, nullptr); }

    // The child of the key; `make()` builds a new one when there is none.
    // A reused child whose last load failed loads again.
    template <class Make>
    Child* getOrCreate(const Key& key, Make make)
    {
        if (Child* child = m_children.value(key, nullptr)) {
            if (child->lastLoadFailed() && !child->isBusy())
                child->update();
            return child;
        }
        Child* child = make();
        m_children.insert(key, child);
        if (!m_enabled) {
            child->disable();
            child->disableChildModels();
        }
        return child;
    }

    void setEnabled(bool enabled)
    {
        m_enabled = enabled;
        for (Child* child : std::as_const(m_children)) {
            if (enabled) {
                child->enable();
                child->enableChildModels();
            } else {
                child->disable();
                child->disableChildModels();
            }
        }
    }

    bool isEnabled() const { return m_enabled; }

    // Releases every child whose key is not in `keep`.
    void retain(const QSet<Key>& keep, int releaseDelayMs)
    {
        for (auto it = m_children.begin(); it != m_children.end();) {
            if (keep.contains(it.key())) {
                ++it;
                continue;
            }
            Child* child = it.value();
            it = m_children.erase(it);
            child->disable();
            child->disableChildModels();
            QTimer::singleShot(releaseDelayMs, child, &QObject::deleteLater);
        }
    }

    QList<Child*> all() const { return m_children.values(); }
    qsizetype size() const { return m_children.size(); }

private:
    QHash<Key, Child*> m_children;
    bool m_enabled = true;
};
