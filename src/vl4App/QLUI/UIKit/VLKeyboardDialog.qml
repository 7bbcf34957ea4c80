import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// The system's own on-screen keyboard: edits a copy of the focused field's
// text and writes it back into the field on enter.
Dialog {
    id: root

    readonly property Item keyboardArea: _editArea.textArea
    required property Item backgroundItem
    property Item textInput: null

    readonly property int _hints: textInput ? textInput.inputMethodHints : -1

    function _apply() {
        if (root.textInput)
            root.textInput.text = _editArea.text
        _leave()
    }

    function _leave() {
        _editArea.focus = false
        _editArea.textArea.focus = false
        if (root.textInput)
            root.textInput.focus = false
        root.close()
    }

    parent: T.Overlay.overlay
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: DpiSettings.scaling(8)
    dim: true
    modal: false
    // The target keeps the focus while the dialog is open.
    focus: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    enter: null
    exit: null
    background: Item {}

    onTextInputChanged: {
        if (!root.textInput)
            return
        _editArea.text = root.textInput.text
        _editArea.textArea.cursorVisible = true
        _editArea.textArea.cursorPosition = _editArea.text.length
    }

    onClosed: _editArea.textArea.focus = false

    T.Overlay.modeless: Rectangle {
        color: "#AA000000"

        BlurredBackdrop {
            z: -1
            anchors.fill: parent
            source: root.backgroundItem
            radius: DpiSettings.scaling(48)
            visible: root.backgroundItem !== null
        }
    }

    contentItem: Item {
        MouseArea {
            objectName: "keyboardTapArea"
            width: parent.width
            height: _column.y
            onClicked: root._leave()
        }

        Column {
            id: _column
            width: parent.width
            y: parent.height - height

            VLTextArea {
                id: _editArea
                objectName: "keyboardEditArea"
                width: _column.width
            }

            Item {
                width: _column.width
                height: DpiSettings.scaling(20)
            }

            VLVirtualKeyboard {
                id: _keyboard
                objectName: "virtualKeyboard"
                visible: !_numpad.visible
                textInput: _editArea.textArea
                cursorPosition: _editArea.textArea.cursorPosition
                enableCaps: !(root._hints === Qt.ImhUppercaseOnly || root._hints === Qt.ImhLowercaseOnly)
                isForeveUpper: root._hints === Qt.ImhUppercaseOnly
                onEnterClicked: root._apply()
            }

            VLVirtualNumpad {
                id: _numpad
                objectName: "virtualNumpad"
                visible: root._hints === Qt.ImhDigitsOnly
                textInput: _editArea.textArea
                cursorPosition: _editArea.textArea.cursorPosition
                onEnterClicked: root._apply()
            }

            Item {
                width: _column.width
                height: DpiSettings.scaling(37)

                Image {
                    id: _hideIcon
                    objectName: "hideKeyboardIcon"
                    x: DpiSettings.scaling(20)
                    anchors.verticalCenter: parent.verticalCenter
                    source: Theme.isDark ? "qrc:/icons/hide-keyboard-grey.svg" : "qrc:/icons/hide-keyboard-white.svg"

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root._leave()
                    }
                }
            }
        }
    }
}
