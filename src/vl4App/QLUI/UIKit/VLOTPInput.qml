import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Row of code cells. Letters are handed in by addLetter(); each new letter is
// shown for `maskInterval` ms (or until the next one arrives), then masked.
Row {
    id: root

    property string password: ""
    property var model: []
    property int length: 4
    property bool isError: false
    property string maskSymbol: "•"
    property int maskInterval: 500

    signal filled()

    function addLetter(letter) {
        if (letter === undefined || letter === null || String(letter) === "") {
            console.warn("VLOTPInput: empty letter ignored")
            return
        }
        if (password.length < length) {
            if (password.length > 0 && model.length > 0)
                model[model.length - 1].isNew = false
            password = password + String(letter)
            const next = model.slice()
            next.push({ "letter": letter, "isNew": true })
            model = next
        }
        if (isFull())
            root.filled()
    }

    function popLetter() {
        if (password.length === 0)
            return
        password = password.slice(0, -1)
        model = model.slice(0, -1)
    }

    function isFull() {
        return password.length === length
    }

    function reset() {
        password = ""
        model = []
    }

    spacing: DpiSettings.scaling(16)

    Repeater {
        model: root.length

        delegate: Label {
            id: _cell

            required property int index
            readonly property var record: index < root.model.length ? root.model[index] : null

            width: DpiSettings.scaling(42)
            height: DpiSettings.scaling(58)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.bold: true
            font.pixelSize: DpiSettings.scaling(24)
            color: Theme.colorTextPrimary
            textFormat: Text.PlainText
            text: record === null ? "" : (record.isNew ? String(record.letter) : root.maskSymbol)

            background: Rectangle {
                radius: DpiSettings.scaling(16)
                color: Theme.colorBackgroundSecondary
                border.width: (root.isError || (root.password.length > 0 && _cell.index === root.password.length))
                              ? DpiSettings.scaling(1) : 0
                border.color: root.isError ? Theme.colorRed : Theme.colorBrand
            }

            Timer {
                interval: root.maskInterval
                repeat: false
                running: _cell.record !== null && _cell.record.isNew === true
                onTriggered: {
                    if (_cell.record !== null) {
                        _cell.record.isNew = false
                        root.modelChanged()
                    }
                }
            }
        }
    }
}
