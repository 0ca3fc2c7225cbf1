#pragma once
// Where the moving watermark goes and how it looks, worked out from the size of the area it
// covers: the 18 candidate places, which of them suit the window's orientation, the uniform
// pick among them, the distances from the area's edges with their limits, the font size, the
// text's opacity and the text itself. Plain arithmetic; the overlay's controller and the tests
// call it.

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace varnelo {

// One place: each set edge a fraction of the area's height (top, bottom) or width (left, right).
// An unset edge is free, so the label keeps its natural size against the set ones.
struct WatermarkPlace
{
    std::optional<double> top;
    std::optional<double> left;
    std::optional<double> right;
    std::optional<double> bottom;

    bool operator==(const WatermarkPlace &) const = default;
};

// A whole number from 0 up to, not including, bound (bound > 0).
using WatermarkRandom = std::function<int(int bound)>;

namespace WatermarkPlacement {

inline constexpr int kPlaceCount = 18;
// The place shown before the first jump.
inline constexpr WatermarkPlace kInitialPlace{0.1, 0.1, std::nullopt, std::nullopt};

// The candidate places in their fixed order; place n is places()[n - 1].
const std::array<WatermarkPlace, kPlaceCount> &places();
// Numbers (1 to 18) of the places allowed in a window of that orientation, in order. Portrait
// leaves out the places that fix only a side (9, 10); landscape those that fix only the top or
// the bottom (5 to 8). Should none qualify, all 18 are candidates.
QList<int> candidates(bool landscape);
// A place number drawn uniformly from candidates(landscape); the same may come twice in a row.
int choose(bool landscape, const WatermarkRandom &random);
// The process's random generator, unseeded.
WatermarkRandom systemRandom();

// The label's distances from the area's edges, in the area's units; unset where the place is.
struct Distances
{
    std::optional<double> top;
    std::optional<double> left;
    std::optional<double> right;
    std::optional<double> bottom;

    bool operator==(const Distances &) const = default;
};
// Whether the area can hold the label within its limits. Each edge keeps its label between a
// lower and an upper limit; below about 42 wide or 21 high the lower limit passes the upper,
// and such an area shows no label at all rather than one pushed out of it.
bool fits(double width, double height);
// top × H within 0.02 H to 0.98 H − 20; left × W within 0.02 W to 0.98 W − 40; right × W within
// 40 to 0.96 W; bottom × H within 20 to 0.96 H. Only meaningful where fits().
Distances distances(const WatermarkPlace &place, double width, double height);

// The smaller side over 600 times a base size for it (one step larger in a landscape area),
// within 8 to 20.
double fontSize(double width, double height);
// The base opacity within the range for the smaller side: 0.4–0.8 below 400, 0.3–0.7 below
// 800, and 90 % of it within 0.2–0.6 from 800.
double opacity(double base, double width, double height);

// "email | courseId", also when either is empty.
QString text(const QString &email, const QString &courseId);

} // namespace WatermarkPlacement

} // namespace varnelo
