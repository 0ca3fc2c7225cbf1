#include "player/WatermarkPlacement.h"

#include <QRandomGenerator>
#include <algorithm>

namespace varnelo::WatermarkPlacement {

namespace {

constexpr std::nullopt_t none = std::nullopt;

// The lower limit wins should the two cross; fits() keeps that from being drawn.
double limited(double value, double lower, double upper) { return std::max(lower, std::min(value, upper)); }

} // namespace

const std::array<WatermarkPlace, kPlaceCount> &places()
{
    static const std::array<WatermarkPlace, kPlaceCount> list{{
        {0.05, 0.03, none, none},
        {0.05, none, 0.03, none},
        {none, 0.03, none, 0.05},
        {none, none, 0.03, 0.05},
        {0.08, none, none, none},
        {none, none, none, 0.08},
        {0.15, none, none, none},
        {none, none, none, 0.15},
        {none, 0.08, none, none},
        {none, none, 0.08, none},
        {0.25, 0.1, none, none},
        {0.25, none, 0.1, none},
        {none, 0.1, none, 0.25},
        {none, none, 0.1, 0.25},
        {0.4, 0.05, none, none},
        {0.4, none, 0.05, none},
        {0.6, 0.05, none, none},
        {0.6, none, 0.05, none},
    }};
    return list;
}

QList<int> candidates(bool landscape)
{
    QList<int> out;
    for (int i = 0; i < kPlaceCount; ++i) {
        const WatermarkPlace &p = places()[i];
        const bool horizontal = p.left || p.right;
        const bool vertical = p.top || p.bottom;
        if (landscape ? (horizontal || !vertical) : (vertical || !horizontal))
            out << i + 1;
    }
    if (out.isEmpty())
        for (int i = 1; i <= kPlaceCount; ++i)
            out << i;
    return out;
}

int choose(bool landscape, const WatermarkRandom &random)
{
    const QList<int> allowed = candidates(landscape);
    const int drawn = random(int(allowed.size()));
    return allowed.at(std::clamp(drawn, 0, int(allowed.size()) - 1));
}

WatermarkRandom systemRandom()
{
    return [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
}

bool fits(double width, double height)
{
    // Left and right cross at the same width, top and bottom at the same height.
    return 0.02 * width <= 0.98 * width - 40 && 0.02 * height <= 0.98 * height - 20;
}

Distances distances(const WatermarkPlace &place, double width, double height)
{
    Distances d;
    if (place.top)
        d.top = limited(*place.top * height, 0.02 * height, 0.98 * height - 20);
    if (place.left)
        d.left = limited(*place.left * width, 0.02 * width, 0.98 * width - 40);
    if (place.right)
        d.right = limited(*place.right * width, 40, 0.96 * width);
    if (place.bottom)
        d.bottom = limited(*place.bottom * height, 20, 0.96 * height);
    return d;
}

double fontSize(double width, double height)
{
    const double m = std::min(width, height);
    double base = m < 400 ? 8 : m < 600 ? 10 : m < 900 ? 12 : 14;
    if (width > height)
        base += 2;
    return limited(m / 600 * base, 8, 20);
}

double opacity(double base, double width, double height)
{
    const double m = std::min(width, height);
    if (m < 400)
        return limited(base, 0.4, 0.8);
    if (m < 800)
        return limited(base, 0.3, 0.7);
    return limited(0.9 * base, 0.2, 0.6);
}

QString text(const QString &email, const QString &courseId) { return email + QStringLiteral(" | ") + courseId; }

} // namespace varnelo::WatermarkPlacement
