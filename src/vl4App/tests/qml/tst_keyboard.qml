import QtQuick
import QtQuick.Controls.Basic
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "Keyboard"
    width: 1024
    height: 768
    visible: true
    when: windowShown

    Component {
        id: keyboardHost
        Item {
            property alias target: _target
            property alias keyboard: _keyboard
            width: 900
            height: 600
            TextInput { id: _target; width: 200; height: 20 }
            Item {
                width: 900
                y: 300
                VLVirtualKeyboard {
                    id: _keyboard
                    textInput: _target
                    cursorPosition: _target.cursorPosition
                }
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function keys(root) {
        const result = []
        const stack = [root]
        while (stack.length > 0) {
            const item = stack.pop()
            if (item.hasOwnProperty("backgroundColor") && item.visible)
                result.push(item)
            for (let i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
        }
        return result
    }

    function key(root, text) {
        const all = keys(root)
        for (const k of all) {
            if (k.text === text)
                return k
        }
        return null
    }

    // A key acts at its press; a press that closes the dialog takes the key
    // out of the window, so the release is only sent while it is still there.
    function tap(item) {
        mousePress(item)
        if (item.Window.window)
            mouseRelease(item)
    }

    // Lets the row layouts place their keys before anything is tapped.
    function settle(item) {
        waitForRendering(item)
    }

    function makeKeyboard(code) {
        const host = createTemporaryObject(keyboardHost, testCase)
        if (code)
            host.keyboard.currentCode = code
        settle(host)
        return host
    }

    function test_typingOrder() {
        const host = makeKeyboard("en-US")
        tap(key(host.keyboard, "h"))
        tap(key(host.keyboard, "i"))
        tap(findChild(host.keyboard, "spaceKey"))
        tap(findChild(host.keyboard, "commaKey"))
        tap(findChild(host.keyboard, "periodKey"))
        compare(host.target.text, "hi ,.")
        compare(host.target.cursorPosition, 5)
    }

    function test_russianLayoutShowsLowerCase() {
        const host = makeKeyboard()
        compare(host.keyboard.currentCode, "ru-RU")
        verify(key(host.keyboard, "й") !== null)
        verify(key(host.keyboard, "Й") === null)
        tap(key(host.keyboard, "ж"))
        compare(host.target.text, "ж")
    }

    function test_oneShotShift() {
        const host = makeKeyboard("en-US")
        const caps = findChild(host.keyboard, "capsKey")
        tap(caps)
        verify(host.keyboard.isUpper)
        compare(caps.icon, "qrc:/icons/caps-filled-white.svg")
        tap(key(host.keyboard, "A"))
        verify(!host.keyboard.isUpper)
        tap(key(host.keyboard, "a"))
        compare(host.target.text, "Aa")
        compare(caps.icon, "qrc:/icons/caps-white.svg")
    }

    function test_shiftUsedUpByAnyCharacter() {
        const host = makeKeyboard("en-US")
        host.keyboard.isUpper = true
        tap(findChild(host.keyboard, "spaceKey"))
        verify(!host.keyboard.isUpper)
    }

    function test_capsLockByDoubleClick() {
        const host = makeKeyboard("en-US")
        const caps = findChild(host.keyboard, "capsKey")
        mouseDoubleClickSequence(caps)
        verify(host.keyboard.isForeveUpper)
        verify(!host.keyboard.isUpper)
        compare(caps.icon, "qrc:/icons/caps-filled-line-white.svg")
        tap(key(host.keyboard, "Q"))
        tap(key(host.keyboard, "W"))
        compare(host.target.text, "QW")
        tap(caps)
        verify(!host.keyboard.isForeveUpper)
        verify(!host.keyboard.isUpper)
        tap(key(host.keyboard, "e"))
        compare(host.target.text, "QWe")
    }

    function test_capsLockFromShiftKeepsUpperFlag() {
        const host = makeKeyboard("en-US")
        const caps = findChild(host.keyboard, "capsKey")
        tap(caps)
        mouseDoubleClickSequence(caps)
        verify(host.keyboard.isForeveUpper)
        verify(host.keyboard.isUpper)
        tap(key(host.keyboard, "Z"))
        verify(!host.keyboard.isUpper)
        verify(host.keyboard.isForeveUpper)
    }

    function test_capsDisabled() {
        const host = makeKeyboard("en-US")
        host.keyboard.enableCaps = false
        const caps = findChild(host.keyboard, "capsKey")
        verify(caps.visible)
        tap(caps)
        mouseDoubleClickSequence(caps)
        verify(!host.keyboard.isUpper)
        verify(!host.keyboard.isForeveUpper)
    }

    function test_backspace() {
        const host = makeKeyboard("en-US")
        host.target.text = "abcd"
        host.target.cursorPosition = 2
        const backspace = findChild(host.keyboard, "backspaceKey")
        tap(backspace)
        compare(host.target.text, "acd")
        compare(host.target.cursorPosition, 1)
        tap(backspace)
        tap(backspace)
        compare(host.target.text, "cd")
        compare(host.target.cursorPosition, 0)
    }

    function test_backspaceHold() {
        const host = makeKeyboard("en-US")
        host.target.text = "0123456789"
        host.target.cursorPosition = 10
        const backspace = findChild(host.keyboard, "backspaceKey")
        mousePress(backspace)
        compare(host.target.text, "012345678")
        backspace.pressAndHold()
        tryVerify(() => host.target.text.length <= 5, 20000)
        mouseRelease(backspace)
        const remaining = host.target.text
        wait(80)
        compare(host.target.text, remaining)
    }

    function test_pageKey() {
        const host = makeKeyboard("en-US")
        const page = findChild(host.keyboard, "pageKey")
        compare(page.text, "?123")
        tap(page)
        settle(host)
        verify(host.keyboard.isDig)
        compare(host.keyboard.currentKeyboard, "dig")
        compare(page.text, "AБВ")
        compare(page.text.charCodeAt(0), 0x41)
        verify(!findChild(host.keyboard, "capsKey").visible)
        tap(key(host.keyboard, "@"))
        tap(key(host.keyboard, "\""))
        compare(host.target.text, "@\"")
        tap(page)
        compare(host.keyboard.currentKeyboard, "en-US")
    }

    function test_fillKeysShareTheRow() {
        const host = makeKeyboard("en-US")
        const keyboard = host.keyboard
        const width = keyboard.width
        const letterWidth = (width - 2 * 1.3 * keyboard.wrem - 8 * 5) / 7
        fuzzyCompare(key(keyboard, "z").width, letterWidth, 1)
        tap(findChild(keyboard, "pageKey"))
        settle(host)
        const symbolWidth = (width - 1.3 * keyboard.wrem - 9 * 5) / 9
        fuzzyCompare(key(keyboard, "*").width, symbolWidth, 1)
        fuzzyCompare(findChild(keyboard, "enterKey").width, 2 * keyboard.wrem, 1)
        compare(keyboard.wrem, Math.floor(900 / 12))
    }

    function test_languageMenu() {
        const host = makeKeyboard()
        const languageKey = findChild(host.keyboard, "languageKey")
        const popup = findChild(host.keyboard, "languagePopup")
        host.keyboard.isUpper = true
        tap(languageKey)
        tryCompare(popup, "opened", true)
        fuzzyCompare(popup.height, DpiSettings.scaling(50), 0.5)
        fuzzyCompare(popup.y, -popup.height - DpiSettings.scaling(8), 0.5)
        const clickedSpy = spy(popup, "clicked")
        mouseClick(popup.contentItem, DpiSettings.scaling(20), DpiSettings.scaling(25) + DpiSettings.scaling(12))
        compare(clickedSpy.count, 1)
        compare(clickedSpy.signalArguments[0][0], "en-US")
        tryCompare(popup, "opened", false)
        compare(host.keyboard.currentCode, "en-US")
        verify(host.keyboard.isUpper)
        verify(key(host.keyboard, "Q") !== null)
    }

    function test_languageChosenOnDigitsPage() {
        const host = makeKeyboard()
        host.keyboard.isDig = true
        host.keyboard.currentCode = "en-US"
        compare(host.keyboard.currentKeyboard, "dig")
        host.keyboard.isDig = false
        compare(host.keyboard.currentKeyboard, "en-US")
    }

    function test_enterOnlySignals() {
        const host = makeKeyboard()
        host.target.text = "abc"
        const enterSpy = spy(host.keyboard, "enterClicked")
        const enter = findChild(host.keyboard, "enterKey")
        compare(enter.text, "Ввод")
        tap(enter)
        compare(enterSpy.count, 1)
        compare(host.target.text, "abc")
    }

    function test_themeSwitchesIcons() {
        const host = makeKeyboard()
        const backspace = findChild(host.keyboard, "backspaceKey")
        compare(backspace.icon, "qrc:/icons/delete-white.svg")
        Theme.theme = "light"
        compare(backspace.icon, "qrc:/icons/delete-black.svg")
        compare(findChild(host.keyboard, "capsKey").icon, "qrc:/icons/caps-black.svg")
        Theme.theme = "dark"
    }

    function test_keyButtonSignals() {
        const button = createTemporaryQmlObject("import vl4App\nVLKeyboardButton { x: 10; y: 10; width: 60; height: 60 }", testCase)
        const clickedSpy = spy(button, "clicked")
        const releasedSpy = spy(button, "released")
        const doubleSpy = spy(button, "doubleClicked")
        mousePress(button)
        compare(clickedSpy.count, 1)
        compare(String(button.color), String(Theme.colorBrand))
        mouseMove(button, 200, 200)
        compare(String(button.color), String(button.backgroundColor))
        mouseRelease(button, 200, 200)
        compare(releasedSpy.count, 1)
        compare(clickedSpy.count, 1)
        mouseDoubleClickSequence(button)
        compare(clickedSpy.count, 3)
        compare(doubleSpy.count, 1)
        button.type = "second"
        compare(String(button.backgroundColor), String(Theme.colorBackgroundAdditive))
        button.enabled = false
        mousePress(button)
        mouseRelease(button)
        compare(clickedSpy.count, 3)
    }

    Component {
        id: dialogHost
        Item {
            property alias field: _field
            property alias dialog: _dialog
            anchors.fill: parent
            TextField {
                id: _field
                width: 200
                height: 40
                text: "hello"
            }
            VLKeyboardDialog {
                id: _dialog
                backgroundItem: parent
            }
        }
    }

    function openDialog(hints) {
        const host = createTemporaryObject(dialogHost, testCase)
        host.field.inputMethodHints = hints
        host.field.forceActiveFocus()
        host.dialog.textInput = host.field
        host.dialog.open()
        tryCompare(host.dialog, "opened", true)
        settle(host.dialog.contentItem)
        return host
    }

    function test_dialogCopiesTarget() {
        const host = openDialog(Qt.ImhNone)
        compare(host.dialog.keyboardArea.text, "hello")
        compare(host.dialog.keyboardArea.cursorPosition, 5)
        verify(host.dialog.keyboardArea.cursorVisible)
        compare(host.dialog.width, testCase.width)
    }

    function test_dialogPads_data() {
        return [
            { tag: "none", hints: Qt.ImhNone, numpad: false, enableCaps: true, caps: false },
            { tag: "digits only", hints: Qt.ImhDigitsOnly, numpad: true, enableCaps: true, caps: false },
            { tag: "digits combined", hints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText, numpad: false, enableCaps: true, caps: false },
            { tag: "upper case", hints: Qt.ImhUppercaseOnly, numpad: false, enableCaps: false, caps: true },
            { tag: "lower case", hints: Qt.ImhLowercaseOnly, numpad: false, enableCaps: false, caps: false }
        ]
    }

    function test_dialogPads(data) {
        const host = openDialog(data.hints)
        const keyboard = findChild(host.dialog.contentItem, "virtualKeyboard")
        const numpad = findChild(host.dialog.contentItem, "virtualNumpad")
        compare(numpad.visible, data.numpad)
        compare(keyboard.visible, !data.numpad)
        compare(keyboard.enableCaps, data.enableCaps)
        compare(keyboard.isForeveUpper, data.caps)
    }

    function test_dialogEnterApplies() {
        const host = openDialog(Qt.ImhNone)
        const keyboard = findChild(host.dialog.contentItem, "virtualKeyboard")
        keyboard.currentCode = "en-US"
        settle(host.dialog.contentItem)
        tap(key(keyboard, "x"))
        compare(host.dialog.keyboardArea.text, "hellox")
        compare(host.field.text, "hello")
        verify(host.field.activeFocus, "field focus")
        const finishedSpy = spy(host.field, "editingFinished")
        tap(findChild(keyboard, "enterKey"))
        compare(host.field.text, "hellox")
        verify(!host.field.activeFocus)
        compare(finishedSpy.count, 1)
        tryCompare(host.dialog, "opened", false)
    }

    function test_dialogNumpadEnterAppliesEmptyText() {
        const host = openDialog(Qt.ImhDigitsOnly)
        const numpad = findChild(host.dialog.contentItem, "virtualNumpad")
        const backspace = findChild(numpad, "backspaceKey")
        for (let i = 0; i < 5; ++i)
            tap(backspace)
        compare(host.dialog.keyboardArea.text, "")
        tap(findChild(numpad, "enterKey"))
        compare(host.field.text, "")
        tryCompare(host.dialog, "opened", false)
    }

    function test_dialogDismissKeepsText_data() {
        return [ { tag: "hide icon" }, { tag: "tap above" } ]
    }

    function test_dialogDismissKeepsText(data) {
        const host = openDialog(Qt.ImhNone)
        host.dialog.keyboardArea.insert(0, "xyz")
        if (data.tag === "hide icon")
            mouseClick(findChild(host.dialog.contentItem, "hideKeyboardIcon"))
        else
            mouseClick(findChild(host.dialog.contentItem, "keyboardTapArea"))
        tryCompare(host.dialog, "opened", false)
        compare(host.field.text, "hello")
        verify(!host.field.activeFocus)
    }

    function test_dialogNewTargetReplacesEdit() {
        const host = openDialog(Qt.ImhNone)
        host.dialog.keyboardArea.insert(0, "draft ")
        const other = createTemporaryQmlObject("import QtQuick\nTextInput { text: 'other' }", host)
        host.dialog.textInput = other
        compare(host.dialog.keyboardArea.text, "other")
        compare(host.dialog.keyboardArea.cursorPosition, 5)
    }

    function test_dialogTargetGone() {
        const host = openDialog(Qt.ImhNone)
        const other = createTemporaryQmlObject("import QtQuick\nTextInput { text: 'gone' }", host)
        host.dialog.textInput = other
        other.destroy()
        tryVerify(() => host.dialog.textInput === null)
        tap(findChild(findChild(host.dialog.contentItem, "virtualKeyboard"), "enterKey"))
        tryCompare(host.dialog, "opened", false)
    }

    function test_dialogEscape() {
        const host = openDialog(Qt.ImhNone)
        verify(host.field.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(host.dialog.opened)
        host.dialog.keyboardArea.insert(0, "x")
        mouseClick(host.dialog.keyboardArea)
        verify(host.dialog.keyboardArea.activeFocus)
        verify(host.dialog.opened)
        compare(host.dialog.keyboardArea.text, "xhello")
        keyClick(Qt.Key_Escape)
        tryCompare(host.dialog, "opened", false)
        compare(host.field.text, "hello")
        verify(!host.dialog.keyboardArea.activeFocus)
    }
}
