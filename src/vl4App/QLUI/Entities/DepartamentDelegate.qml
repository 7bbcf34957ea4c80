import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One production department as a column: a coloured header with the
// column's number and the department's name, the status tabs, and the
// department's items of the chosen status. It only shows and filters.
Rectangle {
    id: root

    property bool isVisible: false
    property bool isToolTipsOpened: false
    property int departamentId: 0
    property string name: ""
    property color headerColor
    property int itemPendingCount: 0
    property int itemPrepareCount: 0
    property int itemReadyCount: 0
    property int maxHeight: 0
    property int number: 0
    property bool isSelected: false
    property var itemModel: []
    // The department's colour as stored (it may be empty); the header falls
    // back to a colour derived from the name.
    property string departmentColorText: ""

    readonly property var statuses: [
        { "name": qsTr("Не готовится"), "type": "pending", "color": Theme.colorStatusPending, "count": itemPendingCount },
        { "name": qsTr("Готовится"), "type": "preparing", "color": Theme.colorStatusPreparing, "count": itemPrepareCount },
        { "name": qsTr("Готово"), "type": "ready", "color": Theme.colorStatusReady, "count": itemReadyCount }
    ]
    readonly property alias selectedStatus: _statusView.selectedStatus
    readonly property alias itemList: _items

    signal delegateClicked()

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    function getStatusColor(statusName) {
        for (let i = 0; i < statuses.length; ++i) {
            if (statuses[i].type === statusName)
                return statuses[i].color
        }
        return Theme.colorBrand
    }

    function getStatusName(statusName) {
        for (let i = 0; i < statuses.length; ++i) {
            if (statuses[i].type === statusName)
                return statuses[i].name
        }
        return ""
    }

    function _chooseStatus(type) {
        _statusView.selectedStatus = type
        if (itemModel && typeof itemModel.filterByItemStatus === "function")
            itemModel.filterByItemStatus(type)
    }

    function nextItemStatus() {
        const order = {
            "pending": [["preparing", itemPrepareCount], ["ready", itemReadyCount]],
            "preparing": [["ready", itemReadyCount], ["pending", itemPendingCount]],
            "ready": [["pending", itemPendingCount], ["preparing", itemPrepareCount]]
        }[_statusView.selectedStatus]
        if (!order)
            return
        for (let i = 0; i < order.length; ++i) {
            if (order[i][1] > 0) {
                _statusView.statusClicked(order[i][0])
                return
            }
        }
    }

    // Plus and minus move the list by one 60 px step (animated).
    function _scrollTo(target) {
        _scrollAnimation.stop()
        _scrollAnimation.from = _items.contentY
        _scrollAnimation.to = target
        _scrollAnimation.start()
    }

    function _scrollTarget() {
        return _scrollAnimation.running ? _scrollAnimation.to : _items.contentY
    }

    function scrollUp() {
        const y = _scrollTarget()
        if (y < _items.contentHeight - _items.height) {
            const remaining = _items.contentHeight - y - _items.height
            _scrollTo(y + Math.min(60, remaining))
        }
    }

    function scrollDown() {
        const y = _scrollTarget()
        if (y > 0)
            _scrollTo(y - Math.min(60, y))
    }

    function _openToolTips() {
        _numberTip.open()
        _statusTip.open()
    }

    function _closeToolTips() {
        _numberTip.close()
        _statusTip.close()
    }

    onIsVisibleChanged: {
        if (isVisible && isToolTipsOpened)
            _openToolTips()
        else if (!isVisible)
            _closeToolTips()
    }
    onIsToolTipsOpenedChanged: {
        if (!isVisible)
            return
        if (isToolTipsOpened)
            _openToolTips()
        else
            _closeToolTips()
    }

    height: _header.height + _body.height + _s(24)
    radius: _s(12)
    color: Theme.colorBackgroundBasic

    Component.onCompleted: {
        // A column made anew (the departments list reloads as a whole) shows
        // the tab of the filter its department list keeps.
        const kept = itemModel && itemModel.itemStatus ? String(itemModel.itemStatus) : ""
        _statusView.selectedStatus = kept !== "" ? kept : "pending"
        if (isVisible && isToolTipsOpened)
            _openToolTips()
    }

    RoundedRectangle {
        id: _header
        objectName: "departmentHeader"
        width: root.width
        height: root._s(48)
        topLeftRadius: root._s(12)
        topRightRadius: root._s(12)
        color: root.departmentColorText !== "" ? root.headerColor : Utils.colorByUsername(root.name)

        Row {
            x: root._s(12)
            y: root._s(12)
            height: root._s(24)
            spacing: root._s(8)

            Rectangle {
                width: root._s(24)
                height: root._s(24)
                radius: root._s(4)
                color: Theme.colorBackgroundMain

                Text {
                    objectName: "columnNumber"
                    anchors.centerIn: parent
                    text: String(root.number)
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    font.bold: true
                    color: Theme.colorTextPrimary
                }
            }

            Text {
                objectName: "departmentName"
                anchors.verticalCenter: parent.verticalCenter
                width: root.width - root._s(24) - root._s(44)
                elide: Text.ElideRight
                text: root.name
                textFormat: Text.PlainText
                font.pixelSize: root._s(18)
                font.weight: Font.DemiBold
                color: Theme.colorTextDark
            }
        }
    }

    Column {
        id: _body
        x: root._s(12)
        y: root._s(64)
        width: root.width - root._s(24)
        spacing: root._s(12)

        DepartamentStatusView {
            id: _statusView
            objectName: "statusView"
            width: _body.width
            height: root._s(40)
            statusModel: root.statuses
            onStatusClicked: function (type) {
                root._chooseStatus(type)
            }
        }

        // The chosen status has no dish.
        Text {
            objectName: "noItemsText"
            width: _body.width
            height: root._s(48)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: _items.count === 0
            text: qsTr("Нет блюд")
            textFormat: Text.PlainText
            font.pixelSize: root._s(14)
            color: Theme.colorTextSecondary
        }

        ListView {
            id: _items
            objectName: "departmentItems"
            width: _body.width
            height: Math.max(0, Math.min(contentHeight, root.maxHeight - (_statusView.height + _body.spacing) - root._s(82)))
            spacing: root._s(8)
            clip: true
            enabled: root.isSelected
            interactive: contentHeight > height
            model: root.itemModel

            NumberAnimation {
                id: _scrollAnimation
                target: _items
                property: "contentY"
                duration: 150
            }

            ScrollIndicator.vertical: ScrollIndicator {
                width: root._s(8)
                active: true
                visible: _items.contentHeight > _items.height + root._s(24)
            }

            delegate: DepartamentReceiptItemDelegate {
                required property var createdAtRole
                required property var statusRole
                required property var menuNameRole
                required property var departmentColorRole
                required property var quantityRole
                required property var isItemDeletedRole
                required property var measurementRole
                required property var commentRole

                width: _items.width
                count: Number(quantityRole) || 0
                time: createdAtRole === undefined || createdAtRole === null ? "" : String(createdAtRole)
                status: root.getStatusName(statusRole)
                statusColor: root.getStatusColor(statusRole)
                receiptItemName: menuNameRole === undefined || menuNameRole === null ? "" : String(menuNameRole)
                receiptItemColor: departmentColorRole
                isDeleted: !!isItemDeletedRole
                measurement: measurementRole
                comment: commentRole === undefined || commentRole === null ? "" : String(commentRole)
            }
        }
    }

    MouseArea {
        objectName: "selectArea"
        anchors.fill: parent
        z: 100
        visible: !root.isSelected
        enabled: !root.isSelected
        cursorShape: Qt.PointingHandCursor
        onClicked: root.delegateClicked()
    }

    Rectangle {
        objectName: "selectionFrame"
        anchors.fill: parent
        z: 101
        radius: root.radius
        color: "transparent"
        border.width: 2
        border.color: Theme.colorBrand
        visible: root.isSelected
    }

    VLToolTip {
        id: _numberTip
        objectName: "numberToolTip"
        x: (root.width - width) / 2
        y: -height / 2
        toolTipText: String(root.number)
    }

    VLToolTip {
        id: _statusTip
        objectName: "statusToolTip"
        x: root._s(46)
        y: root._s(53)
        toolTipText: "."
    }
}
