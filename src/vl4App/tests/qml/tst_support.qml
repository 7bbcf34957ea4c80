import QtQuick
import QtTest
import vl4App

// The support dialog: the shown identity, the buttons, the remote support
// button, and the removal confirmation with its countdown.
TestCase {
    id: testCase
    name: "Support"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        SupportDialog {
            domain: "venue"
            pointName: "Точка"
            terminalName: "Кухня"
            versioName: "2.0.0-174-stable"
            supportPhone: "8 800 000-00-00"
        }
    }

    Component {
        id: viewComponent
        SupportView {
            width: 380
            height: 600
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { "target": target, "signalName": signalName })
    }

    function test_networkText_data() {
        return [
            { tag: "none", info: [], text: "" },
            { tag: "undefined", info: undefined, text: "" },
            { tag: "two interfaces", info: [{ "name": "eth0", "ip": "127.0.0.2", "mask": "255.0.0.0" },
                                            { "name": "wlan0", "ip": "127.0.0.3", "mask": "255.255.255.0" }],
              text: "eth0: 127.0.0.2, 255.0.0.0\nwlan0: 127.0.0.3, 255.255.255.0\n" }
        ]
    }

    function test_networkText(data) {
        const view = createTemporaryObject(viewComponent, testCase, { "networkInfo": data.info })
        compare(view.networkText, data.text)
        const entry = findChild(view, "networksEntry")
        compare(findChild(entry, "titleLabel").text, "Сети:")
        compare(findChild(entry, "valueLabel").text, data.text)
    }

    function test_buttons() {
        const view = createTemporaryObject(viewComponent, testCase)
        compare(findChild(view, "removeAllButton").visible, false)
        compare(findChild(view, "logoutButton").visible, false)
        view.visibleRemoveButton = true
        view.visibleExitButton = true
        waitForItemPolished(findChild(view, "removeAllButton").parent)
        compare(findChild(view, "removeAllButton").visible, true)
        compare(findChild(view, "logoutButton").visible, true)
        const spy = spyOn(view, "removeAllClicked")
        mouseClick(findChild(view, "removeAllButton"))
        compare(spy.count, 1)
    }

    function test_removalChain() {
        const dialog = createTemporaryObject(dialogComponent, testCase, { "visibleRemoveButton": true })
        const askSpy = spyOn(dialog, "openRemoveDialogClicked")
        const removeSpy = spyOn(dialog, "allStopAndRemove")
        dialog.open()
        tryCompare(dialog, "opened", true)
        const widget = dialog.supportWidget
        findChild(widget, "removeAllButton").clicked()
        compare(askSpy.count, 1)

        dialog.openAnswerDialog()
        const answer = widget.answerDialog
        tryCompare(answer, "opened", true)
        compare(widget.countdown.running, true)
        compare(answer.acceptText, "Продолжить (5)")
        compare(answer.enableAccept, false)
        for (let left = 4; left >= 0; --left) {
            widget.countdown.triggered()
            compare(widget.timerCount, left)
        }
        compare(answer.acceptText, "Продолжить")
        compare(answer.enableAccept, true)
        widget.countdown.triggered()
        compare(widget.countdown.running, false)

        answer.accepted()
        compare(removeSpy.count, 1)
        tryCompare(answer, "opened", false)
        compare(widget.timerCount, 5)
        // The support dialog itself stays open until its owner closes it.
        compare(dialog.opened, true)
        dialog.close()
    }

    function test_cancelRestartsCount() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        const widget = dialog.supportWidget
        const removeSpy = spyOn(dialog, "allStopAndRemove")
        dialog.open()
        tryCompare(dialog, "opened", true)
        dialog.openAnswerDialog()
        tryCompare(widget.answerDialog, "opened", true)
        widget.countdown.triggered()
        widget.countdown.triggered()
        compare(widget.timerCount, 3)
        widget.answerDialog.rejected()
        tryCompare(widget.answerDialog, "opened", false)
        compare(widget.timerCount, 5)
        compare(widget.countdown.running, false)
        compare(removeSpy.count, 0)
        dialog.openAnswerDialog()
        tryCompare(widget.answerDialog, "opened", true)
        compare(widget.answerDialog.acceptText, "Продолжить (5)")
        widget.answerDialog.rejected()
        dialog.close()
    }

    function test_backArrowCloses() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.supportWidget, "supportBackButton"))
        tryCompare(dialog, "visible", false)
    }

    function test_remoteSupportButtonIsTheUsersAction() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        const widget = dialog.supportWidget
        const button = findChild(widget, "remoteSupportButton")
        compare(button.visible, false)
        dialog.visibleRemoteSupportButton = true
        compare(button.visible, true)
        compare(button.text, "Удалённая поддержка")
        compare(findChild(widget, "remoteSupportText").visible, false)

        const spy = spyOn(dialog, "remoteSupportClicked")
        mouseClick(button)
        compare(spy.count, 1)
        // A running session: the button ends it, and its state is shown as plain text.
        dialog.remoteSupportActive = true
        dialog.remoteSupportText = "Код сеанса: <b>123</b>"
        compare(button.text, "Завершить удалённую поддержку")
        const label = findChild(widget, "remoteSupportText")
        compare(label.visible, true)
        compare(label.text, "Код сеанса: <b>123</b>")
        compare(label.textFormat, Text.PlainText)
        mouseClick(button)
        compare(spy.count, 2)
        dialog.close()
    }
}
