import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The open orders of the general shift as a row of cards, paged sideways. A
// digit selects a card by its number on screen, plus and minus walk through
// its items, comma opens the receipt-items screen on the chosen item, Enter
// collects or hands out the order.
//
// The selection belongs to the order, not to the list position: the list is
// rebuilt on every change, and after a rebuild the selection moves with its
// order, or is dropped when the order left the list or the screen.
IPage {
    id: root

    // The application core (context property "appCore"); tests hand in a
    // stand-in with the same members.
    property var core: typeof appCore !== "undefined" ? appCore : null
    readonly property var pageObject: core ? core.orderspage : null
    readonly property var ordersModel: pageObject ? pageObject.ordersViewModel : null
    readonly property bool isEnabledPackaged: pageObject ? !!pageObject.isEnabledPackaged : false
    readonly property bool isEnabledGiven: pageObject ? !!pageObject.isEnabledGiven : false

    // Uuid of the selected order; "" when nothing is selected.
    property string selectedUuid: ""
    readonly property alias list: _list
    readonly property alias statusGuard: _statusGuard

    property bool _restoringSelection: false
    signal changeToReceiptItemsPage(var selectedItemUuid)

    function _cardAt(index) {
        return index >= 0 ? _list.itemAtIndex(index) : null
    }

    // The selected card, only while it still shows the selected order.
    function selectedCard() {
        if (selectedIndex < 0 || selectedUuid === "")
            return null
        const card = _cardAt(selectedIndex)
        return card && String(card.uuid) === selectedUuid ? card : null
    }

    function _select(index, card) {
        selectedItem = card
        selectedIndex = card ? index : -1
        selectedUuid = card ? String(card.uuid) : ""
    }

    function clearSelection() {
        selectedItem = null
        selectedIndex = -1
        selectedUuid = ""
    }

    function _isOnScreen(index) {
        const count = Math.max(viewMaxVisibleCount, 1)
        return index >= _list.currentIndex && index < _list.currentIndex + count
    }

    // After the list was rebuilt: the selection follows its order.
    function _followSelection() {
        if (selectedUuid === "" || !ordersModel) {
            if (selectedIndex !== -1 || selectedItem !== null)
                clearSelection()
            return
        }
        const index = ordersModel.indexByUuid(selectedUuid)
        if (index < 0 || !_isOnScreen(index)) {
            clearSelection()
            return
        }
        _restoringSelection = true
        selectedIndex = index
        selectedItem = null
        _restoringSelection = false
        Qt.callLater(root._attachSelectedCard)
    }

    function _attachSelectedCard() {
        if (selectedUuid === "" || selectedIndex < 0)
            return
        _list.forceLayout()
        const card = _cardAt(selectedIndex)
        if (card && String(card.uuid) === selectedUuid)
            selectedItem = card
        else
            clearSelection()
    }

    // The status the order moves to, or "" when it cannot move: collecting
    // is off, some item is not ready yet, or the order is collected already
    // and handing out is off.
    function nextOrderStatus(card) {
        if (!card || !isEnabledPackaged || !card.isCanFinishOrder)
            return ""
        if (card.statusName === "packaged")
            return isEnabledGiven ? "given" : ""
        return "packaged"
    }

    // A second Enter (or tap) while the order's change runs is ignored.
    function finishOrder(card) {
        const status = nextOrderStatus(card)
        if (status === "" || !core)
            return
        const uuid = String(card.uuid)
        if (!_statusGuard.begin(uuid, card.statusName))
            return
        core.dispatch("order_status", { "uuid": card.uuid, "statusName": status }, function (error) {
            _statusGuard.answered(uuid, !!error)
            if (!error)
                return
            const dialog = Utils.showErrorDialog(root, String(error), "")
            if (dialog)
                dialog.objectName = "statusErrorDialog"
        })
    }

    // The cards share the page's width (at least 412 wide each).
    viewMaxVisibleCount: Utils.cardsAcross(_list.width, _list.spacing, DpiSettings.scaling(412), _list.count)
    delegateWidth: Utils.cardWidth(_list.width, _list.spacing, viewMaxVisibleCount)
    currentPage: Utils.pageNumber(_list.currentIndex, _list.count, viewMaxVisibleCount)
    allPages: Utils.pageCount(_list.currentIndex, _list.count, viewMaxVisibleCount)
    isCanScrollNext: currentPage < allPages
    isCanScrollPrev: _list.count > 0 && _list.currentIndex > 0

    onSelectedIndexChanged: {
        // The window clears the selection through selectedIndex (locking).
        if (selectedIndex < 0 && !_restoringSelection)
            selectedUuid = ""
    }

    keyPlusPressed: function () {
        if (root.selectedCard())
            root.scrollUp()
        else
            root.next()
    }
    keyMinusPressed: function () {
        if (root.selectedCard())
            root.scrollDown()
        else
            root.prev()
    }
    next: function () {
        if (!root.isCanScrollNext)
            return
        _list.currentIndex = Math.min(_list.currentIndex + root.viewMaxVisibleCount, _list.count - 1)
    }
    prev: function () {
        if (!root.isCanScrollPrev)
            return
        _list.currentIndex = Math.max(_list.currentIndex - root.viewMaxVisibleCount, 0)
    }
    scrollUp: function () {
        const card = root.selectedCard()
        if (card)
            card.scrollUp()
    }
    scrollDown: function () {
        const card = root.selectedCard()
        if (card)
            card.scrollDown()
    }
    numpadKeyPressed: function (number) {
        const selected = root.selectedCard()
        if (selected && selected.delegateNumber === number) {
            root.clearSelection()
            return
        }
        const cards = []
        for (let i = _list.currentIndex; i >= 0 && i < _list.count && cards.length < root.viewMaxVisibleCount; ++i) {
            const card = root._cardAt(i)
            if (card && card.isVisible)
                cards.push({ "card": card, "index": i })
        }
        const found = cards[number - 1]
        if (found)
            root._select(found.index, found.card)
        else
            root.clearSelection()
    }
    keyEnterPressed: function () {
        root.finishOrder(root.selectedCard())
    }
    keyCommaPressed: function () {
        const card = root.selectedCard()
        if (!card)
            return
        const uuid = card.getSelectedItemUuid()
        if (uuid !== "")
            root.changeToReceiptItemsPage(uuid)
    }
    showToolTips: function () {
        root.isPageToolTipsOpened = true
    }
    hideToolTips: function () {
        root.isPageToolTipsOpened = false
    }

    StackView.onActivating: {
        if (root.pageObject)
            root.pageObject.enabled()
    }
    StackView.onActivated: {
        if (root.isAppToolTipsOpened)
            root.showToolTips()
    }
    StackView.onDeactivating: {
        root.hideToolTips()
        if (root.pageObject)
            root.pageObject.disabled()
    }

    // The status an order shows now (undefined when it left the list).
    function _shownStatus(uuid) {
        if (!ordersModel)
            return undefined
        const index = ordersModel.indexByUuid(uuid)
        if (index < 0)
            return undefined
        _list.forceLayout()
        const card = _cardAt(index)
        return card ? card.statusName : undefined
    }

    function _listReloaded() {
        _followSelection()
        if (_statusGuard.runningCount > 0)
            Qt.callLater(function () { _statusGuard.reloaded(root._shownStatus) })
    }

    StatusChangeGuard {
        id: _statusGuard
        model: root.ordersModel
    }

    Connections {
        target: root.ordersModel
        ignoreUnknownSignals: true
        function onModelReset() {
            root._listReloaded()
        }
        function onRowsInserted() {
            root._listReloaded()
        }
        function onRowsRemoved() {
            root._listReloaded()
        }
        function onRowsMoved() {
            root._listReloaded()
        }
        function onLayoutChanged() {
            root._listReloaded()
        }
        function onDataChanged() {
            root._listReloaded()
        }
    }

    ListView {
        id: _list
        objectName: "ordersList"
        x: DpiSettings.scaling(8)
        y: DpiSettings.scaling(88)
        width: root.width - DpiSettings.scaling(16)
        height: Math.max(0, root.height - DpiSettings.scaling(88))
        orientation: ListView.Horizontal
        spacing: DpiSettings.scaling(14)
        clip: false
        visible: root.isGeneralShiftOpened
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: 0
        highlightMoveDuration: 0
        snapMode: ListView.SnapToItem
        // A list that was empty keeps no current index when its rows arrive;
        // the first card is the current one then.
        onCountChanged: {
            if (count > 0 && currentIndex < 0)
                currentIndex = 0
        }
        model: root.ordersModel

        delegate: OrderDelegate {
            id: _card

            required property int index
            required property var uuidRole
            required property var numberRole
            required property var openDateRole
            required property var tableNameRole
            required property var hallNameRole
            required property var userFirstNameRole
            required property var userLastNameRole
            required property var statusNameRole
            required property var canFinishRole
            required property var commentRole
            required property var itemModelRole

            function _text(value) {
                return value === undefined || value === null ? "" : String(value)
            }

            width: root.delegateWidth
            uuid: uuidRole
            isToolTipsIsOpened: root.isPageToolTipsOpened
            isVisible: (x + width) >= _list.contentX && x < _list.contentX + _list.width
            delegateNumber: Math.round((x - _list.contentX) / width) + 1
            orderNumber: _text(numberRole)
            orderHall: _text(hallNameRole)
            orderTable: _text(tableNameRole)
            personFirstName: userFirstNameRole
            personLastName: userLastNameRole
            orderTimeStart: openDateRole
            listHeight: _list.height
            isSelected: index === root.selectedIndex
            isCanFinishOrder: !!canFinishRole
            statusName: _text(statusNameRole)
            comment: _text(commentRole)
            receiptItemModel: itemModelRole
            isEnabledPackaged: root.isEnabledPackaged
            isEnabledGiven: root.isEnabledGiven

            onDelegateClicked: root._select(_card.index, _card)
            onEnterClicked: {
                root.finishOrder(_card)
            }
            onClickedToItem: function (uuid) {
                if (uuid !== undefined && uuid !== null && String(uuid) !== "")
                    root.changeToReceiptItemsPage(uuid)
            }
        }
    }

    // No open order: the page says so (a spinner while the first load runs).
    EmptyPageNote {
        objectName: "emptyPageNote"
        y: DpiSettings.scaling(88)
        width: root.width
        height: Math.max(0, root.height - DpiSettings.scaling(88))
        model: root.ordersModel
        count: _list.count
        active: root.isGeneralShiftOpened
        text: qsTr("Нет заказов")
    }
}
