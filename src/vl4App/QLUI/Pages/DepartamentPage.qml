import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The cook's main screen: the production departments side by side as
// columns, each listing its items of the chosen status, paged by as many
// columns as fit. A digit selects a column; plus and minus then scroll its
// list and comma cycles its status tab.
//
// The departments list is rebuilt as a whole on every reload; the selection
// belongs to the department and is found again after a rebuild (or dropped
// when the department is gone or off the screen).
IPage {
    id: root

    // The application core (context property "appCore"); tests hand in a
    // stand-in with the same members.
    property var core: typeof appCore !== "undefined" ? appCore : null
    readonly property var pageObject: core ? core.departamentpage : null
    readonly property var departmentsModel: pageObject ? pageObject.departmentsViewModel : null

    // Id of the selected department; -1 when nothing is selected.
    property int selectedDepartmentId: -1
    readonly property alias list: _list

    function _columnAt(index) {
        return index >= 0 ? _list.itemAtIndex(index) : null
    }

    // The selected column, only while it still shows the selected department.
    function selectedColumn() {
        if (selectedIndex < 0 || selectedDepartmentId < 0)
            return null
        const column = _columnAt(selectedIndex)
        return column && column.departamentId === selectedDepartmentId ? column : null
    }

    function _select(index, column) {
        selectedItem = column
        selectedIndex = column ? index : -1
        selectedDepartmentId = column ? column.departamentId : -1
    }

    function clearSelection() {
        selectedItem = null
        selectedIndex = -1
        selectedDepartmentId = -1
    }

    // After the list was rebuilt: the selection follows its department.
    function _followSelection() {
        if (selectedDepartmentId < 0) {
            if (selectedIndex !== -1 || selectedItem !== null)
                clearSelection()
            return
        }
        _list.forceLayout()
        for (let i = 0; i < _list.count; ++i) {
            const column = _columnAt(i)
            if (column && column.departamentId === selectedDepartmentId) {
                if (column.isVisible)
                    _select(i, column)
                else
                    clearSelection()
                return
            }
        }
        clearSelection()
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
        if (selectedIndex < 0)
            selectedDepartmentId = -1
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
    keyPlusPressed: function () {
        if (root.selectedColumn())
            root.scrollUp()
        else
            root.next()
    }
    keyMinusPressed: function () {
        if (root.selectedColumn())
            root.scrollDown()
        else
            root.prev()
    }
    scrollUp: function () {
        const column = root.selectedColumn()
        if (column)
            column.scrollUp()
    }
    scrollDown: function () {
        const column = root.selectedColumn()
        if (column)
            column.scrollDown()
    }
    keyCommaPressed: function () {
        const column = root.selectedColumn()
        if (column)
            column.nextItemStatus()
    }
    numpadKeyPressed: function (number) {
        const selected = root.selectedColumn()
        if (selected && selected.number === number) {
            root.clearSelection()
            return
        }
        const columns = []
        for (let i = _list.currentIndex; i >= 0 && i < _list.count && columns.length < root.viewMaxVisibleCount; ++i) {
            const column = root._columnAt(i)
            if (column && column.isVisible)
                columns.push({ "column": column, "index": i })
        }
        const found = columns[number - 1]
        if (found)
            root._select(found.index, found.column)
        else
            root.clearSelection()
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
        if (root.pageObject)
            root.pageObject.disabled()
        root.hideToolTips()
    }

    Connections {
        target: root.departmentsModel
        ignoreUnknownSignals: true
        function onModelReset() {
            Qt.callLater(root._followSelection)
        }
        function onRowsInserted() {
            Qt.callLater(root._followSelection)
        }
        function onRowsRemoved() {
            Qt.callLater(root._followSelection)
        }
    }

    ListView {
        id: _list
        objectName: "departmentsList"
        x: DpiSettings.scaling(8)
        y: DpiSettings.scaling(88)
        width: root.width - DpiSettings.scaling(16)
        height: Math.max(0, root.height - DpiSettings.scaling(88))
        orientation: ListView.Horizontal
        spacing: DpiSettings.scaling(14)
        clip: true
        interactive: contentWidth > width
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
        model: root.departmentsModel

        delegate: DepartamentDelegate {
            id: _column

            required property int index
            required property var idRole
            required property var nameRole
            required property var colorRole
            required property var itemModelRole
            required property var itemPendingCountRole
            required property var itemPrepareCountRole
            required property var itemReadyCountRole

            width: root.delegateWidth
            maxHeight: _list.height
            isVisible: (x + width) >= _list.contentX && x < _list.contentX + _list.width
            isToolTipsOpened: root.isPageToolTipsOpened
            number: Math.round((x - _list.contentX) / width) + 1
            isSelected: index === root.selectedIndex
            departmentColorText: colorRole === undefined || colorRole === null ? "" : String(colorRole)
            headerColor: departmentColorText !== "" ? departmentColorText : "transparent"
            itemPendingCount: Number(itemPendingCountRole) || 0
            itemPrepareCount: Number(itemPrepareCountRole) || 0
            itemReadyCount: Number(itemReadyCountRole) || 0
            departamentId: Number(idRole) || 0
            name: nameRole === undefined || nameRole === null ? "" : String(nameRole)
            itemModel: itemModelRole ? itemModelRole : []

            onDelegateClicked: root._select(_column.index, _column)
        }
    }

    // No department for this terminal: the page says so.
    EmptyPageNote {
        objectName: "emptyPageNote"
        y: DpiSettings.scaling(88)
        width: root.width
        height: Math.max(0, root.height - DpiSettings.scaling(88))
        model: root.departmentsModel
        count: _list.count
        active: root.isGeneralShiftOpened
        text: qsTr("Нет цехов для этого терминала")
    }
}
