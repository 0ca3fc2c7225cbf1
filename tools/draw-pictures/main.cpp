// Draws the application's pictures (logo, login backgrounds, frame logo) into a folder.
// Everything is drawn here with QPainter, so the pictures are ours and rebuilt with the app.
//
//   varnelo-draw-pictures <output folder>

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

const QColor kBrand(0x45, 0x77, 0xA1);
const QColor kBrandLight(0x6F, 0x9C, 0xC4);
const QColor kBrandDark(0x2F, 0x58, 0x78);
const QColor kSky(0xA9, 0xC7, 0xE3);
const QColor kPeach(0xF5, 0xA2, 0x5D);
const QColor kCream(0xFD, 0xF8, 0xF6);
const QString kFamily = QStringLiteral("DejaVu Sans");

QColor alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// The mark: a rounded square holding an open book whose pages make a "V", and a play
// triangle above it. Drawn into the square (x, y, size).
void drawMark(QPainter &p, QRectF box)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);

    QLinearGradient fill(0, 0, 100, 100);
    fill.setColorAt(0, kBrandLight);
    fill.setColorAt(1, kBrandDark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 100, 100), 24, 24);

    // Book: two pages meeting low in the middle.
    QPainterPath left;
    left.moveTo(14, 44);
    left.cubicTo(28, 44, 42, 52, 50, 64);
    left.lineTo(50, 86);
    left.cubicTo(42, 76, 28, 71, 14, 71);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(86, 44);
    right.cubicTo(72, 44, 58, 52, 50, 64);
    right.lineTo(50, 86);
    right.cubicTo(58, 76, 72, 71, 86, 71);
    right.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(left);
    p.setBrush(QColor(0xE6, 0xEF, 0xF7));
    p.drawPath(right);

    // Play triangle, rounded.
    QPainterPath play;
    play.moveTo(41, 17);
    play.lineTo(63, 30);
    play.lineTo(41, 43);
    play.closeSubpath();
    QPen round(kPeach, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(round);
    p.setBrush(kPeach);
    p.drawPath(play);
    p.restore();
}

QFont font(double pixelSize, int weight, double spacing = 0)
{
    QFont f(kFamily);
    f.setPixelSize(int(pixelSize));
    f.setWeight(QFont::Weight(weight));
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// "varnelo" above "online", centred on cx, the top of the first line at top.
void drawWordmarkStacked(QPainter &p, double cx, double top, double size, QColor main, QColor second)
{
    const QFont big = font(size, QFont::Bold);
    const QFont small = font(size * 0.42, QFont::Normal, size * 0.12);
    const QFontMetricsF bm(big), sm(small);
    p.setFont(big);
    p.setPen(main);
    const QString a = QStringLiteral("varnelo");
    p.drawText(QPointF(cx - bm.horizontalAdvance(a) / 2, top + bm.ascent()), a);
    p.setFont(small);
    p.setPen(second);
    const QString b = QStringLiteral("ONLINE");
    const double w = sm.horizontalAdvance(b) - size * 0.12;
    p.drawText(QPointF(cx - w / 2, top + bm.height() + sm.ascent() * 0.9), b);
}

bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage transparent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The welcome picture: the logo in the middle of the welcome gradient, so that it seems to
// appear out of the background as it fades in. Kept within the central 440 px so that a
// portrait window, which crops the sides, still shows all of it.
QImage welcome()
{
    QImage img(1600, 1000, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 1000);
    bg.setColorAt(0.0, QColor(0x0F, 0x0F, 0x23));
    bg.setColorAt(0.3, QColor(0x1A, 0x1A, 0x2E));
    bg.setColorAt(0.7, QColor(0x16, 0x21, 0x3E));
    bg.setColorAt(1.0, Qt::black);
    p.fillRect(img.rect(), bg);

    QRadialGradient glow(800, 470, 420);
    glow.setColorAt(0, alpha(kBrand, 0.45));
    glow.setColorAt(0.6, alpha(kBrand, 0.10));
    glow.setColorAt(1, alpha(kBrand, 0.0));
    p.fillRect(img.rect(), glow);

    drawMark(p, QRectF(800 - 110, 250, 220, 220));
    drawWordmarkStacked(p, 800, 505, 100, Qt::white, kSky);
    return img;
}

// The login card's logo: the mark beside the wordmark, on transparent ground.
QImage cardLogo()
{
    QImage img = transparent(680, 320);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawMark(p, QRectF(12, 70, 180, 180));
    // The largest size at which "varnelo" fits beside the mark.
    const double room = 680 - 216 - 8;
    double size = 120;
    while (QFontMetricsF(font(size, QFont::Bold)).horizontalAdvance(QStringLiteral("varnelo")) > room)
        size -= 2;
    const QFont big = font(size, QFont::Bold);
    const QFontMetricsF bm(big);
    p.setFont(big);
    p.setPen(kBrandDark);
    p.drawText(QPointF(216, 84 + bm.ascent()), QStringLiteral("varnelo"));
    const QFont small = font(size * 0.42, QFont::Normal, size * 0.14);
    p.setFont(small);
    p.setPen(kPeach.darker(115));
    p.drawText(QPointF(222, 84 + bm.height() + QFontMetricsF(small).ascent() - 4), QStringLiteral("ONLINE"));
    return img;
}

// A compact one-line logo for title bars, as wide as its content.
QImage frameLogo()
{
    const QFont big = font(58, QFont::Bold);
    const QFont light = font(58, QFont::Light);
    const QFontMetricsF bm(big), lm(light);
    const double textX = 126;
    const double secondX = textX + bm.horizontalAdvance(QStringLiteral("varnelo "));
    const int width = int(secondX + lm.horizontalAdvance(QStringLiteral("online")) + 12);
    QImage img = transparent(width, 120);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawMark(p, QRectF(8, 10, 100, 100));
    const double baseline = 60 + bm.ascent() / 2 - bm.descent() / 2;
    p.setFont(big);
    p.setPen(kBrandDark);
    p.drawText(QPointF(textX, baseline), QStringLiteral("varnelo"));
    p.setFont(light);
    p.setPen(kBrand);
    p.drawText(QPointF(secondX, baseline), QStringLiteral("online"));
    return img;
}

void dotGrid(QPainter &p, QRectF area, double step, double radius, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (double y = area.top(); y <= area.bottom(); y += step)
        for (double x = area.left(); x <= area.right(); x += step)
            p.drawEllipse(QPointF(x, y), radius, radius);
}

// The login screen's ground: cream with a few soft washes of colour and a faint dot grid.
QImage loginBackground()
{
    QImage img(1920, 1200, QImage::Format_RGB32);
    img.fill(kCream);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto wash = [&](QPointF c, double r, QColor colour, double a) {
        QRadialGradient g(c, r);
        g.setColorAt(0, alpha(colour, a));
        g.setColorAt(1, alpha(colour, 0));
        p.fillRect(img.rect(), g);
    };
    wash(QPointF(1500, 250), 700, kSky, 0.35);
    wash(QPointF(350, 1050), 650, kPeach, 0.18);
    wash(QPointF(960, 600), 500, Qt::white, 0.6);
    dotGrid(p, QRectF(24, 24, 1872, 1152), 48, 2.2, alpha(kBrand, 0.07));
    return img;
}

// Top-left decoration. Only its lower-right part is inside the window (it is placed 300 left
// of and 270 above the corner), so that is where the shapes are.
QImage topLeftShapes()
{
    QImage img = transparent(900, 760);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient blue(250, 150, 800, 700);
    blue.setColorAt(0, kBrandLight);
    blue.setColorAt(1, kBrand);
    p.setBrush(blue);
    p.drawEllipse(QPointF(480, 400), 290, 290);

    p.setBrush(alpha(kSky, 0.85));
    p.drawEllipse(QPointF(735, 560), 120, 120);

    p.setBrush(alpha(kPeach, 0.9));
    p.drawEllipse(QPointF(640, 250), 46, 46);

    QPen ring(alpha(kBrandDark, 0.55), 10);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(480, 400), 340, 340);

    dotGrid(p, QRectF(560, 640, 200, 100), 22, 4, alpha(Qt::white, 0.9));
    return img;
}

// Bottom-right decoration. It is placed 500 right of and 350 below the corner, so only its
// upper-left part is inside the window.
QImage bottomRightShapes()
{
    QImage img = transparent(1200, 900);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient blue(200, 200, 1000, 900);
    blue.setColorAt(0, kBrand);
    blue.setColorAt(1, kBrandDark);
    p.setBrush(blue);
    p.drawEllipse(QPointF(640, 640), 440, 440);

    p.setBrush(alpha(kPeach, 0.85));
    p.drawEllipse(QPointF(250, 330), 110, 110);

    p.setBrush(alpha(kSky, 0.9));
    p.drawEllipse(QPointF(420, 190), 40, 40);

    QPen wave(alpha(Qt::white, 0.55), 8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(wave);
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        const double y = 430 + i * 34;
        path.moveTo(300, y);
        path.cubicTo(380, y - 40, 460, y + 40, 540, y);
        path.cubicTo(620, y - 40, 700, y + 40, 780, y);
        p.drawPath(path);
    }
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;
    ok &= save(welcome(), out.filePath(QStringLiteral("logo varnelo online.jpg")), "JPG", 90);
    ok &= save(cardLogo(), out.filePath(QStringLiteral("logo varnelo online-01 (1).png")), "PNG");
    ok &= save(frameLogo(), out.filePath(QStringLiteral("Frame 74.png")), "PNG");
    ok &= save(loginBackground(), out.filePath(QStringLiteral("Group 3999.png")), "PNG");
    ok &= save(topLeftShapes(), out.filePath(QStringLiteral("Group 3996.png")), "PNG");
    ok &= save(bottomRightShapes(), out.filePath(QStringLiteral("Group 3998.png")), "PNG");
    return ok ? 0 : 1;
}
