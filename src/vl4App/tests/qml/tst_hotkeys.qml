import QtQuick
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "HotKeys"
    width: 400
    height: 300
    visible: true
    when: windowShown

    HotKeys {
        id: hotKeys
    }

    QtObject {
        id: log
        property var events: []
    }

    Connections {
        target: hotKeys
        function onKeyPlusPressed() { log.events.push("plus") }
        function onKeyMinusPressed() { log.events.push("minus") }
        function onKeyZeroPressed() { log.events.push("zero") }
        function onKeyAsteriskPressed() { log.events.push("asterisk") }
        function onKeyCommaPressed() { log.events.push("comma") }
        function onKeySlashPressed() { log.events.push("slash") }
        function onKeyEnterPressed() { log.events.push("enter") }
        function onNumpadNumberKeyPressed(number) { log.events.push("number " + number + " " + typeof number) }
        function onBackSpacePressed() { log.events.push("bsPressed") }
        function onBackSpaceReleased() { log.events.push("bsReleased") }
        function onBackSpaceToClosePressed() { log.events.push("bsClose") }
    }

    function init() {
        hotKeys.backSpaceCount = 0
        hotKeys.forceActiveFocus()
        log.events = []
    }

    function test_keyMap_data() {
        const rows = [
            { tag: "plus", key: Qt.Key_Plus, keypad: false, events: ["plus"] },
            { tag: "keypad plus", key: Qt.Key_Plus, keypad: true, events: ["plus"] },
            { tag: "equal", key: Qt.Key_Equal, keypad: false, events: ["plus"] },
            { tag: "keypad equal", key: Qt.Key_Equal, keypad: true, events: [] },
            { tag: "minus", key: Qt.Key_Minus, keypad: false, events: ["minus"] },
            { tag: "keypad minus", key: Qt.Key_Minus, keypad: true, events: ["minus"] },
            { tag: "zero", key: Qt.Key_0, keypad: false, events: ["zero"] },
            { tag: "keypad zero", key: Qt.Key_0, keypad: true, events: ["zero"] },
            { tag: "slash", key: Qt.Key_Slash, keypad: false, events: ["slash"] },
            { tag: "keypad slash", key: Qt.Key_Slash, keypad: true, events: ["slash"] },
            { tag: "asterisk", key: Qt.Key_Asterisk, keypad: false, events: ["asterisk"] },
            { tag: "keypad asterisk", key: Qt.Key_Asterisk, keypad: true, events: ["asterisk"] },
            { tag: "period", key: Qt.Key_Period, keypad: false, events: ["comma"] },
            { tag: "keypad period", key: Qt.Key_Period, keypad: true, events: ["comma"] },
            { tag: "comma", key: Qt.Key_Comma, keypad: false, events: ["comma"] },
            { tag: "keypad comma", key: Qt.Key_Comma, keypad: true, events: [] },
            { tag: "enter", key: Qt.Key_Enter, keypad: false, events: ["enter"] },
            { tag: "keypad enter", key: Qt.Key_Enter, keypad: true, events: ["enter"] },
            { tag: "return", key: Qt.Key_Return, keypad: false, events: ["enter"] },
            { tag: "keypad return", key: Qt.Key_Return, keypad: true, events: [] },
            { tag: "keypad backspace", key: Qt.Key_Backspace, keypad: true, events: [] },
            { tag: "letter", key: Qt.Key_A, keypad: false, events: [] },
            { tag: "escape", key: Qt.Key_Escape, keypad: false, events: [] }
        ]
        for (let digit = 1; digit <= 9; ++digit) {
            rows.push({ tag: "digit " + digit, key: Qt.Key_0 + digit, keypad: false,
                        events: ["number " + digit + " number"] })
            rows.push({ tag: "keypad digit " + digit, key: Qt.Key_0 + digit, keypad: true,
                        events: ["number " + digit + " number"] })
        }
        return rows
    }

    function test_keyMap(data) {
        keyClick(data.key, data.keypad ? Qt.KeypadModifier : Qt.NoModifier)
        compare(JSON.stringify(log.events), JSON.stringify(data.events))
    }

    function test_otherModifiersIgnored_data() {
        return [
            { tag: "control 1", key: Qt.Key_1, modifiers: Qt.ControlModifier, events: ["number 1 number"] },
            { tag: "shift plus", key: Qt.Key_Plus, modifiers: Qt.ShiftModifier, events: ["plus"] },
            { tag: "alt enter", key: Qt.Key_Return, modifiers: Qt.AltModifier, events: ["enter"] }
        ]
    }

    function test_otherModifiersIgnored(data) {
        keyClick(data.key, data.modifiers)
        compare(JSON.stringify(log.events), JSON.stringify(data.events))
    }

    function test_autoRepeatOfOtherKeysRepeats() {
        testKeys.press(hotKeys, Qt.Key_Plus, 0, false)
        testKeys.press(hotKeys, Qt.Key_Plus, 0, true)
        testKeys.press(hotKeys, Qt.Key_Plus, 0, true)
        testKeys.release(hotKeys, Qt.Key_Plus, 0, false)
        compare(JSON.stringify(log.events), JSON.stringify(["plus", "plus", "plus"]))
    }

    // A held key: one plain press, auto-repeat presses (with auto-repeat
    // releases between them on some platforms), one plain release.
    function holdBackspace(repeats, withRepeatReleases) {
        testKeys.press(hotKeys, Qt.Key_Backspace, 0, false)
        for (let i = 0; i < repeats; ++i) {
            if (withRepeatReleases)
                testKeys.release(hotKeys, Qt.Key_Backspace, 0, true)
            testKeys.press(hotKeys, Qt.Key_Backspace, 0, true)
        }
        testKeys.release(hotKeys, Qt.Key_Backspace, 0, false)
    }

    function test_backspaceLongPressToggle_data() {
        return [
            { tag: "plain repeats", withRepeatReleases: false },
            { tag: "repeat releases", withRepeatReleases: true }
        ]
    }

    function test_backspaceLongPressToggle(data) {
        holdBackspace(3, data.withRepeatReleases)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose", "bsPressed"]))
        compare(hotKeys.backSpaceCount, 2)

        log.events = []
        holdBackspace(3, data.withRepeatReleases)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose", "bsReleased", "bsReleased", "bsReleased"]))
        compare(hotKeys.backSpaceCount, 0)

        log.events = []
        holdBackspace(1, data.withRepeatReleases)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose", "bsPressed"]))
    }

    // A short press is only a press; one made while the hints are shown
    // leaves the next long press to hide them.
    function test_backspaceShortTap() {
        keyClick(Qt.Key_Backspace)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose"]))
        compare(hotKeys.backSpaceCount, 0)

        hotKeys.backSpaceCount = 2
        log.events = []
        keyClick(Qt.Key_Backspace)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose"]))
        compare(hotKeys.backSpaceCount, 2)
        keyClick(Qt.Key_Backspace)
        holdBackspace(2, false)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose", "bsClose", "bsClose", "bsReleased", "bsReleased"]))
        compare(hotKeys.backSpaceCount, 0)
        holdBackspace(1, true)
        compare(JSON.stringify(log.events.slice(5)), JSON.stringify(["bsClose", "bsPressed"]))
    }

    function test_mainWindowResetsCount() {
        holdBackspace(1, false)
        compare(hotKeys.backSpaceCount, 2)
        hotKeys.backSpaceCount = 0
        log.events = []
        holdBackspace(1, false)
        compare(JSON.stringify(log.events), JSON.stringify(["bsClose", "bsPressed"]))
    }

    function test_eventsAreNotAccepted() {
        const parentItem = createTemporaryQmlObject(
            "import QtQuick\nimport vl4App\nItem { property int seen: 0; Keys.onPressed: seen += 1; HotKeys { id: inner } property alias inner: inner }",
            testCase)
        parentItem.inner.forceActiveFocus()
        keyClick(Qt.Key_Plus)
        keyClick(Qt.Key_A)
        compare(parentItem.seen, 2)
    }

    function test_noFocusNoSignals() {
        const other = createTemporaryQmlObject("import QtQuick\nItem {}", testCase)
        other.forceActiveFocus()
        keyClick(Qt.Key_Plus)
        compare(log.events.length, 0)
    }
}
