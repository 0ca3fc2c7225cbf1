// The student's identity over the picture: for now a fixed label in the top-left corner. The
// moving watermark replaces what this file draws; the places that use it stay as they are.
// It takes no input and draws nothing without text.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Item {
    id: layer
    objectName: "watermarkLayer"
    property string text

    visible: text !== ""
    enabled: false
    Accessible.ignored: true

    Label {
        objectName: "watermarkText"
        x: 12
        y: 12
        width: Math.max(0, layer.width - 24)
        elide: Text.ElideRight
        text: layer.text
        color: Style.onColor
        opacity: 0.55
        font.pixelSize: 13
        style: Text.Outline
        styleColor: Style.scrim
    }
}
