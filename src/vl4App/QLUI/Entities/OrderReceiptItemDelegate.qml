import QtQuick
import vl4App

// One receipt item inside an order card: quantity and unit, dish name, time
// since the item was created, recipe-change chips, comment, and the status
// pill or the cancelled mark.
Rectangle {
    id: root

    property real receiptItemQuantity: 0
    property var receiptItemName
    property string receiptItemTime: "00:00"
    property var receiptItemColor
    property var receiptItemStaus
    property color statusColor
    property bool isCanceled: false
    property var measurement
    property var recipeChanges
    property string comment: ""
    property string timeView: "00:00"
    property bool isSelected: false
    property var uuid

    signal clicked()

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    function _text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function _tick() {
        if (!isCanceled && receiptItemTime !== "")
            timeView = Utils.getTimePeriod(receiptItemTime)
    }

    height: _content.height + _s(16)
    radius: _s(8)
    color: Theme.colorBackgroundMain
    border.width: isSelected ? _s(2) : 0
    border.color: Theme.colorGreen

    Component.onCompleted: {
        _tick()
        _timer.start()
    }

    Timer {
        id: _timer
        interval: 1000
        repeat: true
        onTriggered: root._tick()
    }

    RoundedRectangle {
        objectName: "departmentStripe"
        width: root._s(4)
        height: root.height
        topLeftRadius: root._s(8)
        bottomLeftRadius: root._s(8)
        color: root._text(root.receiptItemColor) !== "" ? root.receiptItemColor : Theme.colorBrand
    }

    MouseArea {
        objectName: "rowArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    Column {
        id: _content
        x: root._s(12)
        y: root._s(8)
        width: root.width - root._s(20)
        spacing: root._s(8)

        // Quantity, name and timer. A long name wraps to two lines and is
        // cut at its end after them; the line grows with it.
        Item {
            id: _titleLine
            objectName: "firstLine"
            width: _content.width
            height: Math.max(root._s(20), _name.height)

            // A longer quantity or unit ("2 portion") widens the box.
            Rectangle {
                id: _quantityBox
                objectName: "quantityBox"
                width: Math.max(root._s(42), _quantityText.implicitWidth + root._s(8))
                height: root._s(20)
                radius: root._s(4)
                color: "transparent"
                border.width: 1
                border.color: Theme.colorIconSecondary

                Text {
                    id: _quantityText
                    objectName: "quantityText"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    padding: 0
                    text: "%1 %2".arg(Utils.formatQuantity(root.receiptItemQuantity)).arg(root._text(root.measurement))
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    font.weight: Font.DemiBold
                    color: Theme.colorTextPrimary
                }
            }

            Text {
                id: _name
                objectName: "itemName"
                x: _quantityBox.width + root._s(4)
                width: Math.max(0, _timerBlock.x - root._s(8) - x)
                height: Math.max(root._s(20), implicitHeight)
                verticalAlignment: Text.AlignVCenter
                padding: 0
                text: root._text(root.receiptItemName)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: root._s(16)
                color: Theme.colorTextPrimary
            }

            // The clock sits left of the time; hours widen the block.
            Row {
                id: _timerBlock
                objectName: "timerBlock"
                x: _titleLine.width - width
                height: root._s(20)
                spacing: root._s(4)

                Image {
                    objectName: "clockIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: root._s(12)
                    height: root._s(12)
                    sourceSize.width: width
                    sourceSize.height: height
                    // The white icon would vanish on the light theme's background.
                    source: Theme.isDark ? "qrc:/icons/clock-white.svg" : "qrc:/icons/clock-gray.svg"
                }

                Text {
                    objectName: "timeText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(root._s(31), implicitWidth)
                    height: root._s(16)
                    verticalAlignment: Text.AlignVCenter
                    padding: 0
                    text: root.timeView
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    font.bold: true
                    color: Theme.colorTextPrimary
                }
            }
        }

        ListView {
            id: _chips
            objectName: "recipeChips"
            width: _content.width
            height: root._s(20)
            orientation: ListView.Horizontal
            spacing: root._s(4)
            clip: true
            visible: count > 0
            interactive: root.isSelected
            model: root.recipeChanges ? root.recipeChanges : []

            delegate: Rectangle {
                objectName: "recipeChip"
                required property var nameRole
                required property var quantityRole
                width: _chipText.contentWidth + root._s(16)
                height: _chips.height
                radius: root._s(32)
                color: Theme.colorBackgroundAdditive

                Text {
                    id: _chipText
                    objectName: "recipeChipText"
                    x: (parent.width - contentWidth) / 2
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: String(nameRole) + " x" + Utils.formatQuantity(quantityRole)
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    color: Theme.colorTextPrimary
                }
            }
        }

        // The comment in full (it wraps) left of the status pill or the
        // cancelled mark.
        Item {
            id: _bottomLine
            objectName: "bottomLine"
            width: _content.width
            height: Math.max(root._s(20), _commentBox.visible ? _commentBox.height : 0)

            RoundedRectangle {
                id: _commentBox
                objectName: "commentBox"
                width: Math.min(_bottomLine.width - _statusBlock.width - root._s(8),
                                _commentMetrics.advanceWidth + root._s(8))
                height: _commentText.height + root._s(4)
                topLeftRadius: 0
                topRightRadius: root._s(8)
                bottomLeftRadius: root._s(8)
                bottomRightRadius: root._s(8)
                color: Theme.colorBackgroundFieldComment
                borderWidth: 1
                borderColor: Theme.colorBrand
                visible: root.comment.length > 0

                TextMetrics {
                    id: _commentMetrics
                    font: _commentText.font
                    text: root.comment
                }

                Text {
                    id: _commentText
                    objectName: "commentText"
                    x: root._s(4)
                    y: root._s(2)
                    width: Math.max(0, _commentBox.width - root._s(8))
                    verticalAlignment: Text.AlignVCenter
                    text: root.comment
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: root._s(12)
                    color: Theme.colorTextPrimary
                }
            }

            Item {
                id: _statusBlock
                x: _bottomLine.width - width
                width: root.isCanceled ? _cancelMark.width : _pill.width
                height: root._s(20)

                Rectangle {
                    id: _pill
                    objectName: "statusPill"
                    anchors.verticalCenter: parent.verticalCenter
                    width: _pillText.contentWidth + root._s(12)
                    height: root._s(16)
                    radius: root._s(32)
                    color: root.statusColor
                    visible: !root.isCanceled

                    Text {
                        id: _pillText
                        anchors.centerIn: parent
                        padding: 0
                        text: root._text(root.receiptItemStaus)
                        textFormat: Text.PlainText
                        font.pixelSize: root._s(10)
                        color: Theme.colorTextButton
                    }
                }

                Row {
                    id: _cancelMark
                    objectName: "cancelMark"
                    anchors.verticalCenter: parent.verticalCenter
                    height: root._s(20)
                    spacing: root._s(4)
                    visible: root.isCanceled

                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: root._s(16)
                        height: root._s(16)
                        sourceSize.width: width
                        sourceSize.height: height
                        source: "qrc:/icons/attention-red.svg"
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Отмена")
                        textFormat: Text.PlainText
                        font.pixelSize: root._s(14)
                        color: Theme.colorRed
                    }
                }
            }
        }
    }
}
