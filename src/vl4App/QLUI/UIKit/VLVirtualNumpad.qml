import QtQuick
import QtQuick.Layouts
import vl4App

// Numeric variant of the on-screen keyboard: edits `textInput` directly and
// reports its enter key.
Item {
    id: root

    required property var textInput
    required property int cursorPosition
    readonly property int wrem: Math.floor(DpiSettings.scaling(55))
    readonly property int hrem: Math.floor(DpiSettings.scaling(55))

    signal enterClicked()

    function pressKeyboard(text) {
        if (root.textInput)
            root.textInput.insert(root.cursorPosition, text)
    }

    function pressRemoveKyeboard() {
        if (!root.textInput || root.cursorPosition <= 0)
            return
        const p = root.cursorPosition
        const text = String(root.textInput.text)
        root.textInput.text = text.substring(0, p - 1) + text.substring(p)
        root.textInput.cursorPosition = p - 1
    }

    width: parent ? parent.width : 0
    height: _column.height

    component CharacterKey: VLKeyboardButton {
        Layout.preferredWidth: root.wrem
        Layout.preferredHeight: root.hrem
        onClicked: root.pressKeyboard(text)
    }

    Column {
        id: _column
        x: (root.width - width) / 2
        spacing: DpiSettings.scaling(5)

        RowLayout {
            Repeater {
                model: LanguageKeyboard.numpads[0]
                delegate: CharacterKey {
                    required property var modelData
                    text: modelData
                }
            }
        }

        RowLayout {
            Repeater {
                model: LanguageKeyboard.numpads[1]
                delegate: CharacterKey {
                    required property var modelData
                    text: modelData
                }
            }

            VLKeyboardButton {
                objectName: "spaceKey"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                icon: Theme.isDark ? "qrc:/icons/space-white.svg" : "qrc:/icons/space-black.svg"
                onClicked: root.pressKeyboard(" ")
            }
        }

        RowLayout {
            Repeater {
                model: LanguageKeyboard.numpads[2]
                delegate: CharacterKey {
                    required property var modelData
                    text: modelData
                }
            }

            VLKeyboardButton {
                objectName: "backspaceKey"
                type: "second"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                icon: Theme.isDark ? "qrc:/icons/delete-white.svg" : "qrc:/icons/delete-black.svg"
                onClicked: root.pressRemoveKyeboard()
                onPressAndHold: _repeatTimer.start()
                onReleased: _repeatTimer.stop()

                Timer {
                    id: _repeatTimer
                    interval: 50
                    repeat: true
                    running: false
                    onTriggered: root.pressRemoveKyeboard()
                }
            }
        }

        RowLayout {
            Repeater {
                model: LanguageKeyboard.numpads[3]
                delegate: CharacterKey {
                    required property var modelData
                    text: modelData
                }
            }

            VLKeyboardButton {
                objectName: "enterKey"
                type: "second"
                Layout.preferredWidth: root.wrem
                Layout.preferredHeight: root.hrem
                text: qsTr("Ввод")
                onClicked: root.enterClicked()
            }
        }
    }
}
