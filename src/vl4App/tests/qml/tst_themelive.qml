import QtQuick
import QtTest
import VlTest
import vl4App

// The theme switched while the program runs: every comment chip of the
// departments and the orders pages (the allergy notes among them) is drawn
// in the new theme's colours, its text readable on its fill (at least 4.5:1),
// whether the page was on screen at the switch or hidden behind the settings
// page. The fill is read from the pixels drawn, the text's colour from the
// text itself.
TestCase {
    id: testCase
    name: "ThemeLive"
    width: 1280
    height: 776
    visible: true
    when: windowShown

    readonly property string allergy: "Аллергия на орехи: без кунжута"

    readonly property var itemRoles: ["uuidRole", "menuNameRole", "statusRole", "departmentIdRole", "isPaidRole",
                                      "departmentColorRole", "quantityRole", "createdAtRole", "measurementRole",
                                      "isItemDeletedRole", "commentRole"]

    TestListModel {
        id: departmentsModel
        roles: ["idRole", "nameRole", "colorRole", "itemModelRole", "itemPrepareCountRole",
                "itemPendingCountRole", "itemReadyCountRole"]
    }

    TestListModel {
        id: ordersModel
        roles: ["uuidRole", "numberRole", "openDateRole", "tableNameRole", "hallNameRole",
                "userFirstNameRole", "userLastNameRole", "statusNameRole", "itemCountRole",
                "itemCountReadyRole", "canFinishRole", "itemModelRole", "commentRole"]
    }

    Component {
        id: listModelComponent
        TestListModel {}
    }

    QtObject {
        id: fakeCore

        property QtObject departamentpage: QtObject {
            property var departmentsViewModel: departmentsModel
            function enabled() {}
            function disabled() {}
        }
        property QtObject orderspage: QtObject {
            property var ordersViewModel: ordersModel
            property bool isEnabledPackaged: true
            property bool isEnabledGiven: true
            function enabled() {}
            function disabled() {}
        }
        function dispatch(name, args, callback) { callback() }
    }

    Component {
        id: departmentsPageComponent
        DepartamentPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
            isGeneralShiftOpened: true
            visible: true
        }
    }

    Component {
        id: ordersPageComponent
        OrdersPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
            isGeneralShiftOpened: true
            visible: true
        }
    }

    function cleanup() {
        Theme.theme = "dark"
        departmentsModel.reset([])
        ordersModel.reset([])
    }

    // ---- what is drawn ----------------------------------------------------

    function luminance(c) {
        const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrast(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // The colour most pixels of the item's middle band have on screen: its
    // fill (the text's glyphs and the border are the fewer). Read from the
    // whole window's picture.
    function fillOf(item) {
        const image = grabImage(testCase)
        const at = item.mapToItem(testCase, 0, 0)
        const counts = {}
        let best = ""
        const top = Math.ceil(at.y + item.height / 4)
        const bottom = Math.floor(at.y + item.height * 3 / 4)
        for (let y = top; y < bottom; ++y) {
            for (let x = Math.ceil(at.x + 2); x < Math.floor(at.x + item.width - 2); ++x) {
                const key = String(image.pixel(x, y))
                counts[key] = (counts[key] || 0) + 1
                if (best === "" || counts[key] > counts[best])
                    best = key
            }
        }
        return Qt.color(best)
    }

    // `fillName`: the theme's colour the chip is filled with.
    function verifyChip(box, text, what, fillName) {
        verify(box !== null && box.visible && box.width > 8 && box.height > 4, what + ": the chip is shown")
        const fill = fillOf(box)
        const expected = Theme[fillName]
        compare(Qt.colorEqual(fill, expected), true,
                "%1: drawn in %2, the theme gives %3".arg(what).arg(fill).arg(expected))
        const ratio = contrast(text.color, fill)
        verify(ratio >= 4.5, "%1: %2 on %3 has a contrast of %4:1".arg(what).arg(text.color).arg(fill)
                                                                       .arg(ratio.toFixed(2)))
    }

    // ---- the pages ----------------------------------------------------------

    function departmentItems(comment) {
        const model = createTemporaryObject(listModelComponent, testCase, { roles: itemRoles })
        model.reset([0, 1].map(i => ({
            "uuidRole": "i" + i, "menuNameRole": "Суп " + i, "statusRole": "pending", "departmentIdRole": 1,
            "isPaidRole": true, "departmentColorRole": "", "quantityRole": 1,
            "createdAtRole": Math.floor(Date.now() / 1000) - 60, "measurementRole": "шт",
            "isItemDeletedRole": false, "commentRole": i === 0 ? comment : "Без лука"
        })))
        model.filterByItemStatus("pending")
        return model
    }

    // The one-line chips of a recipe change on an order's row.
    function recipeChanges() {
        const model = createTemporaryObject(listModelComponent, testCase, { roles: ["nameRole", "quantityRole"] })
        model.reset([{ "nameRole": "Без кунжута", "quantityRole": 1 }, { "nameRole": "Соус", "quantityRole": 2 }])
        return model
    }

    function orderItems(comment) {
        const model = createTemporaryObject(listModelComponent, testCase, {
            roles: ["uuidRole", "quantityRole", "createdAtRole", "menuNameRole", "departmentColorRole",
                    "statusRole", "measurementRole", "commentRole", "recipeChangeModelRole", "isItemDeletedRole"]
        })
        model.reset([{
            "uuidRole": "o1-i0", "quantityRole": 1, "createdAtRole": Math.floor(Date.now() / 1000) - 30,
            "menuNameRole": "Салат", "departmentColorRole": "", "statusRole": "pending", "measurementRole": "шт",
            "commentRole": comment, "recipeChangeModelRole": recipeChanges(), "isItemDeletedRole": false
        }])
        return model
    }

    function makeDepartments() {
        departmentsModel.reset([{
            "idRole": 1, "nameRole": "Горячий цех", "colorRole": "", "itemModelRole": departmentItems(allergy),
            "itemPendingCountRole": 2, "itemPrepareCountRole": 0, "itemReadyCountRole": 0
        }])
        const page = createTemporaryObject(departmentsPageComponent, testCase)
        page.list.forceLayout()
        return page
    }

    function makeOrders() {
        ordersModel.reset([{
            "uuidRole": "o1", "numberRole": 1, "openDateRole": Math.floor(Date.now() / 1000) - 300,
            "tableNameRole": "Стол 4", "hallNameRole": "Зал", "userFirstNameRole": "Анна",
            "userLastNameRole": "Смирнова", "statusNameRole": "", "itemCountRole": 1, "itemCountReadyRole": 0,
            "canFinishRole": true, "itemModelRole": orderItems(allergy), "commentRole": "Гость с аллергией"
        }])
        const page = createTemporaryObject(ordersPageComponent, testCase)
        page.list.forceLayout()
        return page
    }

    // The chips of a page: [box, its text, what it is, the theme's fill].
    function chipsOf(page, kind) {
        const chips = []
        if (kind === "departments") {
            const column = page.list.itemAtIndex(0)
            verify(column !== null, "the department column")
            const rows = findChild(column, "departmentItems")
            verify(rows !== null, "the department's rows")
            rows.forceLayout()
            for (let i = 0; i < rows.count; ++i) {
                const row = rows.itemAtIndex(i)
                verify(row !== null, "row " + i)
                const box = findChild(row, "commentBox")
                chips.push([box, findChild(box, "commentText"), "department row " + i, "colorBackgroundFieldComment"])
            }
        } else {
            const card = page.list.itemAtIndex(0)
            verify(card !== null, "the order card")
            const header = findChild(card, "headerCommentBox")
            chips.push([header, findChild(card, "headerComment"), "order comment", "colorBackgroundFieldComment"])
            const box = findChild(card, "commentBox")
            chips.push([box, findChild(box, "commentText"), "order row", "colorBackgroundFieldComment"])
            const changes = findChild(card, "recipeChips")
            verify(changes !== null && changes.count === 2, "the row's recipe-change chips")
            changes.forceLayout()
            for (let i = 0; i < changes.count; ++i) {
                const chip = changes.itemAtIndex(i)
                verify(chip !== null, "recipe-change chip " + i)
                chips.push([chip, findChild(chip, "recipeChipText"), "recipe-change chip " + i,
                            "colorBackgroundAdditive"])
            }
        }
        return chips
    }

    function test_chipsFollowTheThemeSwitch_data() {
        const rows = []
        for (const kind of ["departments", "orders"]) {
            for (const hidden of [false, true]) {
                for (const to of ["light", "dark"])
                    rows.push({ tag: kind + (hidden ? ", hidden at the switch" : ", on screen") + ", to " + to,
                                kind: kind, hidden: hidden, to: to })
            }
        }
        return rows
    }

    function test_chipsFollowTheThemeSwitch(data) {
        Theme.theme = data.to === "light" ? "dark" : "light"
        const page = data.kind === "departments" ? makeDepartments() : makeOrders()
        waitForRendering(page)
        // Drawn once in the first theme.
        for (const chip of chipsOf(page, data.kind))
            verifyChip(chip[0], chip[1], chip[2] + " before", chip[3])
        if (data.hidden)
            page.visible = false
        waitForRendering(testCase)
        Theme.theme = data.to
        waitForRendering(testCase)
        page.visible = true
        waitForRendering(page)
        for (const chip of chipsOf(page, data.kind))
            verifyChip(chip[0], chip[1], chip[2], chip[3])
        if (data.hidden && data.to === "light" && typeof screenshotDir !== "undefined" && screenshotDir !== "")
            grabImage(testCase).save(screenshotDir + "/chips-light-live-" + data.kind + ".png")
    }
}
