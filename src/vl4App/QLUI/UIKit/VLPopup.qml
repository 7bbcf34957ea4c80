import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// Drop-down menu of entries (icon tile and text), driven by touch or by the
// keyboard through next() and keyEnterPressed(). It never closes on a choice.
Popup {
    id: root

    property var model: []
    property color backgroundColor: Theme.colorBackgroundAdditive
    property color fieldColor: Theme.colorBackgroundPrimary
    property color iconColor: Theme.colorBackgroundBasic
    property int selected: -1

    readonly property int _count: model ? (model.length !== undefined ? model.length : 0) : 0

    signal clicked(string type)

    function next() {
        if (!root.opened)
            return
        let index = root.selected + 1
        if (index >= root._count)
            index = 0
        root.selected = index
    }

    function keyEnterPressed() {
        if (!root.opened)
            return
        if (root.selected >= 0 && root.selected < root._count)
            root.clicked(String(root.model[root.selected].type))
    }

    width: DpiSettings.scaling(336)
    height: _column.height + DpiSettings.scaling(24)
    x: parent ? (parent.width - width) / 2 : 0
    margins: DpiSettings.scaling(8)
    padding: 0
    topPadding: 0
    bottomPadding: 0
    modal: false
    dim: true
    closePolicy: Popup.CloseOnPressOutsideParent
    enter: null
    exit: null

    onClosed: root.selected = -1

    T.Overlay.modeless: Rectangle {
        color: "#80000000"
    }

    background: Rectangle {
        radius: DpiSettings.scaling(12)
        color: root.backgroundColor
    }

    contentItem: Item {
        Column {
            id: _column
            x: DpiSettings.scaling(16)
            y: DpiSettings.scaling(12)

            Repeater {
                model: root.model

                delegate: Rectangle {
                    id: _entry

                    required property var modelData
                    required property int index
                    readonly property bool highlighted: index === root.selected || _entryArea.pressed

                    objectName: "popupEntry" + index
                    width: DpiSettings.scaling(312)
                    height: DpiSettings.scaling(56)
                    radius: DpiSettings.scaling(8)
                    color: highlighted ? root.fieldColor : "transparent"

                    Row {
                        x: DpiSettings.scaling(12)
                        y: DpiSettings.scaling(12)
                        height: DpiSettings.scaling(32)
                        spacing: DpiSettings.scaling(16)

                        Rectangle {
                            objectName: "iconTile"
                            width: DpiSettings.scaling(32)
                            height: DpiSettings.scaling(32)
                            radius: DpiSettings.scaling(6)
                            color: _entry.highlighted ? Theme.colorBrand : root.iconColor

                            Image {
                                id: _entryIcon
                                x: DpiSettings.scaling(4)
                                y: DpiSettings.scaling(4)
                                width: DpiSettings.scaling(24)
                                height: DpiSettings.scaling(24)
                                source: _entry.modelData && _entry.modelData.icon ? _entry.modelData.icon : ""

                                VLNotifyDot {
                                    type: "dot"
                                    points: _entry.modelData && _entry.modelData.points ? _entry.modelData.points : 0
                                    x: _entryIcon.width - width / 2
                                    y: DpiSettings.scaling(2)
                                }
                            }
                        }

                        Label {
                            height: DpiSettings.scaling(32)
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: DpiSettings.scaling(16)
                            font.bold: true
                            color: Theme.colorTextPrimary
                            text: _entry.modelData && _entry.modelData.text !== undefined ? String(_entry.modelData.text) : ""
                            textFormat: Text.PlainText
                        }
                    }

                    MouseArea {
                        id: _entryArea
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.clicked(String(_entry.modelData.type))
                    }
                }
            }
        }
    }
}
