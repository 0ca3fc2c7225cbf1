// What the main area shows when no course list could be loaded: the message and a button
// that loads it again.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Column {
    id: view
    objectName: "errorView"
    required property string message
    signal retry()

    spacing: 16
    Icon { name: "error"; size: 64; color: Style.alertIcon; anchors.horizontalCenter: parent.horizontalCenter }
    PlainLabel {
        objectName: "errorText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 8
        text: view.message
        font.pixelSize: 16
        color: Style.strongText
    }
    ActionButton {
        objectName: "retryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "ลองใหม่"
        onClicked: view.retry()
    }
}
