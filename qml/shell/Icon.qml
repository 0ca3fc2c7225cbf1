// Line icons drawn on a 24 × 24 grid.
import QtQuick
import QtQuick.Shapes

Item {
    id: icon
    property string name
    property color color: Style.ink
    property real size: 24
    property real lineWidth: 2

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    readonly property var paths: ({
        "eye": "M2 12 Q12 2.5 22 12 Q12 21.5 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12",
        "eyeOff": "M2 12 Q12 2.5 22 12 Q12 21.5 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 M4 3 L20 21",
        "wifiOff": "M2.5 9 Q12 0.5 21.5 9 M5.5 12.5 Q12 6.5 18.5 12.5 M8.5 16 Q12 12.8 15.5 16 M12.6 19.5 A0.6 0.6 0 1 1 11.4 19.5 A0.6 0.6 0 1 1 12.6 19.5 M3 3 L21 21",
        "error": "M21.5 12 A9.5 9.5 0 1 1 2.5 12 A9.5 9.5 0 1 1 21.5 12 M12 7 L12 13.5 M12.6 17 A0.6 0.6 0 1 1 11.4 17 A0.6 0.6 0 1 1 12.6 17",
        "back": "M20 12 L4.5 12 M10.5 6 L4.5 12 L10.5 18",
        "openExternal": "M14 3.5 L20.5 3.5 L20.5 10 M20.5 3.5 L11 13 M18 14 L18 20.5 L3.5 20.5 L3.5 6 L10 6",
        "book": "M12 6.5 Q8 4 3 4.5 L3 18.5 Q8 18 12 20.5 Q16 18 21 18.5 L21 4.5 Q16 4 12 6.5 Z M12 6.5 L12 20.5"
    })

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        layer.enabled: true
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.name] || "" }
        }
    }
}
