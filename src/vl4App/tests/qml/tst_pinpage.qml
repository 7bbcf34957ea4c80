import QtQuick
import QtTest
import vl4App

// The PIN lock page against a stand-in of the application core whose
// "auth_pin_code" answers are held back until the test releases them.
TestCase {
    id: testCase
    name: "PinPage"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    // Stand-in of the context property the page reads.
    property QtObject appCore: QtObject {
        property var calls: []
        property var pending: []
        property QtObject authPage: QtObject {
            property string logo: ""
            property string shortVersionString: "2.0.0"
        }

        function dispatch(name, args, callback) {
            calls.push({ "name": name, "args": args })
            pending.push(callback)
        }

        // Answers the oldest held-back dispatch.
        function answer(value) {
            const callback = pending.shift()
            callback(value)
        }
    }

    Component {
        id: pageComponent
        BlockPage {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy { id: signedSpy; signalName: "userSigned" }

    function makePage() {
        appCore.calls = []
        appCore.pending = []
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        signedSpy.clear()
        signedSpy.target = page
        return page
    }

    function widget(page) {
        return findChild(page, "loginCodeWidget")
    }

    function cells(page) {
        return findChild(page, "codeInput")
    }

    function typeDigits(page, digits) {
        for (const digit of digits) {
            if (digit === 0)
                page.keyZeroPressed()
            else
                page.numpadKeyPressed(digit)
        }
    }

    function test_entry_data() {
        return [
            { tag: "three digits send nothing", digits: [1, 2, 3], code: "123", sent: [] },
            { tag: "fourth digit sends at once", digits: [1, 2, 3, 4], code: "1234", sent: ["1234"] },
            { tag: "zero key enters 0", digits: [0, 7, 0, 7], code: "0707", sent: ["0707"] },
            { tag: "fifth digit starts a new code, sent once", digits: [1, 2, 3, 4, 5], code: "5", sent: ["1234"] },
            { tag: "two full codes, two checks", digits: [1, 2, 3, 4, 5, 6, 7, 8], code: "5678", sent: ["1234", "5678"] }
        ]
    }

    function test_entry(data) {
        const page = makePage()
        typeDigits(page, data.digits)
        compare(cells(page).password, data.code)
        compare(appCore.calls.length, data.sent.length)
        for (let i = 0; i < data.sent.length; ++i) {
            compare(appCore.calls[i].name, "auth_pin_code")
            compare(JSON.stringify(appCore.calls[i].args), JSON.stringify({ "code": data.sent[i] }))
        }
    }

    function test_checkRunning() {
        const page = makePage()
        typeDigits(page, [4, 3, 2, 1])
        compare(findChild(page, "waiter").visible, true)
        compare(findChild(page, "numpad").enabled, false)
        appCore.answer(true)
        compare(findChild(page, "waiter").visible, false)
        compare(findChild(page, "numpad").enabled, true)
    }

    function test_wrongCode() {
        const page = makePage()
        const keypadY = findChild(page, "numpad").mapToItem(page, 0, 0).y
        typeDigits(page, [9, 9, 9, 9])
        appCore.answer(true)

        compare(widget(page).errorText, "Неверный код")
        const errorLabel = findChild(page, "errorLabel")
        compare(errorLabel.visible, true)
        compare(errorLabel.text, "Неверный код")
        // The keypad stays where it was while the message shows.
        compare(findChild(page, "numpad").mapToItem(page, 0, 0).y, keypadY)
        compare(cells(page).isError, true)
        compare(cells(page).password, "9999")
        compare(findChild(page, "numpad").enabled, true)
        compare(signedSpy.count, 0)

        // The cells shake and are emptied once the animation is over.
        verify(widget(page).isErrorAnimationRunning)
        tryCompare(widget(page), "isErrorAnimationRunning", false, 20000)
        compare(cells(page).password, "")
        compare(cells(page).isError, false)
        compare(cells(page).x, 0)
        compare(widget(page).errorText, "")
        compare(errorLabel.text, "")

        // The next code is checked again.
        typeDigits(page, [1, 1, 1, 1])
        compare(appCore.calls.length, 2)
    }

    function test_wrongCodeInEnglish() {
        verify(testLanguage.setEnglish(true))
        const page = makePage()
        typeDigits(page, [9, 9, 9, 9])
        appCore.answer(true)
        const shown = widget(page).errorText
        testLanguage.setEnglish(false)
        compare(shown, "Wrong code")
    }

    function test_anyTrueAnswerRefuses_data() {
        return [
            { tag: "true", value: true, text: "Неверный код" },
            { tag: "the flow's wrong-code text", value: "Неверный код", text: "Неверный код" },
            { tag: "a store failure shows its own text", value: "Ошибка базы данных", text: "Ошибка базы данных" },
            { tag: "no answer value", value: undefined, text: "Неверный код" }
        ]
    }

    function test_anyTrueAnswerRefuses(data) {
        const page = makePage()
        typeDigits(page, [1, 2, 1, 2])
        appCore.answer(data.value)
        compare(signedSpy.count, 0)
        compare(widget(page).errorText, data.text)
    }

    function test_digitDuringRefusalStartsNewCode() {
        const page = makePage()
        typeDigits(page, [9, 9, 9, 9])
        appCore.answer(true)
        verify(widget(page).isErrorAnimationRunning)
        page.numpadKeyPressed(3)
        compare(widget(page).isErrorAnimationRunning, false)
        compare(cells(page).password, "3")
        compare(cells(page).isError, false)
        compare(widget(page).errorText, "")
        compare(appCore.calls.length, 1)
    }

    function test_acceptedCode() {
        const page = makePage()
        let codeAtSignal = null
        page.userSigned.connect(function () { codeAtSignal = cells(page).password })
        typeDigits(page, [1, 1, 1, 1])
        appCore.answer(false)
        compare(signedSpy.count, 1)
        compare(codeAtSignal, "")
        compare(widget(page).errorText, "")
    }

    function test_backspace() {
        const page = makePage()
        page.backSpaceToClosePressed()
        compare(cells(page).password, "")
        typeDigits(page, [1, 2])
        widget(page).errorText = "message"
        page.backSpaceToClosePressed()
        compare(cells(page).password, "1")
        // The hardware key leaves the message; the keypad's delete key clears it.
        compare(widget(page).errorText, "message")
        findChild(page, "numpad").deleteClicked()
        compare(cells(page).password, "")
        compare(widget(page).errorText, "")
        typeDigits(page, [5, 6, 7])
        compare(appCore.calls.length, 0)
    }

    function test_keypadTaps() {
        const page = makePage()
        for (const name of ["digitKey2", "digitKey0", "digitKey2", "digitKey6"])
            mouseClick(findChild(page, name))
        compare(appCore.calls.length, 1)
        compare(appCore.calls[0].args.code, "2026")
    }

    function test_activationEmptiesCode() {
        const page = makePage()
        typeDigits(page, [1, 2, 3])
        page.activate()
        compare(cells(page).password, "")
        compare(page.isScrollPageVisible, false)
        compare(page.visibleRemoveButton, false)
    }

    function test_supportSignal() {
        const page = makePage()
        const spy = createTemporaryObject(signalSpyComponent, testCase, { target: page, signalName: "supportClicked" })
        mouseClick(findChild(page, "supportButton"))
        compare(spy.count, 1)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
