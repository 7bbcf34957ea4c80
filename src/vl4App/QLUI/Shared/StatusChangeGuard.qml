import QtQuick

// Keeps one status change per card at a time. A press for a card whose
// change is still running is refused, so a double Enter or a bouncing key
// never skips a status: the second press is taken only once the screen shows
// the status the first one made.
//
// A change ends when its flow answered with an error (the list is as it was),
// or when it answered and the list has shown the stored result: a status
// other than the one pressed on (or the card left the list), or a reload of
// the list that began after the answer (the store as the change left it,
// whatever it shows). A reload that was already running when the answer came
// may hold the rows from before the change and ends nothing. Nothing ends a
// change by the clock: on a slow terminal the card simply stays taken until
// its list has caught up.
QtObject {
    id: root

    // The page's list model: reloadFinished(ok) at the end of each reload,
    // isLoading while one runs, update() asks for one.
    property var model: null
    // Number of changes running (for bindings and tests).
    property int runningCount: 0

    // key -> { status, answered, changed, skip, fresh }
    property var _entries: ({})

    readonly property Connections _reloads: Connections {
        target: root.model
        ignoreUnknownSignals: true

        function onReloadFinished(ok) {
            root._reloadFinished(ok)
        }
    }

    function _count() {
        runningCount = Object.keys(_entries).length
    }

    function _release(key) {
        if (_entries[key] === undefined)
            return
        delete _entries[key]
        _count()
    }

    function _releaseShown() {
        for (const key of Object.keys(_entries)) {
            const entry = _entries[key]
            if (entry.answered && (entry.changed || entry.fresh))
                delete _entries[key]
        }
        _count()
    }

    function isRunning(key) {
        return _entries[String(key)] !== undefined
    }

    // A press for `key` shown with `status`: true when the change may start.
    function begin(key, status) {
        const k = String(key)
        if (k === "" || _entries[k] !== undefined)
            return false
        _entries[k] = { "status": String(status), "answered": false, "changed": false, "skip": 0, "fresh": false }
        _count()
        return true
    }

    // The flow answered (`failed`: with an error).
    function answered(key, failed) {
        const k = String(key)
        const entry = _entries[k]
        if (entry === undefined)
            return
        if (failed || entry.changed) {
            _release(k)
            return
        }
        entry.answered = true
        // The change is stored: the next reload that begins from now on
        // shows it. One running now may have read the rows before it.
        const list = root.model
        entry.skip = list && list.isLoading === true ? 1 : 0
        if (list && typeof list.update === "function")
            list.update()
    }

    function _reloadFinished(ok) {
        for (const key of Object.keys(_entries)) {
            const entry = _entries[key]
            if (!entry.answered)
                continue
            if (entry.skip > 0)
                entry.skip -= 1
            else if (ok)
                entry.fresh = true
        }
        _releaseShown()
    }

    // The list was reloaded; `statusOf(key)` tells the status shown now
    // (undefined when the card is gone).
    function reloaded(statusOf) {
        for (const key of Object.keys(_entries)) {
            const entry = _entries[key]
            const shown = statusOf(key)
            if (shown === undefined || String(shown) !== entry.status)
                entry.changed = true
        }
        _releaseShown()
    }

    function clear() {
        _entries = {}
        _count()
    }
}
