import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One order card of the orders screen: the order header, the order's items
// and the collect or give button. It keeps its own selected item for the
// keyboard and reports taps; the screen changes the data.
Rectangle {
    id: root

    property int delegateNumber: 0
    property string orderNumber: ""
    property var orderTimeStart
    property string orderTable: ""
    property string orderHall: ""
    property bool isDelivery: false
    property var uuid
    property var personFirstName
    property var personLastName
    property bool isSelected: false
    property bool isCanceled: false
    property bool isCanFinishOrder: false
    property int listHeight: 0
    property bool isToolTipsIsOpened: false
    property bool isVisible: false
    property string comment: ""
    property int selectedItemIndex: -1
    property string statusName: ""
    property bool isEnabledPackaged: true
    property bool isEnabledGiven: true
    property var receiptItemModel

    readonly property var statusesName: ({
        "pending": qsTr("Не готовится"),
        "preparing": qsTr("Готовится"),
        "ready": qsTr("Готово")
    })
    readonly property var statusesColor: ({
        "pending": Theme.colorStatusPending,
        "preparing": Theme.colorStatusPreparing,
        "ready": Theme.colorStatusReady
    })
    readonly property bool isCollectVisible: isEnabledPackaged && statusName !== "packaged"
    readonly property bool isGiveVisible: isEnabledGiven && statusName === "packaged"
    readonly property alias itemsList: _items

    signal delegateClicked()
    signal enterClicked()
    signal clickedToItem(var uuid)

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    function _filled(value) {
        return value !== undefined && value !== null && String(value) !== ""
    }

    function scrollUp() {
        const index = selectedItemIndex + 1
        if (index >= _items.count)
            return
        selectedItemIndex = index
        _items.currentIndex = index
    }

    function scrollDown() {
        const index = selectedItemIndex - 1
        if (index < 0)
            return
        selectedItemIndex = index
        _items.currentIndex = index
    }

    function getSelectedItemUuid() {
        if (selectedItemIndex === -1)
            return ""
        const row = _items.itemAtIndex(selectedItemIndex)
        if (!row)
            return ""
        selectedItemIndex = -1
        return row.uuid === undefined || row.uuid === null ? "" : String(row.uuid)
    }

    function _openToolTips() {
        _numberTip.open()
        if (isCollectVisible || isGiveVisible)
            _enterTip.open()
    }

    function _closeToolTips() {
        _numberTip.close()
        if (isCollectVisible || isGiveVisible)
            _enterTip.close()
    }

    onIsVisibleChanged: {
        if (isVisible && isToolTipsIsOpened)
            _openToolTips()
        else if (!isVisible)
            _closeToolTips()
    }
    onIsToolTipsIsOpenedChanged: {
        if (!isVisible)
            return
        if (isToolTipsIsOpened)
            _openToolTips()
        else
            _closeToolTips()
    }
    onIsSelectedChanged: {
        if (!isSelected)
            selectedItemIndex = -1
    }

    height: _content.height + _s(8) + _s(12)
    radius: _s(12)
    color: Theme.colorBackgroundBasic
    border.width: isSelected ? _s(2) : 0
    border.color: Theme.colorBrand

    Component.onCompleted: {
        _header.inWorkTime = (!isCanceled && _filled(orderTimeStart)) ? Utils.getTimePeriod(orderTimeStart) : "00:00"
        _timer.start()
        if (isVisible && isToolTipsIsOpened)
            _openToolTips()
    }

    Timer {
        id: _timer
        interval: 1000
        repeat: true
        onTriggered: {
            if (!root.isCanceled && root._filled(root.orderTimeStart))
                _header.inWorkTime = Utils.getTimePeriod(root.orderTimeStart)
        }
    }

    VLToolTip {
        id: _numberTip
        objectName: "numberToolTip"
        x: (root.width - width) / root._s(2)
        y: -height / root._s(2)
        toolTipText: String(root.delegateNumber)
    }

    VLToolTip {
        id: _enterTip
        objectName: "enterToolTip"
        width: root._s(51)
        height: root._s(24)
        x: (root.width - width) / root._s(2)
        y: _content.y + (_collectButton.y !== 0 ? _collectButton.y : _giveButton.y) - height / 2
        toolTipText: "Enter"
    }

    Column {
        id: _content
        x: root._s(12)
        y: root._s(12)
        width: root.width - root._s(24)
        spacing: root._s(8)

        OrderDelegateHeader {
            id: _header
            objectName: "orderHeader"
            width: _content.width
            delegateNumber: root.delegateNumber
            orderNumber: root.orderNumber !== "" ? root.orderNumber : 0
            orderTimeStart: (!root.isCanceled && root._filled(root.orderTimeStart)) ? root.orderTimeStart : "00:00"
            orderTable: root.orderTable
            orderHall: root.orderHall
            comment: root.comment
            isDelivery: root.isDelivery
            waiterName: root._filled(root.personFirstName) && root._filled(root.personLastName)
                        ? String(root.personFirstName) + " " + String(root.personLastName) : ""
        }

        ListView {
            id: _items
            objectName: "orderItems"
            width: _content.width
            height: Math.max(0, Math.min(root.listHeight - _header.height - root._s(76), contentHeight))
            spacing: root._s(8)
            clip: true
            interactive: contentHeight > height
            snapMode: ListView.SnapToItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: 0
            highlightMoveDuration: 150
            model: root.receiptItemModel ? root.receiptItemModel : []

            ScrollIndicator.vertical: ScrollIndicator {
                width: root._s(8)
                active: true
                visible: _items.contentHeight > _items.height + root._s(24)
            }

            delegate: OrderReceiptItemDelegate {
                id: _row

                required property int index
                required property var uuidRole
                required property var quantityRole
                required property var createdAtRole
                required property var menuNameRole
                required property var departmentColorRole
                required property var statusRole
                required property var measurementRole
                required property var commentRole
                required property var recipeChangeModelRole
                required property var isItemDeletedRole

                width: _content.width
                uuid: uuidRole
                receiptItemQuantity: Number(quantityRole) || 0
                receiptItemTime: root._filled(createdAtRole) ? String(createdAtRole) : "00:00"
                receiptItemName: menuNameRole
                receiptItemColor: departmentColorRole
                receiptItemStaus: root.statusesName[statusRole]
                statusColor: root.statusesColor[statusRole] !== undefined ? root.statusesColor[statusRole] : "transparent"
                isCanceled: !!isItemDeletedRole
                measurement: measurementRole
                recipeChanges: recipeChangeModelRole
                comment: root._filled(commentRole) ? String(commentRole) : ""
                isSelected: root.isSelected && _row.index === root.selectedItemIndex

                onClicked: {
                    root.selectedItemIndex = _row.index
                    root.clickedToItem(uuidRole)
                }
            }
        }

        TextButton {
            id: _collectButton
            objectName: "collectButton"
            width: _content.width
            size: "xs"
            type: "primary"
            text: qsTr("Собрать")
            visible: root.isCollectVisible
            enabled: root.isCanFinishOrder
            onClicked: root.enterClicked()
        }

        TextButton {
            id: _giveButton
            objectName: "giveButton"
            width: _content.width
            size: "xs"
            type: "secondary"
            text: qsTr("Выдать")
            visible: root.isGiveVisible
            enabled: root.isCanFinishOrder
            onClicked: root.enterClicked()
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
}
