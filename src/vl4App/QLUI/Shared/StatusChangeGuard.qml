import QtQuick

// Keeps one status change per card at a time. A press for a card whose
// change is still running is refused, so a double Enter or a bouncing key
// never skips a status: the second press is taken only once the screen shows
// the status the first one made.
//
// A change ends when its flow answered with an error, or when it answered
// and the list has shown the result (a reload after the answer, or the
// status on screen differs from the one pressed on). Should no reload follow
// a successful answer, the change ends after `settleMs` all the same.
QtObject {
    id: root

    property int settleMs: 2000
    // Number of changes running (for bindings and tests).
    property int runningCount: 0

    property var _entries: ({})

    readonly property Timer _settle: Timer {
        interval: root.settleMs
        onTriggered: root._releaseAnswered()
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

    function _releaseAnswered() {
        for (const key of Object.keys(_entries)) {
            if (_entries[key].answered)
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
        _entries[k] = { "status": String(status), "answered": false, "changed": false }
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
        _settle.restart()
    }

    // The list was reloaded; `statusOf(key)` tells the status shown now
    // (undefined when the card is gone).
    function reloaded(statusOf) {
        for (const key of Object.keys(_entries)) {
            const entry = _entries[key]
            if (entry.answered) {
                delete _entries[key]
                continue
            }
            const shown = statusOf(key)
            if (shown === undefined || String(shown) !== entry.status)
                entry.changed = true
        }
        _count()
    }

    function clear() {
        _entries = {}
        _count()
    }
}
