import QtQuick
import QtQuick.Layouts
import vl4App

// On-screen text keyboard. It never takes the focus: it edits `textInput`
// directly through its insert(), text and cursorPosition.
Item {
    id: root

    required property var textInput
    required property int cursorPosition
    readonly property int wrem: Math.floor((parent ? parent.width : 0) / 12)
    readonly property int hrem: Math.floor(DpiSettings.scaling(55))
    property bool enableCaps: true
    property bool isUpper: false
    property bool isForeveUpper: false
    property string currentCode: LanguageKeyboard.defaultCode
    property bool isDig: false
    readonly property string currentKeyboard: isDig ? "dig" : currentCode

    readonly property var _rows: LanguageKeyboard.keyboards[currentKeyboard] || [[], [], []]
    readonly property bool _upper: isForeveUpper || isUpper

    signal enterClicked()

    function pressKeyboard(text) {
        if (root.textInput)
            root.textInput.insert(root.cursorPosition, text)
        if (root.isUpper)
            root.isUpper = false
    }

    function pressRemoveKyeboard() {
        if (!root.textInput || root.cursorPosition <= 0)
            return
        const p = root.cursorPosition
        const text = String(root.textInput.text)
        root.textInput.text = text.substring(0, p - 1) + text.substring(p)
        root.textInput.cursorPosition = p - 1
    }

    function _label(character) {
        return _upper ? String(character).toUpperCase() : String(character).toLowerCase()
    }

    width: parent ? parent.width : 0
    height: _column.height

    Column {
        id: _column
        width: root.width
        spacing: DpiSettings.scaling(5)

        Repeater {
            model: 2

            delegate: RowLayout {
                id: _letterRow
                required property int index
                width: _column.width

                Repeater {
                    model: root._rows[_letterRow.index]

                    delegate: VLKeyboardButton {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: root.hrem
                        text: root._label(modelData)
                        onClicked: root.pressKeyboard(text)
                    }
                }
            }
        }

        RowLayout {
            width: _column.width

            VLKeyboardButton {
                id: _capsKey
                objectName: "capsKey"
                visible: !root.isDig
                enabled: root.enableCaps
                Layout.preferredWidth: 1.3 * root.wrem
                Layout.preferredHeight: root.hrem
                icon: root.isForeveUpper
                      ? (Theme.isDark ? "qrc:/icons/caps-filled-line-white.svg" : "qrc:/icons/caps-filled-line-black.svg")
                      : root.isUpper
                        ? (Theme.isDark ? "qrc:/icons/caps-filled-white.svg" : "qrc:/icons/caps-filled-black.svg")
                        : (Theme.isDark ? "qrc:/icons/caps-white.svg" : "qrc:/icons/caps-black.svg")
                onClicked: {
                    if (root.isForeveUpper) {
                        root.isForeveUpper = false
                        root.isUpper = false
                    } else {
                        root.isUpper = !root.isUpper
                    }
                }
                onDoubleClicked: root.isForeveUpper = true
            }

            Repeater {
                model: root._rows[2]

                delegate: VLKeyboardButton {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: root.hrem
                    text: root._label(modelData)
                    onClicked: root.pressKeyboard(text)
                }
            }

            VLKeyboardButton {
                id: _backspaceKey
                objectName: "backspaceKey"
                Layout.preferredWidth: 1.3 * root.wrem
                Layout.preferredHeight: root.hrem
                icon: Theme.isDark ? "qrc:/icons/delete-white.svg" : "qrc:/icons/delete-black.svg"
                onClicked: root.pressRemoveKyeboard()
                onPressAndHold: _repeatTimer.start()
                onReleased: _repeatTimer.stop()

                Timer {
                    id: _repeatTimer
                    objectName: "backspaceRepeatTimer"
                    interval: 50
                    repeat: true
                    running: false
                    onTriggered: root.pressRemoveKyeboard()
                }
            }
        }

        RowLayout {
            width: _column.width

            VLKeyboardButton {
                objectName: "pageKey"
                type: "second"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                text: root.isDig ? "AБВ" : "?123"
                onClicked: root.isDig = !root.isDig
            }

            VLKeyboardButton {
                id: _languageKey
                objectName: "languageKey"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                icon: "qrc:/icons/globe-gray.svg"
                onClicked: _languagePopup.open()

                VLLanguagePopup {
                    id: _languagePopup
                    objectName: "languagePopup"
                    model: LanguageKeyboard.availbaleCodes
                    x: 0
                    y: -height - DpiSettings.scaling(8)
                    onClicked: (code) => {
                        close()
                        root.currentCode = code
                    }
                }
            }

            VLKeyboardButton {
                objectName: "commaKey"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                text: ","
                onClicked: root.pressKeyboard(text)
            }

            VLKeyboardButton {
                objectName: "spaceKey"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: root.hrem
                icon: Theme.isDark ? "qrc:/icons/space-white.svg" : "qrc:/icons/space-black.svg"
                onClicked: root.pressKeyboard(" ")
            }

            VLKeyboardButton {
                objectName: "periodKey"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                text: "."
                onClicked: root.pressKeyboard(text)
            }

            VLKeyboardButton {
                objectName: "enterKey"
                type: "second"
                Layout.preferredWidth: 2 * root.wrem
                Layout.preferredHeight: root.hrem
                text: qsTr("Ввод")
                onClicked: root.enterClicked()
            }
        }
    }
}
