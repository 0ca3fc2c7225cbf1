// The student's e-mail address in a fixed label at the top left, over the whole player area.
// It takes no input and draws nothing without a text.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Item {
    id: layer
    objectName: "multiLayerWatermark"
    property string text

    visible: text !== ""
    enabled: false
    Accessible.ignored: true

    Rectangle {
        objectName: "fixedWatermark"
        x: 20
        y: 20
        width: line.implicitWidth + 24
        height: line.implicitHeight + 12
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.2)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)

        // The shadow: the same text in black, a pixel right and down.
        PlainLabel {
            x: line.x + 1
            y: line.y + 1
            text: line.text
            font: line.font
            color: Qt.rgba(0, 0, 0, 0.5)
        }
        PlainLabel {
            id: line
            objectName: "watermarkText"
            x: 12
            y: 6
            text: layer.text
            wrapMode: Text.NoWrap
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.8)
        }
    }
}
