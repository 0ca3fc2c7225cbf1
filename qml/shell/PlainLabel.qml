// Every text the screens draw, ours and the server's alike. It is always plain text: a name,
// an address or a message with markup in it shows the markup as it is, and never makes the
// label load a picture from some host or from this computer. A label with a width is cut
// short with an ellipsis.
import QtQuick
import QtQuick.Controls

Label {
    textFormat: Text.PlainText
    elide: Text.ElideRight
    // Marks stacked on one letter beyond what any word needs (three and more) rise above the
    // line and sink below it, over whatever lies there: such a text is drawn only inside the
    // label's box. Other labels go without the cut, which costs a batch of drawing each (and,
    // drawn without a GPU, loses texts inside a layer).
    clip: /[\u0300-\u036F\u0E31\u0E34-\u0E3A\u0E47-\u0E4E\u1AB0-\u1AFF\u1DC0-\u1DFF\u20D0-\u20FF\uFE20-\uFE2F]{3}/.test(text)
}
