import QtQuick

// Rectangle with four separate corner radii, drawn on a canvas. It repaints
// whenever one of its properties or its size changes, and whenever it is
// shown again or gets a window: what it drew stays as drawn, so a colour
// changed while it could not paint is never left in the old one.
Canvas {
    id: root

    property int topLeftRadius: 0
    property int topRightRadius: 0
    property int bottomLeftRadius: 0
    property int bottomRightRadius: 0
    property color color
    property int borderWidth: 0
    property color borderColor

    onTopLeftRadiusChanged: requestPaint()
    onTopRightRadiusChanged: requestPaint()
    onBottomLeftRadiusChanged: requestPaint()
    onBottomRightRadiusChanged: requestPaint()
    onColorChanged: requestPaint()
    onBorderWidthChanged: requestPaint()
    onBorderColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onVisibleChanged: if (visible) requestPaint()
    onAvailableChanged: if (available) requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const w = width
        const h = height
        const tl = Math.max(0, topLeftRadius)
        const tr = Math.max(0, topRightRadius)
        const bl = Math.max(0, bottomLeftRadius)
        const br = Math.max(0, bottomRightRadius)
        ctx.clearRect(0, 0, w, h)
        ctx.fillStyle = root.color
        ctx.beginPath()
        ctx.moveTo(tl, 0)
        ctx.arcTo(0, 0, 0, tl, tl)
        ctx.lineTo(0, h - bl)
        ctx.arcTo(0, h, bl, h, bl)
        ctx.lineTo(w - br, h)
        ctx.arcTo(w, h, w, h - br, br)
        ctx.lineTo(w, tr)
        ctx.arcTo(w, 0, w - tr, 0, tr)
        ctx.closePath()
        ctx.fill()
        if (borderWidth > 0) {
            ctx.lineWidth = borderWidth
            ctx.strokeStyle = root.borderColor
            ctx.stroke()
        }
    }
}
