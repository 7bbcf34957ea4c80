import QtQuick
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "Numpads"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component {
        id: numpadComponent
        Numpad {}
    }

    Component {
        id: virtualNumpadComponent
        Item {
            property alias target: _target
            property alias pad: _pad
            width: 600
            height: 400
            TextInput { id: _target; width: 100; height: 20 }
            VLVirtualNumpad {
                id: _pad
                y: 30
                textInput: _target
                cursorPosition: _target.cursorPosition
            }
        }
    }

    SignalSpy { id: digitSpy; signalName: "numpadClicked" }
    SignalSpy { id: commaSpy; signalName: "commaClicked" }
    SignalSpy { id: deleteSpy; signalName: "deleteClicked" }

    function makeNumpad(properties) {
        const pad = createTemporaryObject(numpadComponent, testCase, properties || {})
        digitSpy.clear(); digitSpy.target = pad
        commaSpy.clear(); commaSpy.target = pad
        deleteSpy.clear(); deleteSpy.target = pad
        return pad
    }

    function test_digitMapping_data() {
        const rows = []
        for (let digit = 0; digit <= 9; ++digit)
            rows.push({ tag: "digit " + digit, digit: digit })
        return rows
    }

    function test_digitMapping(data) {
        const pad = makeNumpad()
        const key = findChild(pad, "digitKey" + data.digit)
        verify(key !== null)
        mouseClick(key)
        compare(digitSpy.count, 1)
        compare(digitSpy.signalArguments[0][0], data.digit)
        compare(typeof digitSpy.signalArguments[0][0], "number")
        compare(commaSpy.count, 0)
        compare(deleteSpy.count, 0)
    }

    function test_gridGeometry() {
        const pad = makeNumpad()
        fuzzyCompare(pad.width, DpiSettings.scaling(240), 1)
        fuzzyCompare(pad.height, DpiSettings.scaling(328), 1)
        const one = findChild(pad, "digitKey1")
        const zero = findChild(pad, "digitKey0")
        const eight = findChild(pad, "digitKey8")
        fuzzyCompare(zero.x, eight.x, 0.5)
        verify(zero.y > eight.y)
        fuzzyCompare(one.width, DpiSettings.scaling(64), 0.5)
    }

    function test_commaAndDelete() {
        const pad = makeNumpad()
        mouseClick(findChild(pad, "commaKey"))
        mouseClick(findChild(pad, "deleteKey"))
        compare(commaSpy.count, 1)
        compare(deleteSpy.count, 1)
        compare(digitSpy.count, 0)
    }

    function test_commaDisabledKeepsCell() {
        const pad = makeNumpad({ enableComma: false })
        const cell = findChild(pad, "commaCell")
        verify(cell.visible)
        verify(!findChild(pad, "commaKey").visible)
        mouseClick(cell)
        compare(commaSpy.count, 0)
        fuzzyCompare(findChild(pad, "digitKey0").x, findChild(pad, "digitKey8").x, 0.5)
    }

    function test_deleteDisabledLeavesGrid() {
        const pad = makeNumpad({ enableDeleted: false })
        const deleteKey = findChild(pad, "deleteKey")
        verify(!deleteKey.visible)
        fuzzyCompare(findChild(pad, "digitKey0").x, findChild(pad, "digitKey8").x, 0.5)
        mouseClick(pad, pad.width - 5, pad.height - 5)
        compare(deleteSpy.count, 0)
    }

    function test_disabledPadEmitsNothing() {
        const pad = makeNumpad({ enabled: false })
        mouseClick(findChild(pad, "digitKey7"))
        mouseClick(findChild(pad, "digitKey0"))
        mouseClick(findChild(pad, "commaKey"))
        mouseClick(findChild(pad, "deleteKey"))
        compare(digitSpy.count + commaSpy.count + deleteSpy.count, 0)
    }

    function test_slideOffEmitsNothing() {
        const pad = makeNumpad()
        const key = findChild(pad, "digitKey5")
        mousePress(key, key.width / 2, key.height / 2)
        compare(String(key.border.color), String(Theme.colorBrand))
        mouseMove(key, key.width * 3, key.height / 2)
        compare(String(key.border.color), String(Theme.colorBrand))
        mouseRelease(key, key.width * 3, key.height / 2)
        compare(digitSpy.count, 0)
        compare(String(key.border.color), String(Theme.colorTextSecondary))
    }

    function findKey(root, text) {
        const stack = [root]
        while (stack.length > 0) {
            const item = stack.pop()
            if (item.text === text && item.hasOwnProperty("backgroundColor"))
                return item
            for (let i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
        }
        return null
    }

    function test_virtualNumpadTyping() {
        const host = createTemporaryObject(virtualNumpadComponent, testCase)
        const pad = host.pad
        const enterSpy = signalSpyFor(pad, "enterClicked")
        mousePress(findKey(pad, "1")); mouseRelease(findKey(pad, "1"))
        mousePress(findKey(pad, ",")); mouseRelease(findKey(pad, ","))
        mousePress(findKey(pad, "5")); mouseRelease(findKey(pad, "5"))
        compare(host.target.text, "1,5")
        compare(host.target.cursorPosition, 3)
        const backspace = findChild(pad, "backspaceKey")
        mouseClick(backspace)
        compare(host.target.text, "1,")
        compare(host.target.cursorPosition, 2)
        const enter = findChild(pad, "enterKey")
        mouseClick(enter)
        mouseClick(enter)
        compare(enterSpy.count, 2)
        compare(host.target.text, "1,")
        mouseClick(findChild(pad, "spaceKey"))
        compare(host.target.text, "1, ")
    }

    function test_virtualNumpadKeysAndBackspaceAtStart() {
        const host = createTemporaryObject(virtualNumpadComponent, testCase)
        const pad = host.pad
        for (const key of ["1", "2", "3", "-", "4", "5", "6", "7", "8", "9", ",", "0", "."])
            verify(findKey(pad, key) !== null, key)
        host.target.text = "42"
        host.target.cursorPosition = 0
        pad.pressRemoveKyeboard()
        compare(host.target.text, "42")
        host.target.cursorPosition = 1
        pad.pressRemoveKyeboard()
        compare(host.target.text, "2")
        compare(host.target.cursorPosition, 0)
    }

    function test_virtualNumpadHoldRepeats() {
        const host = createTemporaryObject(virtualNumpadComponent, testCase)
        host.target.text = "1234567890"
        host.target.cursorPosition = 10
        const backspace = findChild(host.pad, "backspaceKey")
        mousePress(backspace)
        compare(host.target.text, "123456789")
        backspace.pressAndHold()
        tryVerify(() => host.target.text.length <= 6, 20000)
        mouseRelease(backspace)
        const length = host.target.text.length
        wait(60)
        compare(host.target.text.length, length)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function signalSpyFor(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
}
