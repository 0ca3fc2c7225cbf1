// The first screen: the logo picture fades in over a dark gradient.
import QtQuick
import Varnelo

Item {
    id: screen
    required property WelcomeController controller
    // Its own picture, the login screen's logo and the course list's.
    readonly property var picturesToPrecache: [
        { source: "qrc:/assets/logo varnelo online.jpg", fillMode: Image.PreserveAspectCrop, cover: true },
        { source: "qrc:/assets/logo varnelo online-01 (1).png", fillMode: Image.PreserveAspectFit },
        { source: "qrc:/assets/Frame 74.png", fillMode: Image.PreserveAspectFit }]

    Rectangle {
        anchors.fill: parent
        color: Style.window
        gradient: Gradient {
            GradientStop { position: 0.0; color: Style.welcomeGradient[0] }
            GradientStop { position: 0.3; color: Style.welcomeGradient[1] }
            GradientStop { position: 0.7; color: Style.welcomeGradient[2] }
            GradientStop { position: 1.0; color: Style.welcomeGradient[3] }
        }
    }

    Image {
        objectName: "welcomeLogo"
        anchors.fill: parent
        // Decoded at the window's size, off the UI thread, once the fade starts: until then it
        // is transparent, and decoding and scaling it would take the cores the first frame
        // needs (about 90 ms of work on two cores).
        asynchronous: true
        source: screen.controller.fadeStarted && width > 0 && height > 0 ? "qrc:/assets/logo varnelo online.jpg" : ""
        sourceSize: Style.coverSize(width, height)
        fillMode: Image.PreserveAspectCrop
        opacity: screen.controller.fadeStarted ? 1 : 0
        Behavior on opacity {
            // Ease-in-out over 1500 ms.
            NumberAnimation { duration: 1500; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        }
        Accessible.role: Accessible.Graphic
        Accessible.name: "varnelo online"
    }
}
