import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Single-line text field with an optional header line, a leading and a
// trailing slot, a red error state and an error line under the field.
Column {
    id: root

    property string headerText: ""
    property color headerTextColor: Theme.colorTextSecondary
    property string footerText: ""
    property bool isError: false
    property real fieldHeight: DpiSettings.scaling(56)
    property real fieldRadius: DpiSettings.scaling(8)
    property color backgroundColor: Theme.colorBackgroundBasic
    property string inputMask: ""
    property string beforeIcon: ""
    property string afterIcon: ""
    property string afterText: ""
    property string placeholderText: ""
    property alias echoMode: _field.echoMode
    property alias text: _field.text
    readonly property bool isEmpty: _field.text.trim() === ""
    property alias textField: _field
    property alias headerLabel: _header
    property var beforeComponent: _beforeIconComponent

    signal beforeIconClicked()
    signal afterIconClicked()
    signal editingFinished()

    function reset() {
        _field.clear()
    }

    function close() {
        _field.clear()
    }

    width: DpiSettings.scaling(289)
    spacing: DpiSettings.scaling(4)

    Label {
        id: _header
        width: root.width
        height: root.headerText.trim() === "" ? 0 : DpiSettings.scaling(24)
        visible: height > 0
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(14)
        elide: Text.ElideMiddle
        color: root.headerTextColor
        text: root.headerText
        textFormat: Text.PlainText
    }

    TextField {
        id: _field
        width: root.width
        height: root.fieldHeight
        leftPadding: root.beforeIcon !== "" ? DpiSettings.scaling(48) : DpiSettings.scaling(12)
        rightPadding: (root.afterIcon !== "" || root.afterText !== "") ? DpiSettings.scaling(48) : DpiSettings.scaling(12)
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: DpiSettings.scaling(16)
        color: Theme.colorTextPrimary
        placeholderText: root.placeholderText
        placeholderTextColor: Theme.colorTextPrimary
        selectionColor: Qt.rgba(Theme.colorBrand.r, Theme.colorBrand.g, Theme.colorBrand.b, 0.2)
        selectedTextColor: Theme.colorTextPrimary
        inputMask: root.inputMask

        onTextChanged: root.isError = false
        onEditingFinished: root.editingFinished()

        cursorDelegate: VLCursor {
            isError: root.isError
        }

        background: Rectangle {
            objectName: "fieldBackground"
            radius: root.fieldRadius
            color: root.backgroundColor
            border.width: (root.isError || _field.activeFocus) ? 1 : 0
            border.color: root.isError ? Theme.colorRed : Theme.colorBrand
        }

        Loader {
            id: _beforeSlot
            objectName: "beforeSlot"
            x: DpiSettings.scaling(12)
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.beforeComponent === _beforeIconComponent
                             ? (root.beforeIcon !== "" ? _beforeIconComponent : null)
                             : (root.beforeComponent ? root.beforeComponent : null)
        }

        Item {
            id: _afterBox
            x: _field.width - width - DpiSettings.scaling(12)
            anchors.verticalCenter: parent.verticalCenter
            width: DpiSettings.scaling(20)
            height: DpiSettings.scaling(20)

            Loader {
                objectName: "afterSlot"
                sourceComponent: root.afterText !== "" ? _afterTextComponent : _afterIconComponent
            }
        }
    }

    Label {
        id: _footer
        objectName: "footerLabel"
        width: root.width
        height: visible ? DpiSettings.scaling(16) : 0
        visible: root.isError && root.footerText !== ""
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(12)
        elide: Text.ElideRight
        color: Theme.colorRed
        text: root.footerText
        textFormat: Text.PlainText
    }

    Component {
        id: _beforeIconComponent

        Item {
            width: DpiSettings.scaling(20)
            height: DpiSettings.scaling(20)

            Image {
                id: _beforeImage
                anchors.fill: parent
                source: root.beforeIcon

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.beforeIconClicked()
                }
            }

            IconTint {
                anchors.fill: parent
                source: _beforeImage
                color: Theme.colorIconSecondary
                visible: !Theme.isDark
            }
        }
    }

    Component {
        id: _afterTextComponent

        Label {
            width: _afterBox.width
            height: _afterBox.height
            color: Theme.colorTextPrimary
            text: root.afterText
            textFormat: Text.PlainText
        }
    }

    Component {
        id: _afterIconComponent

        Item {
            width: _afterBox.width
            height: _afterBox.height

            Image {
                id: _afterImage
                source: root.afterIcon

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.afterIconClicked()
                }
            }

            IconTint {
                anchors.fill: _afterImage
                source: _afterImage
                color: Theme.colorIconSecondary
                visible: !Theme.isDark && root.afterIcon !== ""
            }
        }
    }
}
