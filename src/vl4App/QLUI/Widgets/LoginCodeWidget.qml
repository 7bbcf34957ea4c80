import QtQuick
import QtQuick.Controls.Basic
import vl4App

// PIN panel of the lock page: title, four code cells, the round-key pad, a
// busy indicator and the support and exit buttons. It reports a complete
// four-digit code once through `input`; a digit typed while the cells are
// full (a refused code still shown, or a check still running) begins a new
// code.
Rectangle {
    id: root

    readonly property alias code: _codeInput.password
    property string errorText: ""
    readonly property bool isErrorAnimationRunning: _errorAnimation.running

    // The code held by the cells has been reported through `input`.
    property bool _reported: false

    signal input(string code)
    signal supportClicked()
    signal exitClicked()

    function showWaiter() {
        _waiter.visible = true
    }

    function hideWaiter() {
        _waiter.visible = false
    }

    function clearCode() {
        for (let i = 0; i < 4; ++i)
            popKeyBoard()
    }

    function errorCode() {
        _codeInput.isError = true
        _errorAnimation.restingX = _codeInput.x
        _errorAnimation.restart()
    }

    function disableNumpad() {
        _numpad.enabled = false
    }

    function enableNumpad() {
        _numpad.enabled = true
    }

    function popKeyBoard() {
        _codeInput.popLetter()
        root._reported = false
    }

    function inputKeyboard(number) {
        if (_codeInput.isFull())
            _startNewCode()
        _codeInput.addLetter(number)
    }

    // Drops a complete code (and any refusal still shown for it).
    function _startNewCode() {
        if (_errorAnimation.running)
            _errorAnimation.stop()
        _codeInput.x = 0
        _codeInput.isError = false
        root.errorText = ""
        _codeInput.reset()
        root._reported = false
    }

    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundPrimary

    Label {
        objectName: "pinTitle"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        width: root.width - DpiSettings.scaling(48)
        height: DpiSettings.scaling(48)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(16)
        font.bold: true
        color: Theme.colorTextPrimary
        text: qsTr("Введите код авторизации")
        textFormat: Text.PlainText
    }

    Column {
        y: DpiSettings.scaling(96)
        width: root.width
        spacing: DpiSettings.scaling(20)

        // The cells shake inside this holder, so that the column keeps its place.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: _codeInput.implicitWidth
            height: _codeInput.implicitHeight

            VLOTPInput {
                id: _codeInput
                objectName: "codeInput"
                x: 0
                y: 0

                onFilled: {
                    if (root._reported)
                        return
                    root._reported = true
                    root.input(password)
                }
            }
        }

        Label {
            objectName: "errorLabel"
            width: root.width
            height: DpiSettings.scaling(24)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 16
            font.bold: true
            color: Theme.colorRed
            text: root.errorText
            textFormat: Text.PlainText
            // Always in the column, so that the keypad under it never moves
            // when the message comes and goes.
        }

        Numpad {
            id: _numpad
            objectName: "numpad"
            anchors.horizontalCenter: parent.horizontalCenter
            enableComma: false

            onNumpadClicked: (num) => root.inputKeyboard(num)
            onDeleteClicked: {
                root.errorText = ""
                root.popKeyBoard()
            }
        }

        VLWaiter {
            id: _waiter
            objectName: "waiter"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 60
            height: 60
            visible: false
        }
    }

    Column {
        x: DpiSettings.scaling(24)
        y: root.height - height - DpiSettings.scaling(24)
        width: root.width - DpiSettings.scaling(48)
        spacing: DpiSettings.scaling(12)

        TextButton {
            objectName: "supportButton"
            width: parent.width
            size: "s"
            type: "stroke"
            beforeIcon: "qrc:/icons/support-blue.svg"
            text: qsTr("Техническая поддержка")
            onClicked: root.supportClicked()
        }

        TextButton {
            objectName: "exitButton"
            width: parent.width
            size: "s"
            type: "attention-stroke"
            beforeIcon: "qrc:/icons/logout-red.svg"
            text: qsTr("Выйти из приложения")
            onClicked: root.exitClicked()
        }
    }

    // Four shakes of 10 px to the right and back, a pause, then the refused
    // code is dropped.
    SequentialAnimation {
        id: _errorAnimation

        property real restingX: 0

        loops: 1

        SequentialAnimation {
            loops: 4

            NumberAnimation {
                target: _codeInput
                property: "x"
                to: _errorAnimation.restingX + 10
                duration: 50
            }
            NumberAnimation {
                target: _codeInput
                property: "x"
                to: _errorAnimation.restingX
                duration: 50
            }
        }

        PauseAnimation {
            duration: 1000
        }

        ScriptAction {
            script: {
                _codeInput.reset()
                root._reported = false
                _codeInput.isError = false
                root.errorText = ""
            }
        }
    }
}
