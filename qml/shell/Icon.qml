// Line icons drawn on a 24 × 24 grid, by name.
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
        "book": "M12 6.5 Q8 4 3 4.5 L3 18.5 Q8 18 12 20.5 Q16 18 21 18.5 L21 4.5 Q16 4 12 6.5 Z M12 6.5 L12 20.5",
        "search": "M16 10 A6 6 0 1 1 4 10 A6 6 0 1 1 16 10 M14.5 14.5 L20.5 20.5",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "person": "M16 8 A4 4 0 1 1 8 8 A4 4 0 1 1 16 8 M4 21 Q4 14 12 14 Q20 14 20 21",
        "chevronDown": "M7 10 L12 15 L17 10",
        "chevronLeft": "M15 5 L8 12 L15 19",
        "chevronRight": "M9 5 L16 12 L9 19",
        "history": "M4 12 A8 8 0 1 0 6.3 6.3 M3.5 3.5 L3.5 7.5 L7.5 7.5 M12 8 L12 12 L15 14",
        "historyOff": "M4 12 A8 8 0 1 0 6.3 6.3 M3.5 3.5 L3.5 7.5 L7.5 7.5 M12 8 L12 12 L15 14 M3 3 L21 21",
        "play": "M7 4.5 L19 12 L7 19.5 Z",
        "forward-arrow": "M4 12 L19.5 12 M13.5 6 L19.5 12 L13.5 18",
        "clock": "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M12 7 L12 12 L15.5 14",
        "graduation-cap": "M2 9 L12 4 L22 9 L12 14 Z M6 11 L6 16 Q12 20 18 16 L18 11 M22 9 L22 15",
        "graduation-cap-outline": "M2 9 L12 4 L22 9 L12 14 Z M6 11 L6 16 Q12 20 18 16 L18 11",
        "lightning": "M13 2.5 L5 13.5 L11.5 13.5 L10.5 21.5 L19 10 L12.5 10 Z",
        "quiz-sheet": "M6 3 L18 3 L18 21 L6 21 Z M10 9 Q10 7 12 7 Q14 7 14 9 Q14 10.5 12 11 L12 13 M12.5 16.5 A0.5 0.5 0 1 1 11.5 16.5 A0.5 0.5 0 1 1 12.5 16.5",
        "assignment-sheet": "M6 4 L18 4 L18 21 L6 21 Z M9 2.5 L15 2.5 L15 5.5 L9 5.5 Z M9 10 L15 10 M9 14 L15 14 M9 18 L13 18",
        "logout": "M14 4 L5 4 L5 20 L14 20 M10 12 L21 12 M17 8 L21 12 L17 16",
        "menu": "M4 6 L20 6 M4 12 L20 12 M4 18 L20 18",
        "warning": "M12 3 L22 20.5 L2 20.5 Z M12 9.5 L12 14.5 M12.6 17.5 A0.6 0.6 0 1 1 11.4 17.5 A0.6 0.6 0 1 1 12.6 17.5",
        "filterOff": "M3 5 L21 5 L14 13 L14 20 L10 18 L10 13 Z M3 3 L21 21",
        "bookmark": "M6 3 L18 3 L18 21 L12 16.5 L6 21 Z",
        "playCircle": "M21.5 12 A9.5 9.5 0 1 1 2.5 12 A9.5 9.5 0 1 1 21.5 12 M10 8 L16 12 L10 16 Z",
        "checkCircle": "M21.5 12 A9.5 9.5 0 1 1 2.5 12 A9.5 9.5 0 1 1 21.5 12 M7.5 12.5 L10.5 15.5 L16.5 9",
        "replay": "M5 12 A7 7 0 1 0 7.1 7 M6.5 3 L6.5 7.5 L11 7.5",
        "info": "M21.5 12 A9.5 9.5 0 1 1 2.5 12 A9.5 9.5 0 1 1 21.5 12 M12 11 L12 17 M12.6 7.5 A0.6 0.6 0 1 1 11.4 7.5 A0.6 0.6 0 1 1 12.6 7.5",
        "doubleLeft": "M12 5 L5 12 L12 19 M19 5 L12 12 L19 19",
        "doubleRight": "M5 5 L12 12 L5 19 M12 5 L19 12 L12 19",
        "video": "M3 6.5 L15 6.5 L15 17.5 L3 17.5 Z M15 10.5 L21 7 L21 17 L15 13.5",
        "pause": "M8.5 5 L8.5 19 M15.5 5 L15.5 19",
        "volumeHigh": "M3.5 9 L7.5 9 L12.5 4.5 L12.5 19.5 L7.5 15 L3.5 15 Z M15.5 9 Q17.5 12 15.5 15 M18 6 Q22.5 12 18 18",
        "volumeLow": "M3.5 9 L7.5 9 L12.5 4.5 L12.5 19.5 L7.5 15 L3.5 15 Z M15.5 9 Q17.5 12 15.5 15",
        "volumeMuted": "M3.5 9 L7.5 9 L12.5 4.5 L12.5 19.5 L7.5 15 L3.5 15 Z M15.5 9.5 L20.5 14.5 M20.5 9.5 L15.5 14.5",
        "keyboard": "M3 6.5 L21 6.5 L21 17.5 L3 17.5 Z M6.5 10 L7.5 10 M10.5 10 L11.5 10 M14.5 10 L15.5 10 M8 14 L16 14",
        "fullscreen": "M3.5 9 L3.5 3.5 L9 3.5 M15 3.5 L20.5 3.5 L20.5 9 M20.5 15 L20.5 20.5 L15 20.5 M9 20.5 L3.5 20.5 L3.5 15",
        "quality": "M4 7 L20 7 M4 12 L20 12 M4 17 L20 17 M9 5 L9 9 M15 10 L15 14 M7 15 L7 19",
        "speed": "M4 17.5 A9 9 0 1 1 20 17.5 M12 14 L16.5 8.5 M12.8 14 A0.8 0.8 0 1 1 11.2 14 A0.8 0.8 0 1 1 12.8 14",
        "tablet": "M7 2.5 L17 2.5 Q19 2.5 19 4.5 L19 19.5 Q19 21.5 17 21.5 L7 21.5 Q5 21.5 5 19.5 L5 4.5 Q5 2.5 7 2.5 Z M10.5 18.5 L13.5 18.5",
        "printer": "M7 9 L7 3 L17 3 L17 9 M7 17 L4 17 L4 9 L20 9 L20 17 L17 17 M7 13.5 L17 13.5 L17 21 L7 21 Z",
        "download": "M12 3.5 L12 15 M7 10 L12 15 L17 10 M4.5 20 L19.5 20"
    })

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        layer.enabled: true
        // Drawn at the size it is shown, so a large icon is as sharp as a small one. Qt.size
        // makes a size of reals (whole numbers here), which the 6.4 lint takes for a type error.
        readonly property int texturePixels: Math.ceil(icon.size * Screen.devicePixelRatio)
        layer.textureSize: Qt.size(texturePixels, texturePixels) // qmllint disable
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
