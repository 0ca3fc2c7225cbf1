// What the main area shows while the first course list loads: a spinner and the message of
// the loading step.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Column {
    id: view
    objectName: "loadingView"
    required property string message

    spacing: 24
    Spinner {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 44
        running: view.visible
        Accessible.role: Accessible.Indicator
        Accessible.name: loadingText.text
    }
    Rectangle {
        width: parent.width
        height: messages.implicitHeight + 32
        radius: 12
        color: Style.infoBackground
        Column {
            id: messages
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 6
            PlainLabel {
                id: loadingText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: view.message
                color: Style.info
                font.pixelSize: 16
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
            PlainLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "กรุณารอสักครู่..."
                color: Style.accent
                font.pixelSize: 13
            }
        }
    }
}
