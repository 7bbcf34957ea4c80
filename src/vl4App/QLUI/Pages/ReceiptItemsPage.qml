import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The cooks' work screen: every item in work that is not ready yet, nine
// cards to a page (three columns of three), numbered like a numeric keypad.
// A digit selects a card, Enter (or the card's button) moves its item to the
// next kitchen status, comma opens its recipe.
//
// The selection belongs to the item, not to the grid position: the list is
// rebuilt on every change, and after a rebuild the selection moves with its
// item, or is dropped when the item left the list or the visible page.
IPage {
    id: root

    // The application core (context property "appCore"); tests hand in a
    // stand-in with the same members.
    property var core: typeof appCore !== "undefined" ? appCore : null
    readonly property var pageObject: core ? core.receiptitemspage : null
    readonly property var itemsModel: pageObject ? pageObject.receiptItemsViewModel : null

    // Uuid of the selected item; "" when nothing is selected.
    property string selectedUuid: ""
    // Keypad digit of each place of the visible page, column by column.
    readonly property var keypadDigits: [7, 4, 1, 8, 5, 2, 9, 6, 3]
    readonly property int pageSize: 9
    readonly property alias grid: _grid
    readonly property alias statusGuard: _statusGuard

    property bool _restoringSelection: false
    signal recipeClicked(var receiptItemData)

    function getNumber(index) {
        const place = index - _grid.currentIndex
        if (place >= 0 && place < keypadDigits.length)
            return keypadDigits[place]
        return index
    }

    function _cardAt(index) {
        return index >= 0 ? _grid.itemAtIndex(index) : null
    }

    // The selected card, only while it still shows the selected item.
    function selectedCard() {
        if (selectedIndex < 0 || selectedUuid === "")
            return null
        const card = _cardAt(selectedIndex)
        return card && card.uuid === selectedUuid ? card : null
    }

    function _select(index, card) {
        selectedItem = card
        selectedIndex = index
        selectedUuid = card ? card.uuid : ""
        if (!card)
            selectedIndex = -1
    }

    function clearSelection() {
        selectedItem = null
        selectedIndex = -1
        selectedUuid = ""
    }

    function _isOnVisiblePage(index) {
        return index >= _grid.currentIndex && index < _grid.currentIndex + pageSize
    }

    // After the list was rebuilt: the selection follows its item.
    function _followSelection() {
        if (selectedUuid === "" || !itemsModel) {
            if (selectedIndex !== -1 || selectedItem !== null)
                clearSelection()
            return
        }
        const index = itemsModel.indexByUuid(selectedUuid)
        if (index < 0 || !_isOnVisiblePage(index)) {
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
        _grid.forceLayout()
        const card = _cardAt(selectedIndex)
        if (card && card.uuid === selectedUuid)
            selectedItem = card
        else
            clearSelection()
    }

    // Moves the item to its next status, unless a change of that item is
    // still running (a second Enter or a bouncing key is ignored).
    function _dispatchStatus(uuid, receiptUuid, menuId, status) {
        if (!core || !_statusGuard.begin(uuid, status))
            return
        core.dispatch("receipt_item_status", {
            "uuid": uuid,
            "receipt_uuid": receiptUuid,
            "menu_id": menuId
        }, function (error) {
            _statusGuard.answered(uuid, !!error)
            if (!error)
                return
            const dialog = Utils.showErrorDialog(root, String(error), "")
            if (dialog)
                dialog.objectName = "statusErrorDialog"
        })
    }

    // The status the list shows now for an item (undefined when it left).
    function _shownStatus(uuid) {
        if (!itemsModel)
            return undefined
        const index = itemsModel.indexByUuid(uuid)
        if (index < 0)
            return undefined
        _grid.forceLayout()
        const cell = _cardAt(index)
        return cell ? cell.card.status : undefined
    }

    function _listReloaded() {
        _followSelection()
        if (_statusGuard.runningCount > 0)
            Qt.callLater(root._checkRunningChanges)
    }

    function _checkRunningChanges() {
        _statusGuard.reloaded(root._shownStatus)
    }

    function _text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function _emitRecipe(uuid, recipeChangeModel, comment, name, image, icon) {
        root.recipeClicked({
            "uuid": _text(uuid),
            "recipeChangeModel": recipeChangeModel ? recipeChangeModel : [],
            "comment": _text(comment),
            "name": _text(name),
            "image": _text(image),
            "icon": _text(icon)
        })
    }

    // A comment cut on its card, in full.
    function showComment(name, comment) {
        const dialog = Utils.showDialog(root, {
            "text": _text(name),
            "body": _text(comment),
            "visibleCancel": false,
            "acceptText": qsTr("Закрыть")
        })
        if (dialog)
            dialog.objectName = "commentDialog"
        return dialog
    }

    // Shows the item in the leftmost column and selects it. The page turner
    // counts from there (Utils.pageNumber), so "-" still reaches the first
    // dishes.
    function moveToSelectedIndex(itemIndex) {
        if (itemIndex < 0)
            return
        _grid.currentIndex = itemIndex
        _grid.forceLayout()
        _select(itemIndex, _cardAt(itemIndex))
    }

    // The selected card while it is attached (the arrows step through its
    // recipe changes then), null otherwise.
    readonly property var _steppedCard: selectedItem && selectedUuid !== "" && selectedItem.uuid === selectedUuid
                                        ? selectedItem.card : null

    allPages: Utils.pageCount(_grid.currentIndex, _grid.count, pageSize)
    currentPage: Utils.pageNumber(_grid.currentIndex, _grid.count, pageSize)
    // An arrow is enabled only where it does something: with a card selected
    // it steps the card's recipe changes, else it pages. (A card without
    // recipe changes leaves both arrows disabled: a sideways flick of the
    // grid, or the card's own digit, gives the whole page back.)
    isCanScrollNext: _steppedCard ? _steppedCard.canStepRecipeChangeNext : currentPage < allPages
    isCanScrollPrev: _steppedCard ? _steppedCard.canStepRecipeChangePrev : _grid.count > 0 && _grid.currentIndex > 0

    onSelectedIndexChanged: {
        // The window clears the selection through selectedIndex (locking).
        if (selectedIndex < 0 && !_restoringSelection)
            selectedUuid = ""
    }

    next: function () {
        const card = root.selectedCard()
        if (card) {
            card.nextItemRecipeChange()
            return
        }
        if (root.isCanScrollNext)
            _grid.currentIndex = Math.min(_grid.currentIndex + root.pageSize, _grid.count - 1)
    }
    prev: function () {
        const card = root.selectedCard()
        if (card) {
            card.prevItemRecipeChange()
            return
        }
        if (root.isCanScrollPrev)
            _grid.currentIndex = Math.max(_grid.currentIndex - root.pageSize, 0)
    }
    keyPlusPressed: function () {
        root.next()
    }
    keyMinusPressed: function () {
        root.prev()
    }
    showToolTips: function () {
        root.isPageToolTipsOpened = true
    }
    hideToolTips: function () {
        root.isPageToolTipsOpened = false
    }
    numpadKeyPressed: function (number) {
        const selected = root.selectedCard()
        if (selected && selected.delegateNumber === number) {
            root.clearSelection()
            return
        }
        for (let i = _grid.currentIndex; i < _grid.currentIndex + root.pageSize && i < _grid.count; ++i) {
            const card = root._cardAt(i)
            if (card && card.delegateNumber === number) {
                root._select(i, card)
                return
            }
        }
        root.clearSelection()
    }
    keyEnterPressed: function () {
        const card = root.selectedCard()
        if (!card)
            return
        root._dispatchStatus(card.uuid, card.receiptUuid, card.menuId, card.card.status)
    }
    keyCommaPressed: function () {
        const card = root.selectedCard()
        if (!card || !card.isHasRecipe)
            return
        root._emitRecipe(card.uuid, card.recipeChange, card.comment, card.receiptItemName, card.menuImage, card.menuIcon)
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

    StatusChangeGuard {
        id: _statusGuard
        model: root.itemsModel
    }

    Connections {
        target: root.itemsModel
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

    GridView {
        id: _grid
        objectName: "receiptItemsGrid"
        x: DpiSettings.scaling(8)
        y: DpiSettings.scaling(88)
        width: root.width
        height: Math.max(0, root.height - DpiSettings.scaling(96))
        clip: true
        flow: GridView.FlowTopToBottom
        cellWidth: width / 3
        cellHeight: height / 3
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalFlick
        flickDeceleration: 2000
        snapMode: GridView.SnapToRow
        highlightRangeMode: GridView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: 0
        highlightMoveDuration: 0
        model: root.itemsModel

        onCurrentIndexChanged: {
            root.clearSelection()
            if (currentIndex < 0 && count > 0)
                currentIndex = 0
            else if (currentIndex > 0 && currentIndex % 3 !== 0)
                currentIndex = currentIndex - currentIndex % 3
        }
        // A list that was empty keeps no current index when its rows arrive;
        // the first place is the current one then.
        onCountChanged: {
            if (count > 0 && currentIndex < 0)
                currentIndex = 0
        }

        delegate: Item {
            id: _cell

            required property int index
            required property var uuidRole
            required property var quantityRole
            required property var measurementRole
            required property var menuNameRole
            required property var orderNumberRole
            required property var tableNameRole
            required property var hallNameRole
            required property var userFirstNameRole
            required property var userLastNameRole
            required property var createdAtRole
            required property var orderCreatedAtRole
            required property var receiptUuidRole
            required property var menuIdRole
            required property var isItemDeletedRole
            required property var statusRole
            required property var commentRole
            required property var menuImageRole
            required property var menuIconRole
            required property var isHasRecipeRole
            required property var recipeChangeModelRole

            readonly property alias uuid: _card.uuid
            readonly property alias delegateNumber: _card.delegateNumber
            readonly property alias receiptUuid: _card.receiptUuid
            readonly property alias menuId: _card.menuId
            readonly property alias isHasRecipe: _card.isHasRecipe
            readonly property alias recipeChange: _card.recipeChange
            readonly property alias comment: _card.comment
            readonly property alias receiptItemName: _card.receiptItemName
            readonly property alias menuImage: _card.menuImage
            readonly property alias menuIcon: _card.menuIcon
            readonly property alias card: _card

            function nextItemRecipeChange() {
                _card.nextItemRecipeChange()
            }

            function prevItemRecipeChange() {
                _card.prevItemRecipeChange()
            }

            width: _grid.cellWidth
            height: _grid.cellHeight

            ReceiptItemDelegate {
                id: _card
                width: _grid.cellWidth - DpiSettings.scaling(16)
                height: _grid.cellHeight - DpiSettings.scaling(16)
                uuid: _cell.uuidRole === undefined || _cell.uuidRole === null ? "" : String(_cell.uuidRole)
                delegateNumber: root.getNumber(_cell.index)
                receiptItemCount: Number(_cell.quantityRole) || 0
                measurement: _cell.measurementRole
                receiptItemName: _cell.menuNameRole
                receiptItemNumber: _cell.orderNumberRole
                receiptItemTable: _cell.tableNameRole
                receiptItemHall: _cell.hallNameRole
                personFirstName: _cell.userFirstNameRole
                personLastName: _cell.userLastNameRole
                inWorkTime: _cell.createdAtRole
                receiptItemTimeStart: _cell.orderCreatedAtRole
                receiptUuid: _cell.receiptUuidRole
                menuId: _cell.menuIdRole
                isCanceled: !!_cell.isItemDeletedRole
                status: _cell.statusRole === undefined || _cell.statusRole === null ? "" : String(_cell.statusRole)
                comment: _cell.commentRole
                menuImage: _cell.menuImageRole
                menuIcon: _cell.menuIconRole
                isHasRecipe: !!_cell.isHasRecipeRole
                recipeChange: _cell.recipeChangeModelRole ? _cell.recipeChangeModelRole : []
                isToolTipsOpened: root.isPageToolTipsOpened
                isVisible: _cell.index >= _grid.currentIndex && _cell.index <= _grid.currentIndex + 8
                isSelected: root.selectedIndex === _cell.index

                onDelegateClicked: root._select(_cell.index, _cell)
                onRecipeClicked: {
                    if (_cell.isHasRecipeRole)
                        root._emitRecipe(_cell.uuidRole, _cell.recipeChangeModelRole, _cell.commentRole,
                                         _cell.menuNameRole, _cell.menuImageRole, _cell.menuIconRole)
                }
                onEnterClicked: {
                    root._dispatchStatus(_card.uuid, _cell.receiptUuidRole, _cell.menuIdRole, _card.status)
                }
                onCommentClicked: root.showComment(_card.receiptItemName, _card.commentText)
            }
        }
    }

    // No dish in work: the page says so (a spinner while the first load runs).
    EmptyPageNote {
        objectName: "emptyPageNote"
        y: DpiSettings.scaling(88)
        width: root.width
        height: Math.max(0, root.height - DpiSettings.scaling(88))
        model: root.itemsModel
        count: _grid.count
        active: root.isGeneralShiftOpened
        text: qsTr("Нет блюд в работе")
    }
}
