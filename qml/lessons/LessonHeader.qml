// The course's name on a white pill beside the logo: a low bar in landscape, a taller row in
// portrait. There is no back control: the lesson list's exit button leaves the screen.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Rectangle {
    id: header
    objectName: "lessonHeader"
    required property string text
    required property bool landscape
    // Landscape only: the blank beside the logo is narrower on narrow windows.
    property bool wide: width >= 800

    height: landscape ? 68.5 : 110
    color: Style.brand

    Image {
        id: logo
        source: "qrc:/assets/Frame 74.png"
        fillMode: Image.PreserveAspectFit
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        height: header.landscape ? 61 : 48
        width: header.landscape ? implicitWidth * height / Math.max(1, implicitHeight) : (header.width - 48) / 5
        Accessible.ignored: true
    }

    Rectangle {
        id: pill
        objectName: "courseNamePill"
        anchors.verticalCenter: parent.verticalCenter
        x: header.landscape ? logo.x + logo.width + (header.wide ? 220 : 180) : logo.x + logo.width + 16
        width: Math.max(0, header.width - x - 16)
        height: header.landscape ? 44 : 48
        radius: height / 2
        color: Style.surface
        activeFocusOnTab: true
        border.color: activeFocus ? Style.focusRing : "transparent"
        border.width: 2
        Accessible.role: Accessible.Heading
        Accessible.name: header.text

        PlainLabel {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: header.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: header.landscape ? 13 : 15
            font.bold: true
            color: Style.strongText
        }
    }
}
