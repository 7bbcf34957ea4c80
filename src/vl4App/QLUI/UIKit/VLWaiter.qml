import QtQuick
import vl4App

// Busy spinner: three arcs turning at one, two and three times `angle`,
// animated only while visible.
Canvas {
    id: root

    property real angle: 0
    property color firstArcColor: Theme.colorBrandDark
    property color secondArcColor: Theme.colorBrand
    property color thirdArcColor: Theme.colorBrandLight

    width: 120
    height: 120

    onAngleChanged: requestPaint()

    NumberAnimation {
        target: root
        property: "angle"
        from: 0
        to: 360
        duration: 1500
        loops: Animation.Infinite
        running: root.visible
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = "transparent"
        ctx.fillRect(0, 0, width, height)
        const h = height
        const w = width
        const lineWidth = h * 0.04
        ctx.lineWidth = lineWidth
        ctx.lineCap = "square"
        const k = angle * Math.PI / 180
        const span = 3 * 3.14 / 2
        const r1 = (h - lineWidth) / 2
        const arcs = [
            [root.firstArcColor, r1, k],
            [root.secondArcColor, r1 - h * 0.09, 2 * k],
            [root.thirdArcColor, r1 - h * 0.19, 3 * k]
        ]
        for (let i = 0; i < arcs.length; ++i) {
            const radius = arcs[i][1]
            if (!(radius > 0))
                continue
            ctx.beginPath()
            ctx.strokeStyle = arcs[i][0]
            ctx.arc(w * 0.5, h * 0.5, radius, arcs[i][2], arcs[i][2] + span, false)
            ctx.stroke()
        }
    }
}
