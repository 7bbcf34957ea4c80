import QtQuick
import QtTest
import VlTest
import vl4App

// The departments, recipe and settings screens and their delegates over a
// stand-in core.
TestCase {
    id: testCase
    name: "KitchenScreens"
    width: 1280
    height: 776
    visible: true
    when: windowShown

    readonly property var itemRoles: ["uuidRole", "menuNameRole", "statusRole", "departmentIdRole", "isPaidRole",
                                      "departmentColorRole", "quantityRole", "createdAtRole", "measurementRole",
                                      "isItemDeletedRole", "commentRole"]

    TestListModel {
        id: departmentsModel
        roles: ["idRole", "nameRole", "colorRole", "itemModelRole", "itemPrepareCountRole",
                "itemPendingCountRole", "itemReadyCountRole"]
    }

    TestListModel {
        id: recipesModel
        roles: ["nomenclatureNameRole", "nomenclatureIdRole", "recipeNameRole", "recipeIdRole",
                "processDescriptionRole", "quantityRole", "recipeItemModelRole"]
    }

    Component {
        id: listModelComponent
        TestListModel {}
    }

    QtObject {
        id: fakeCore

        property QtObject departamentpage: QtObject {
            property var departmentsViewModel: departmentsModel
            property int enabledCount: 0
            function enabled() { enabledCount += 1 }
            function disabled() {}
        }
        property QtObject recipepage: QtObject {
            property var recipeWithRecipeChangeModel: recipesModel
        }
        property QtObject settingspage: QtObject {
            property var themeModel: [{ "name": "Светлая", "action": "light" }, { "name": "Темная", "action": "dark" }]
            property var langModel: [{ "name": "Русский", "action": "ru_RU" }, { "name": "English", "action": "en_US" }]
            property var currentLang: ({ "name": "Русский", "action": "ru_RU" })
            property string lastTheme: ""
            function setTheme(theme) { lastTheme = theme; Theme.theme = theme }
            function setLang(lang) { currentLang = langModel.filter(l => l.action === lang)[0] }
        }
    }

    Component {
        id: departmentsPageComponent
        DepartamentPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
            isGeneralShiftOpened: true
        }
    }

    Component {
        id: recipePageComponent
        RecipePage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
        }
    }

    Component {
        id: settingsPageComponent
        SettingsPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function cleanup() {
        Theme.theme = "dark"
        departmentsModel.reset([])
        recipesModel.reset([])
    }

    function itemsModel(statuses, comments) {
        const model = createTemporaryObject(listModelComponent, testCase, { roles: itemRoles })
        model.reset(statuses.map((status, i) => ({
            "uuidRole": "i" + i, "menuNameRole": "Dish " + i, "statusRole": status, "departmentIdRole": 1,
            "isPaidRole": true, "departmentColorRole": "", "quantityRole": 1, "createdAtRole": 0,
            "measurementRole": "pc", "isItemDeletedRole": false,
            "commentRole": comments && comments[i] !== undefined ? comments[i] : ""
        })))
        model.filterByItemStatus("pending")
        return model
    }

    function department(id, statuses, color) {
        const count = s => statuses.filter(x => x === s).length
        return {
            "idRole": id, "nameRole": "Dept " + id, "colorRole": color === undefined ? "" : color,
            "itemModelRole": itemsModel(statuses),
            "itemPendingCountRole": count("pending"), "itemPrepareCountRole": count("preparing"),
            "itemReadyCountRole": count("ready")
        }
    }

    function makeDepartments(rows) {
        departmentsModel.reset(rows)
        const page = createTemporaryObject(departmentsPageComponent, testCase)
        page.list.forceLayout()
        waitForRendering(page)
        return page
    }

    // ---- departments -----------------------------------------------------------

    function test_departmentsPaging() {
        const rows = []
        for (let i = 1; i <= 7; ++i)
            rows.push(department(i, ["pending"]))
        const page = makeDepartments(rows)
        const perPage = page.viewMaxVisibleCount
        verify(perPage >= 2)
        compare(page.allPages, Math.ceil(7 / perPage))
        compare(page.currentPage, 1)
        page.keyPlusPressed()
        compare(page.list.currentIndex, perPage)
        compare(page.currentPage, 2)
        page.keyMinusPressed()
        compare(page.list.currentIndex, 0)
    }

    function test_departmentsEmptyOrNarrow() {
        const page = makeDepartments([])
        compare(page.currentPage, 0)
        compare(page.allPages, 0)
        page.numpadKeyPressed(1)
        compare(page.selectedIndex, -1)
        departmentsModel.reset([department(1, [])])
        page.width = 200 // narrower than one column at its least width
        // The one column narrows to the page rather than vanish.
        compare(page.viewMaxVisibleCount, 1)
        verify(page.delegateWidth > 0 && page.delegateWidth <= page.width, "column width " + page.delegateWidth)
        compare(page.allPages, 1)
        verify(!page.isCanScrollNext)
    }

    function test_departmentSelectionAndStatusCycle_data() {
        return [
            { tag: "pending to preparing", items: ["pending", "preparing", "ready"], presses: 1, expected: "preparing" },
            { tag: "pending skips empty preparing", items: ["pending", "ready"], presses: 1, expected: "ready" },
            { tag: "nothing else stays", items: ["pending"], presses: 1, expected: "pending" },
            { tag: "ready back to pending", items: ["pending", "ready"], presses: 2, expected: "pending" }
        ]
    }

    function test_departmentSelectionAndStatusCycle(data) {
        const page = makeDepartments([department(1, data.items), department(2, ["pending"])])
        page.keyCommaPressed() // nothing selected: nothing happens
        const column = page.list.itemAtIndex(0)
        compare(column.selectedStatus, "pending")

        page.numpadKeyPressed(1)
        compare(page.selectedIndex, 0)
        verify(column.isSelected)
        for (let i = 0; i < data.presses; ++i)
            page.keyCommaPressed()
        compare(column.selectedStatus, data.expected)
        compare(column.itemModel.itemStatus, data.expected)

        page.numpadKeyPressed(1) // its own number clears the selection
        compare(page.selectedIndex, -1)
    }

    function test_departmentSelectionFollowsDepartment() {
        const page = makeDepartments([department(1, ["pending"]), department(2, ["pending"]), department(3, ["pending"])])
        page.numpadKeyPressed(2)
        compare(page.selectedDepartmentId, 2)
        departmentsModel.reset([department(2, ["pending"]), department(3, ["pending"])])
        tryCompare(page, "selectedIndex", 0)
        compare(page.selectedItem.departamentId, 2)
        departmentsModel.reset([department(3, ["pending"])])
        tryCompare(page, "selectedIndex", -1)
        compare(page.selectedItem, null)
    }

    function test_departmentColumnRestoresKeptTab() {
        // The department lists outlive the columns: a column made anew shows
        // the tab of the filter its list keeps.
        const row = department(1, ["pending", "ready"])
        row.itemModelRole.filterByItemStatus("ready")
        const page = makeDepartments([row])
        compare(page.list.itemAtIndex(0).selectedStatus, "ready")
    }

    function test_departmentCardShowsTheNote() {
        // A note to the cook (an allergy) is read on the card itself; a card
        // without one shows no note box.
        const row = department(1, ["pending", "pending"])
        row.itemModelRole = itemsModel(["pending", "pending"], ["", "Аллергия на арахис"])
        const page = makeDepartments([row])
        const list = page.list.itemAtIndex(0).itemList
        list.forceLayout()
        const plain = findChild(list.itemAtIndex(0), "commentBox")
        const noted = findChild(list.itemAtIndex(1), "commentBox")
        verify(!plain.visible)
        verify(noted.visible)
        compare(findChild(list.itemAtIndex(1), "commentText").text, "Аллергия на арахис")
        verify(noted.width > 0 && noted.height > 0)
        // The note sits inside its card.
        const card = list.itemAtIndex(1)
        const box = noted.mapToItem(card, 0, 0)
        verify(box.x + noted.width <= card.width)
        verify(box.y + noted.height <= card.height)
    }

    function test_departmentHeaderColour() {
        const page = makeDepartments([department(1, [], "#112233"), department(2, [])])
        const named = findChild(page.list.itemAtIndex(0), "departmentHeader")
        compare(String(named.color), "#112233")
        const derived = findChild(page.list.itemAtIndex(1), "departmentHeader")
        compare(String(derived.color), String(Utils.colorByUsername("Dept 2")).toLowerCase())
    }

    function test_departmentScrollSteps() {
        const statuses = []
        for (let i = 0; i < 20; ++i)
            statuses.push("pending")
        const page = makeDepartments([department(1, statuses)])
        const column = page.list.itemAtIndex(0)
        const list = column.itemList
        verify(list.contentHeight > list.height)
        page.numpadKeyPressed(1)
        page.keyPlusPressed()
        tryCompare(list, "contentY", 60)
        compare(page.list.currentIndex, 0)
        page.keyMinusPressed()
        tryCompare(list, "contentY", 0)
        page.keyMinusPressed()
        compare(list.contentY, 0)
    }

    // ---- recipe ------------------------------------------------------------------

    function test_recipeBlocks() {
        const items = createTemporaryObject(listModelComponent, testCase, {
            roles: ["nomenclatureNameRole", "prepareDescriptionRole", "quantityWriteoffRole", "quantityGrossRole",
                    "quantityNetRole", "coldPercentRole", "hotPercentRole", "quantityRole", "minQuantityInRole",
                    "stepQuantityInRole"]
        })
        items.reset([
            { "nomenclatureNameRole": "Flour", "prepareDescriptionRole": "", "quantityWriteoffRole": 0.25,
              "quantityGrossRole": 0.3, "quantityNetRole": 0.25, "coldPercentRole": 0, "hotPercentRole": 12.5,
              "quantityRole": 0.3, "minQuantityInRole": 1, "stepQuantityInRole": 0.5 },
            { "nomenclatureNameRole": "<b>Egg</b>", "prepareDescriptionRole": "beat well", "quantityWriteoffRole": 1,
              "quantityGrossRole": 1, "quantityNetRole": 1, "coldPercentRole": 0, "hotPercentRole": 0,
              "quantityRole": 1, "minQuantityInRole": 1, "stepQuantityInRole": 1 }
        ])
        recipesModel.reset([
            { "nomenclatureNameRole": "Dough", "nomenclatureIdRole": 1, "recipeNameRole": "Basic", "recipeIdRole": 2,
              "processDescriptionRole": "Knead", "quantityRole": 1.5, "recipeItemModelRole": items },
            { "nomenclatureNameRole": "Salt", "nomenclatureIdRole": 3, "recipeNameRole": "", "recipeIdRole": 0,
              "processDescriptionRole": "", "quantityRole": 0.01, "recipeItemModelRole": null }
        ])
        const page = createTemporaryObject(recipePageComponent, testCase, { receiptItemName: "Пирог с яблоками" })
        waitForRendering(page)
        compare(page.headerTitle, "Технологическая карта")
        verify(!page.isScrollPageVisible)
        const initials = findChild(page, "itemInitials")
        verify(initials.visible)
        compare(initials.text, "ПЯ")
        verify(!findChild(page, "commentRow").visible)
        verify(!findChild(page, "modifiersRow").visible)

        const titles = []
        const blocks = []
        const collect = function (item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.recipename !== undefined && child.nomenclature !== undefined)
                    blocks.push(child)
                collect(child)
            }
        }
        collect(page)
        compare(blocks.length, 2)
        compare(findChild(blocks[0], "recipeTitle").text, "Dough (Basic)")
        compare(findChild(blocks[1], "recipeTitle").text, "Salt")
        verify(findChild(blocks[0], "tableHeader").visible)
        verify(!findChild(blocks[1], "tableHeader").visible)
        verify(!findChild(blocks[1], "outputRow").visible)
        verify(!findChild(blocks[1], "productionPart").visible)
        compare(findChild(blocks[0], "outputCell4").text, "1.5")
        compare(findChild(blocks[0], "outputCell0").text, "Выход")
    }

    function test_recipeRowCells() {
        const row = createTemporaryQmlObject("import vl4App\nRecipeItemDelegate { width: 900; name: 'Flour'; quantity: 0.30;"
                                             + " defaultColdPercent: 0; defaultHotPercent: 12.5 }", testCase)
        compare(row.model[1].text, "0.3")
        compare(row.model[5].text, "0%")
        compare(row.model[6].text, "12.5%")
        compare(String(row.model[5].color), String(Theme.colorRed))
        verify(findChild(row, "rowDivider").visible)
        verify(!findChild(row, "preparingNote").visible)
        row.preparingDescription = "beat"
        verify(!findChild(row, "rowDivider").visible)
        verify(findChild(row, "preparingNote").visible)
    }

    function test_recipeKeysAndBack() {
        recipesModel.reset([])
        const page = createTemporaryObject(recipePageComponent, testCase, { receiptItemComment: "no salt" })
        verify(findChild(page, "commentRow").visible)
        const spy = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "backClicked" })
        page.backSpaceToClosePressed()
        compare(spy.count, 1)
        page.numpadKeyPressed(1)
        page.keyEnterPressed()
        compare(page.flickable.contentY, 0)
    }

    // ---- settings ----------------------------------------------------------------

    // Each equipment entry opens its own section.
    function test_settingsEntriesOpenTheirPanels() {
        const page = createTemporaryObject(settingsPageComponent, testCase)
        const panels = [
            { action: "open_terminal", panel: "settingspage.kktwidget" },
            { action: "open_printer", panel: "settingspage.printerwidget" },
            { action: "open_search", panel: "settingspage.searchview" },
            { action: "open_mqtt", panel: "devicesPanel" }
        ]
        for (const entry of panels) {
            mouseClick(findChild(page.settingsList, "setting_" + entry.action))
            const panel = page.panel.item
            verify(panel !== null, entry.action)
            compare(panel.objectName, entry.panel)
        }
    }

    function test_settingsThemePanel() {
        const page = createTemporaryObject(settingsPageComponent, testCase)
        compare(page.headerTitle, "Настройки")
        verify(!page.isScrollPageVisible)
        compare(page.modelPopup.length, 2)
        compare(page.modelPopup[0].type, "kitchen")
        compare(page.modelPopup[0].icon, "qrc:/icons/chef-white.svg")
        compare(page.panel.item, null)

        mouseClick(findChild(page.settingsList, "setting_open_theme"))
        verify(findChild(page.settingsList, "setting_open_theme").isSelected)
        const panel = page.panel.item
        compare(panel.objectName, "themePanel")
        const darkRow = findChild(panel, "selectRow_dark")
        verify(findChild(darkRow, "selectRadio").checked)
        mouseClick(findChild(findChild(panel, "selectRow_light"), "selectRadio"))
        compare(fakeCore.settingspage.lastTheme, "light")
        verify(findChild(findChild(panel, "selectRow_light"), "selectRadio").checked)
        verify(!findChild(darkRow, "selectRadio").checked)
        compare(page.modelPopup[0].icon, "qrc:/icons/chef-gray.svg")

        // The same entry again keeps the panel.
        mouseClick(findChild(page.settingsList, "setting_open_theme"))
        compare(page.panel.item, panel)

        mouseClick(findChild(page.settingsList, "setting_open_language"))
        compare(page.panel.item.objectName, "languagePanel")
        compare(page.previousAction, "open_theme")
        verify(!findChild(page.settingsList, "setting_open_theme").isSelected)
        mouseClick(findChild(findChild(page.panel.item, "selectRow_en_US"), "selectRadio"))
        compare(fakeCore.settingspage.currentLang.action, "en_US")
        verify(findChild(findChild(page.panel.item, "selectRow_en_US"), "selectRadio").checked)
    }

    function test_settingsBack() {
        const page = createTemporaryObject(settingsPageComponent, testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "backClicked" })
        page.backSpaceToClosePressed()
        compare(spy.count, 1)
    }

    function test_settingDelegatePressOutside() {
        const entry = createTemporaryQmlObject("import vl4App\nSettingDelegate { width: 300; text: 'Тема'; action: 'open_theme' }", testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: entry, signalName: "clicked" })
        compare(String(entry.color), "#00000000")
        mousePress(entry, 10, 10)
        compare(String(entry.color), String(Theme.colorSelected))
        mouseMove(entry, 10, 200)
        mouseRelease(entry, 10, 200)
        compare(spy.count, 0)
        compare(String(entry.color), "#00000000")
        mouseClick(entry)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "open_theme")
    }

    // ---- order header ------------------------------------------------------------

    function test_orderHeaderPlaceLabels_data() {
        return [
            { tag: "table and hall", table: "5", hall: "Main", tableVisible: true, hallVisible: true, tableWidth: 50 },
            { tag: "table only", table: "5", hall: "", tableVisible: true, hallVisible: false, tableWidth: 141 },
            { tag: "hall only", table: "", hall: "Main", tableVisible: false, hallVisible: true, hallWidth: 141 },
            { tag: "neither", table: "", hall: "", tableVisible: false, hallVisible: false }
        ]
    }

    function test_orderHeaderPlaceLabels(data) {
        const header = createTemporaryQmlObject("import vl4App\nOrderDelegateHeader { width: 388 }", testCase)
        header.orderTable = data.table
        header.orderHall = data.hall
        const table = findChild(header, "headerTable")
        const hall = findChild(header, "headerHall")
        compare(table.visible, data.tableVisible)
        compare(hall.visible, data.hallVisible)
        // The table label is scaled 50 wide, or as wide as its text when that
        // is longer; a short hall name next to it is shown whole.
        if (data.tableWidth)
            fuzzyCompare(table.width, Math.max(DpiSettings.scaling(data.tableWidth), table.implicitWidth), 0.01)
        if (data.hallWidth)
            fuzzyCompare(hall.width, DpiSettings.scaling(data.hallWidth), 0.01)
        verify(!table.truncated)
        verify(!hall.truncated)
        compare(findChild(header, "headerNumber").text, "0")
        compare(findChild(header, "headerOrderNumber").text, "#")
    }

    // Position of an item in the header's own coordinates.
    function leftIn(header, item) {
        return item.mapToItem(header, 0, 0).x
    }

    function test_orderHeaderTextsDoNotCollide_data() {
        return [
            { tag: "card width", number: 17, table: "1", hall: "Main hall", work: "25:04", tableWhole: true, hallWhole: true },
            { tag: "long order number", number: 1234, table: "1", hall: "Main hall", work: "25:04", tableWhole: true, hallWhole: true },
            { tag: "long table name", number: 17, table: "B7", hall: "Summer terrace", work: "25:04", tableWhole: true, hallWhole: false },
            { tag: "long hall name", number: 17, table: "1", hall: "Banquet hall on the second floor", work: "25:04", tableWhole: true, hallWhole: false },
            // The table keeps its whole name before the hall gets any room.
            { tag: "both long", number: 17, table: "Veranda 12", hall: "Banquet hall on the second floor", work: "25:04", tableWhole: true, hallWhole: false },
            { tag: "hours in work", number: 17, table: "1", hall: "Hall", work: "11:25:04", tableWhole: true, hallWhole: true }
        ]
    }

    // Every text of the first line has a box at least as wide as the text,
    // the boxes follow each other without overlap and end before the
    // stopwatch; the hall is cut first when the line is full.
    function test_orderHeaderTextsDoNotCollide(data) {
        const header = createTemporaryQmlObject("import vl4App\nOrderDelegateHeader { width: 386; orderTimeStart: '00:00' }", testCase)
        header.width = DpiSettings.scaling(386)
        header.orderNumber = data.number
        header.orderTable = data.table
        header.orderHall = data.hall
        header.inWorkTime = data.work
        const number = findChild(header, "headerOrderNumber")
        const time = findChild(header, "headerOpenTime")
        const table = findChild(header, "headerTable")
        const hall = findChild(header, "headerHall")
        const work = findChild(header, "headerInWorkTime")
        const stopwatchIcon = findChild(header, "headerStopwatchIcon")
        const stopwatchLeft = leftIn(header, stopwatchIcon) - stopwatchIcon.x
        waitForRendering(header)

        verify(number.width >= number.implicitWidth, "order number box " + number.width + " < " + number.implicitWidth)
        verify(time.width >= time.implicitWidth)
        verify(leftIn(header, number) + number.width <= leftIn(header, time) + 0.01, "the number runs into the time")
        verify(leftIn(header, time) + time.width <= leftIn(header, table) + 0.01, "the time runs into the table")
        // A hall with no room left beside the whole table is left out.
        const last = hall.visible ? hall : table
        if (hall.visible)
            verify(leftIn(header, table) + table.width <= leftIn(header, hall) + 0.01, "the table runs into the hall")
        verify(leftIn(header, last) + last.width <= stopwatchLeft - DpiSettings.scaling(8) + 0.01, "the place runs into the stopwatch")
        compare(table.truncated, !data.tableWhole)
        compare(hall.visible && !hall.truncated, data.hallWhole)
        if (data.tableWhole)
            verify(table.width >= table.implicitWidth)
        // The time in work stays clear of the stopwatch icon.
        compare(work.text, data.work)
        verify(work.width >= work.implicitWidth)
        verify(leftIn(header, work) >= leftIn(header, stopwatchIcon) + stopwatchIcon.width,
               "the time in work covers the stopwatch icon")
        verify(leftIn(header, work) + work.width <= header.width + 0.01)
    }

    // The quantity box holds its whole text ("2 portion") and the name starts
    // after it, in all three kinds of item rows.
    function test_quantityBoxHoldsItsText_data() {
        return [
            { tag: "department item", source: "DepartamentReceiptItemDelegate { width: 384; height: 64; count: 2; measurement: 'portion'; receiptItemName: 'Borscht' }" },
            { tag: "order item", source: "OrderReceiptItemDelegate { width: 384; receiptItemQuantity: 2; measurement: 'portion'; receiptItemName: 'Borscht' }" },
            { tag: "receipt item card", source: "ReceiptItemDelegate { width: 410; height: 230; receiptItemCount: 2; measurement: 'portion'; receiptItemName: 'Borscht'; isHasRecipe: true }" },
            { tag: "short unit", source: "ReceiptItemDelegate { width: 410; height: 230; receiptItemCount: 1; measurement: 'pc'; receiptItemName: 'Borscht' }", partWidth: true }
        ]
    }

    function test_quantityBoxHoldsItsText(data) {
        const row = createTemporaryQmlObject("import vl4App\n" + data.source, testCase)
        waitForRendering(row)
        const text = findChild(row, "quantityText")
        const box = text.parent
        const name = findChild(row, "itemName")
        verify(box.width >= text.implicitWidth + 2, "box " + box.width + " for a text of " + text.implicitWidth)
        if (data.partWidth)
            fuzzyCompare(box.width, DpiSettings.scaling(42), 0.01)
        verify(leftIn(row, name) >= leftIn(row, box) + box.width, "the name starts inside the quantity box")
        const time = findChild(row, "timeText")
        if (time)
            verify(leftIn(row, name) + name.width <= leftIn(row, time), "the name runs into the time")
        // A short name stays on one line.
        compare(name.lineCount, 1)
        const book = findChild(row, "recipeBook")
        if (book && book.visible)
            verify(leftIn(row, name) + name.width <= leftIn(row, book) + 0.01, "the name runs under the recipe book")
    }

    function test_orderHeaderDelivery() {
        const header = createTemporaryQmlObject("import vl4App\nOrderDelegateHeader { width: 388; isDelivery: true; orderTimeStart: '00:00' }", testCase)
        verify(!findChild(header, "headerPlaceBlock").visible)
        verify(findChild(header, "headerDeliveryBlock").visible)
        verify(!findChild(header, "headerWaiterLine").visible)
        compare(findChild(header, "headerPersons").text, "2")
        compare(findChild(header, "headerOpenTime").text, "00:00")
        compare(findChild(header, "headerTypeIcon").source, "qrc:/icons/fastdelivery-gray.svg")
        verify(!findChild(header, "headerCommentBox").visible)
    }
}
