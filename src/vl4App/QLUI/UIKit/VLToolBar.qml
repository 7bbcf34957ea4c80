import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Segmented switch of equal-width tabs (a name and a count each) over a
// brand-coloured highlight that slides to the current tab.
ToolBar {
    id: root

    property var model: [
        { "name": qsTr("left"), "number": "1" },
        { "name": qsTr("right"), "number": "2" }
    ]
    property alias currentIndex: _list.currentIndex
    property int lastSavedIndex: 0
    property bool isModelChanged: false
    property int fontPixelSize: DpiSettings.scaling(16)
    property int fontWeight: Font.DemiBold

    signal clicked(int index)

    function moveCurrentIndex() {
        const count = _list.count
        if (count === 0)
            return
        let index = _list.currentIndex + 1
        if (index >= count)
            index = 0
        _list.currentIndex = index
        root.clicked(index)
    }

    height: DpiSettings.scaling(40)
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0

    background: Rectangle {
        color: Theme.colorBackgroundMain
        radius: DpiSettings.scaling(12)

        Rectangle {
            id: _highlight
            objectName: "toolBarHighlight"
            height: parent.height
            radius: DpiSettings.scaling(12)
            color: Theme.colorBrand
            x: _list.currentItem ? _list.currentItem.x : 0
            width: _list.currentItem ? _list.currentItem.width : 0

            Behavior on x {
                NumberAnimation { duration: 150 }
            }
            Behavior on width {
                NumberAnimation { duration: 150 }
            }
        }
    }

    contentItem: ListView {
        id: _list
        objectName: "toolBarList"
        orientation: ListView.Horizontal
        interactive: false
        clip: true
        model: root.model

        delegate: ToolButton {
            id: _tab

            required property var modelData
            required property int index

            objectName: "toolBarTab" + index
            width: root.width / Math.max(1, _list.count)
            height: DpiSettings.scaling(40)
            padding: 0
            background: Item {}

            contentItem: Item {
                // The name shrinks to fit what a wide count leaves.
                Row {
                    id: _tabRow
                    objectName: "tabRow"
                    readonly property real room: _tab.width - DpiSettings.scaling(8)
                    x: Math.min(DpiSettings.scaling(26), Math.max(DpiSettings.scaling(4), (_tab.width - width) / 2))
                    y: DpiSettings.scaling(10)
                    spacing: DpiSettings.scaling(8)

                    Label {
                        objectName: "tabName"
                        width: Math.min(implicitWidth, _tabRow.room - _tabBadge.width - _tabRow.spacing)
                        height: DpiSettings.scaling(20)
                        verticalAlignment: Text.AlignVCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: DpiSettings.scaling(10)
                        elide: Text.ElideRight
                        font.pixelSize: root.fontPixelSize
                        font.weight: root.fontWeight
                        color: Theme.colorTextPrimary
                        text: _tab.modelData && _tab.modelData.name !== undefined ? String(_tab.modelData.name) : ""
                        textFormat: Text.PlainText
                    }

                    Rectangle {
                        id: _tabBadge
                        objectName: "tabBadge"
                        width: Math.max(DpiSettings.scaling(20), _tabNumber.implicitWidth + DpiSettings.scaling(10))
                        height: DpiSettings.scaling(20)
                        radius: height / 2
                        color: "#9DA4AE"

                        Label {
                            id: _tabNumber
                            objectName: "tabNumber"
                            anchors.centerIn: parent
                            font.pixelSize: DpiSettings.scaling(12)
                            color: Theme.colorTextPrimary
                            text: _tab.modelData && _tab.modelData.number !== undefined ? String(_tab.modelData.number) : ""
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    _list.currentIndex = _tab.index
                    root.clicked(_tab.index)
                }
            }
        }
    }
}
