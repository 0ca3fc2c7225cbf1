// The student's e-mail address and the course over the picture: one line that jumps to a new
// random place every interval and fades in there. The controller picks the place and works out
// the distances, the font size and the opacity; this only draws the label. It takes no input,
// so every click reaches what lies below.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Item {
    id: overlay
    objectName: "videoWatermarkOverlay"
    property alias clock: cycle.clock
    property alias email: cycle.email
    property alias courseId: cycle.courseId
    // Before the size rules.
    property alias baseOpacity: cycle.baseOpacity
    // Milliseconds between two jumps.
    property alias interval: cycle.interval
    readonly property VideoWatermarkController controller: cycle
    property bool jumpPending: false

    enabled: false
    Accessible.ignored: true

    VideoWatermarkController {
        id: cycle
        objectName: "watermarkCycle"
        areaWidth: overlay.width
        areaHeight: overlay.height
        onShowDue: {
            overlay.jumpPending = true
            // Nothing may be drawing (a paused video): ask for the frame the jump waits for.
            if (overlay.Window.window)
                overlay.Window.window.update()
        }
        onJumped: fade.restart()
    }

    // A jump happens after the next frame, when the overlay has its size, and only while it is
    // shown. Connected only while a jump waits, so drawn frames cost nothing otherwise.
    Connections {
        target: overlay.Window.window
        enabled: overlay.jumpPending
        function onFrameSwapped() {
            overlay.jumpPending = false
            const window = overlay.Window.window
            if (window && overlay.visible)
                cycle.show(window.width, window.height)
        }
    }

    Rectangle {
        id: label
        objectName: "movingWatermark"
        readonly property real f: cycle.fontSize
        // An edge that is not set leaves the label at the start of that axis.
        x: cycle.leftSet ? cycle.leftDistance : cycle.rightSet ? overlay.width - cycle.rightDistance - width : 0
        y: cycle.topSet ? cycle.topDistance : cycle.bottomSet ? overlay.height - cycle.bottomDistance - height : 0
        width: line.implicitWidth + 0.6 * f
        height: line.implicitHeight + 0.3 * f
        radius: 0.15 * f
        color: Qt.rgba(0, 0, 0, 0.15)
        // The fade value: invisible until the first jump.
        opacity: 0
        visible: cycle.fits

        // The shadow: the same line in black under the text. The offset is at least a pixel,
        // since a fraction of one would sit on the glyphs and show nothing.
        PlainLabel {
            x: line.x + Math.max(1, 0.03 * label.f)
            y: line.y + Math.max(1, 0.03 * label.f)
            text: line.text
            font: line.font
            color: Qt.rgba(0, 0, 0, 0.6)
        }
        PlainLabel {
            id: line
            objectName: "movingWatermarkText"
            x: 0.3 * label.f
            y: 0.15 * label.f
            text: cycle.text
            // One line, never wrapped or shortened.
            wrapMode: Text.NoWrap
            elide: Text.ElideNone
            horizontalAlignment: Text.AlignLeft
            lineHeight: 1.0
            font.pixelSize: label.f
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, cycle.textOpacity)
        }
    }

    NumberAnimation {
        id: fade
        target: label
        property: "opacity"
        from: 0
        to: 1
        duration: 500
        easing.type: Easing.InOutQuad
    }
}
