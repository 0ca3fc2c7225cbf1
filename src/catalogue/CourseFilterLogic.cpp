/*
 * Derives chips, section filters, badges and course kinds from course names by looking for
 * keywords in the lower-case name. Each public function lowers the name once and walks one of the
 * constant tables below, through containsAny() or matchesLower(). Filter rules are looked up by
 * label and a course may satisfy several, while badges and kinds take the first row that fits, so
 * row order matters there. Nothing is kept between calls except the tables and the list built by
 * courseKinds(). The tables are filled during static initialisation, so no static initialiser in
 * another source file may call in here.
 */
#include "catalogue/CourseFilterLogic.h"

#include "core/LogChannels.h"

#include <vector>

namespace varnelo {

namespace {

// ---- the tables ----

const QStringList kFilterLabels = {
    QStringLiteral("ทั้งหมด"),  QStringLiteral("ฟิสิกส์"),      QStringLiteral("คณิตศาสตร์"), QStringLiteral("ชีววิทยา"),
    QStringLiteral("เคมี"),    QStringLiteral("ภาษาอังกฤษ"), QStringLiteral("ภาษาไทย"),  QStringLiteral("สังคม"),
    QStringLiteral("TGAT"),   QStringLiteral("TPAT 1"),    QStringLiteral("TPAT 3"),   QStringLiteral("TPAT 4"),
    QStringLiteral("TPAT 5"), QStringLiteral("NETSAT"),    QStringLiteral("สอวน."),    QStringLiteral("ทบทวน"),
};

// Ties a chip label to the words that place a course under it. The label doubles as the lookup key
// in ruleFor(), so it must equal the text in kFilterLabels exactly.
struct FilterRule
{
    QString label;
    QStringList keywords;     // when narrowing a section
    QStringList chipKeywords; // when deciding whether to offer the chip; empty: the same
};

// Keywords must be written in lower case, since they are compared case-sensitively with a lowered
// name; "TGAT" as a keyword would never match. One keyword is enough, so their order within a row
// has no effect.
const std::vector<FilterRule> kFilterRules = {
    {QStringLiteral("ฟิสิกส์"), {QStringLiteral("ฟิสิกส์"), QStringLiteral("physics")}, {}},
    {QStringLiteral("คณิตศาสตร์"), {QStringLiteral("คณิต"), QStringLiteral("math"), QStringLiteral("คณิตศาสตร์")}, {}},
    {QStringLiteral("ชีววิทยา"), {QStringLiteral("ชีววิทยา"), QStringLiteral("biology"), QStringLiteral("ชีว")}, {}},
    {QStringLiteral("เคมี"), {QStringLiteral("เคมี"), QStringLiteral("chemistry")}, {}},
    {QStringLiteral("ภาษาอังกฤษ"),
     {QStringLiteral("ภาษาอังกฤษ"), QStringLiteral("english"), QStringLiteral("อังกฤษ")},
     {}},
    {QStringLiteral("ภาษาไทย"), {QStringLiteral("ภาษาไทย"), QStringLiteral("ไทย"), QStringLiteral("thai")}, {}},
    {QStringLiteral("สังคม"), {QStringLiteral("สังคม"), QStringLiteral("สังคมศึกษา"), QStringLiteral("social")}, {}},
    {QStringLiteral("TGAT"), {QStringLiteral("tgat"), QStringLiteral("gat")}, {}},
    {QStringLiteral("TPAT 1"), {QStringLiteral("tpat 1"), QStringLiteral("tpat1")}, {}},
    {QStringLiteral("TPAT 3"), {QStringLiteral("tpat 3"), QStringLiteral("tpat3")}, {}},
    {QStringLiteral("TPAT 4"), {QStringLiteral("tpat 4"), QStringLiteral("tpat4")}, {}},
    {QStringLiteral("TPAT 5"), {QStringLiteral("tpat 5"), QStringLiteral("tpat5")}, {}},
    {QStringLiteral("NETSAT"), {QStringLiteral("netsat"), QStringLiteral("net sat")}, {}},
    {QStringLiteral("สอวน."), {QStringLiteral("สอวน"), QStringLiteral("โอลิมปิก"), QStringLiteral("olympic")}, {}},
    {QStringLiteral("ทบทวน"),
     {QStringLiteral("ทบทวน"), QStringLiteral("review"), QStringLiteral("ทบทวนบทเรียน")},
     {QStringLiteral("ทบทวน")}},
};

// The colour is 0xAARRGGBB; every row has alpha FF, fully opaque.
struct TagColor
{
    QString label;
    QRgb color;
};

// Not every chip label has a row: "ภาษาไทย", "สังคม", "NETSAT" and "สอวน." get kOtherTagColor from
// tagColor().
const std::vector<TagColor> kTagColors = {
    {QStringLiteral("ทั้งหมด"), 0xFF2196F3},    {QStringLiteral("ฟิสิกส์"), 0xFF9C27B0},
    {QStringLiteral("คณิตศาสตร์"), 0xFFF44336}, {QStringLiteral("ชีววิทยา"), 0xFF8BC34A},
    {QStringLiteral("เคมี"), 0xFFFFC107},      {QStringLiteral("ภาษาอังกฤษ"), 0xFF448AFF},
    {QStringLiteral("TGAT"), 0xFF3F51B5},     {QStringLiteral("TPAT 1"), 0xFFFF5722},
    {QStringLiteral("TPAT 3"), 0xFF00BCD4},   {QStringLiteral("TPAT 4"), 0xFFE91E63},
    {QStringLiteral("TPAT 5"), 0xFF795548},   {QStringLiteral("ทบทวน"), 0xFF009688},
};
constexpr QRgb kOtherTagColor = 0xFF9E9E9E;
// Border and text of a chip that is not selected, whatever its label.
constexpr QRgb kChipGreyBorder = 0xFFE0E0E0;
constexpr QRgb kChipGreyText = 0xFF616161;

// One badge with the words that earn it; badge is the text shown and may differ from the chip
// label, as "อังกฤษ" does from "ภาษาอังกฤษ".
struct CategoryRow
{
    QStringList keywords;
    QString badge;
    QRgb color;
};

// Row order decides when a name fits several rows. The exam and Buffet rows stand before the
// subjects, so "TPAT 3 Physics" gets the TPAT 3 badge and "Buffet Math" gets Buffet; moving a
// subject row up would change such badges.
const std::vector<CategoryRow> kCardCategories = {
    {{QStringLiteral("tpat 1"), QStringLiteral("tpat1")}, QStringLiteral("TPAT 1"), 0xFFE64A19},
    {{QStringLiteral("tpat 3"), QStringLiteral("tpat3")}, QStringLiteral("TPAT 3"), 0xFF0097A7},
    {{QStringLiteral("tpat 4"), QStringLiteral("tpat4")}, QStringLiteral("TPAT 4"), 0xFFC2185B},
    {{QStringLiteral("tpat 5"), QStringLiteral("tpat5")}, QStringLiteral("TPAT 5"), 0xFF5D4037},
    {{QStringLiteral("t-gat"), QStringLiteral("tgat")}, QStringLiteral("TGAT"), 0xFF303F9F},
    {{QStringLiteral("บุฟเฟ่ต์"), QStringLiteral("buffet")}, QStringLiteral("Buffet"), 0xFFF57C00},
    {{QStringLiteral("คณิตศาสตร์"), QStringLiteral("math"), QStringLiteral("คณิต")},
     QStringLiteral("คณิตศาสตร์"),
     0xFF7B1FA2},
    {{QStringLiteral("ฟิสิกส์"), QStringLiteral("physics")}, QStringLiteral("ฟิสิกส์"), 0xFFD32F2F},
    {{QStringLiteral("ชีววิทยา"), QStringLiteral("biology"), QStringLiteral("ชีว")}, QStringLiteral("ชีววิทยา"), 0xFF689F38},
    {{QStringLiteral("เคมี"), QStringLiteral("chemistry")}, QStringLiteral("เคมี"), 0xFFFFA000},
    {{QStringLiteral("ภาษาอังกฤษ"), QStringLiteral("english"), QStringLiteral("อังกฤษ")},
     QStringLiteral("อังกฤษ"),
     0xFF2962FF},
    {{QStringLiteral("ภาษาไทย"), QStringLiteral("ไทย"), QStringLiteral("thai")}, QStringLiteral("ภาษาไทย"), 0xFF512DA8},
    {{QStringLiteral("สังคม"), QStringLiteral("social"), QStringLiteral("สังคมศึกษา")},
     QStringLiteral("สังคม"),
     0xFF616161},
    {{QStringLiteral("netsat"), QStringLiteral("net sat")}, QStringLiteral("NETSAT"), 0xFF388E3C},
    {{QStringLiteral("สอวน"), QStringLiteral("โอลิมปิก"), QStringLiteral("olympic")},
     QStringLiteral("สอวน."),
     0xFF1976D2},
    {{QStringLiteral("ทบทวน"), QStringLiteral("review"), QStringLiteral("ทบทวนบทเรียน")},
     QStringLiteral("ทบทวน"),
     0xFF00796B},
};
// Used when no row fits. It has the same green as the NETSAT row, so only the badge text tells the
// two apart.
const CardCategory kOtherCategory{QStringLiteral("อื่นๆ"), QColor::fromRgba(0xFF388E3C)};
const CardCategory kExpiredCategory{QStringLiteral("หมดอายุ"), QColor::fromRgba(0xFF9E9E9E)};

// Holds a complete CourseKind, which courseKind() and courseKinds() copy out as it stands.
struct KindRow
{
    QStringList keywords;
    CourseKind kind;
};

// The first fitting row wins here too: "Basic Mock" contains both "basic" and "mock" and lands in
// "ปูพื้นฐาน". The row order is also the display order that courseKinds() returns.
const std::vector<KindRow> kKinds = {
    {{QStringLiteral("ปูพื้นฐาน"), QStringLiteral("พื้นฐาน"), QStringLiteral("basic")},
     {QStringLiteral("ปูพื้นฐาน"), QColor::fromRgba(0xFF1E88E5), QStringLiteral("graduation-cap-outline")}},
    {{QStringLiteral("สรุปเข้ม"), QStringLiteral("summary"), QStringLiteral("speed up"), QStringLiteral("สรุป"),
      QStringLiteral("entrance"), QStringLiteral("intensive")},
     {QStringLiteral("สรุปเข้ม"), QColor::fromRgba(0xFFFB8C00), QStringLiteral("lightning")}},
    {{QStringLiteral("ตะลุยโจทย์"), QStringLiteral("advanced"), QStringLiteral("สอวน"), QStringLiteral("natsat"),
      QStringLiteral("avatar")},
     {QStringLiteral("ตะลุยโจทย์"), QColor::fromRgba(0xFF8E24AA), QStringLiteral("quiz-sheet")}},
    {{QStringLiteral("mock")},
     {QStringLiteral("MockTest"), QColor::fromRgba(0xFFE53935), QStringLiteral("assignment-sheet")}},
};
const CourseKind kOtherKind{QStringLiteral("อื่นๆ"), QColor::fromRgba(0xFF43A047), QStringLiteral("graduation-cap")};

// ---- matching ----

bool containsAny(const QString &lowerName, const QStringList &keywords)
{
    // The test finds keywords inside longer words as well. An empty keyword would match every
    // name, so none may be put in a table.
    for (const QString &keyword : keywords)
        if (lowerName.contains(keyword))
            return true;
    // Also the result for an empty keyword list, which is why matchesLower() must replace an empty
    // chipKeywords before calling.
    return false;
}

// Finds the rule by exact, case-sensitive label. The pointer leads into kFilterRules and stays
// valid because that table never changes. "ทั้งหมด" has no rule, so it gives nullptr just like an
// unknown label.
const FilterRule *ruleFor(const QString &label)
{
    for (const FilterRule &rule : kFilterRules)
        if (rule.label == label)
            return &rule;
    return nullptr;
}

// Expects a name that is already lowered, so that offeredChips() can lower each name once and test
// it against many labels.
bool matchesLower(const QString &lowerName, const QString &label, bool forChip)
{
    const FilterRule *rule = ruleFor(label);
    // A label without a rule serves as its own keyword. "ทั้งหมด" gets no special treatment here,
    // so offeredChips() and filterCourses() handle it before they match.
    if (!rule)
        return lowerName.contains(label.toLower());
    // chipKeywords count only for a chip and only when given. For "Physics Review" and the label
    // "ทบทวน", the section test finds "review" and passes, while the chip test looks for the Thai
    // word alone and fails.
    return containsAny(lowerName, forChip && !rule->chipKeywords.isEmpty() ? rule->chipKeywords : rule->keywords);
}

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

// Relies on "ทั้งหมด" being the first entry of kFilterLabels; another entry put before it would
// become the label that means no filter.
const QString &CourseFilterLogic::allLabel() { return kFilterLabels.first(); }

const QStringList &CourseFilterLogic::filterLabels() { return kFilterLabels; }

bool CourseFilterLogic::courseMatchesCategory(const QString &name, const QString &label)
{
    return matchesLower(lowerName(name), label, false);
}

bool CourseFilterLogic::courseOffersChip(const QString &name, const QString &label)
{
    return matchesLower(lowerName(name), label, true);
}

// Walks the labels in the outer loop, so the chips follow the table order and not the order of the
// courses. {"Review", "Physics 1"} gives "ทั้งหมด" and "ฟิสิกส์": "Review" alone offers no chip.
// An empty list gives just "ทั้งหมด".
QStringList CourseFilterLogic::offeredChips(const QStringList &courseNames)
{
    QStringList lowerNames;
    lowerNames.reserve(courseNames.size());
    for (const QString &name : courseNames)
        lowerNames.append(lowerName(name));
    QStringList chips{allLabel()};
    for (const QString &label : kFilterLabels) {
        if (label == allLabel())
            continue;
        for (const QString &name : lowerNames) {
            if (matchesLower(name, label, true)) {
                chips.append(label);
                // One fitting course is enough; going on would add the same chip again for each
                // further match.
                break;
            }
        }
    }
    return chips;
}

// Tests each course first against the search and then against the filter, and logs the outcome for
// each one. With filter "เคมี" and query "m.1", a course "Chemistry M.1" is kept: the lowered name
// contains both "m.1" and "chemistry".
QList<CourseModel> CourseFilterLogic::filterCourses(const QList<CourseModel> &courses, const QString &filter,
                                                    bool isExpired, const std::optional<QString> &searchQuery)
{
    // A missing and an empty query both switch the search off. The query is not trimmed, so a
    // single space is searched for like any other text.
    const bool searching = searchQuery && !searchQuery->isEmpty();
    const QString query = searching ? searchQuery->toLower() : QString();
    const bool everyCategory = filter == allLabel();
    // Looked up once for all courses. It is nullptr both for "ทั้งหมด" and for a label without a
    // rule; everyCategory tells the two cases apart below.
    const FilterRule *rule = everyCategory ? nullptr : ruleFor(filter);
    const QString lowerFilter = filter.toLower();

    // The texts go into one arg() call, which replaces all places in a single pass, so a "%2"
    // typed into the search is not taken for a placeholder.
    logs::debug(QStringLiteral("🔍 Starting filter: %1 | isExpired: %2 | searchQuery: %3")
                    .arg(quoted(filter), isExpired ? QStringLiteral("true") : QStringLiteral("false"),
                         searching ? quoted(*searchQuery) : QStringLiteral("null")));

    QList<CourseModel> kept;
    for (const CourseModel &course : courses) {
        const QString name = lowerName(course.name);
        // The course drops out only when both name and description lack the query; a hit in either
        // is enough.
        if (searching && !name.contains(query) && !course.description.toLower().contains(query)) {
            logs::debug(QStringLiteral("❌ %1 - search %2 is in neither name nor description")
                            .arg(quoted(course.name), quoted(*searchQuery)));
            continue;
        }
        // Gives the same answer as matchesLower() with forChip false, without repeating the rule
        // lookup for each course.
        if (!everyCategory && !(rule ? containsAny(name, rule->keywords) : name.contains(lowerFilter))) {
            logs::debug(QStringLiteral("❌ %1 - not in category %2").arg(quoted(course.name), quoted(filter)));
            continue;
        }
        logs::debug(QStringLiteral("✅ %1 - passed").arg(quoted(course.name)));
        kept.append(course);
    }

    logs::debug(QStringLiteral("📋 Filtered courses: %1").arg(kept.size()));
    // The name is filled in last, so a percent sign in it cannot swallow the row number.
    for (qsizetype i = 0; i < kept.size(); ++i)
        logs::debug(QStringLiteral("  %1. %2").arg(i + 1).arg(kept.at(i).name));
    logs::debug(QStringLiteral("════════════════════════════════════════"));
    return kept;
}

QColor CourseFilterLogic::tagColor(const QString &label)
{
    for (const TagColor &row : kTagColors)
        if (row.label == label)
            return QColor::fromRgba(row.color);
    return QColor::fromRgba(kOtherTagColor);
}

ChipStyle CourseFilterLogic::chipStyle(const QString &label, bool selected)
{
    // Two copies of the colour are needed: background is made translucent while c stays opaque for
    // border and text.
    const QColor c = tagColor(label);
    QColor background = c;
    // Only the alpha changes: 0.2 is about 51 of 255 for the selected chip, and 0.1 is half as
    // strong.
    background.setAlphaF(selected ? 0.2f : 0.1f);
    ChipStyle style;
    style.background = background;
    style.border = selected ? c : QColor::fromRgba(kChipGreyBorder);
    style.text = selected ? c : QColor::fromRgba(kChipGreyText);
    style.bold = selected;
    return style;
}

// With "เคมี" selected, choosing "เคมี" returns "ทั้งหมด" and choosing "ฟิสิกส์" returns
// "ฟิสิกส์". Choosing "ทั้งหมด" returns "ทั้งหมด" in either case.
QString CourseFilterLogic::filterAfterChipTap(const QString &label, const QString &selectedFilter)
{
    return label == selectedFilter ? allLabel() : label;
}

CardCategory CourseFilterLogic::cardCategory(const QString &name, bool expired)
{
    // Must come before the table, or an expired "Physics" course would show its subject badge.
    if (expired)
        return kExpiredCategory;
    const QString lower = lowerName(name);
    for (const CategoryRow &row : kCardCategories)
        if (containsAny(lower, row.keywords))
            return {row.badge, QColor::fromRgba(row.color)};
    return kOtherCategory;
}

// Names the single group for a course: "Physics Speed Up" contains "speed up" and becomes
// "สรุปเข้ม", while plain "Physics" fits no row and becomes kOtherKind.
CourseKind CourseFilterLogic::courseKind(const QString &name)
{
    const QString lower = lowerName(name);
    for (const KindRow &row : kKinds)
        if (containsAny(lower, row.keywords))
            return row.kind;
    return kOtherKind;
}

const QList<CourseKind> &CourseFilterLogic::courseKinds()
{
    // Built on the first call from kKinds, so a new row there appears here by itself. The list is
    // static, so the returned reference stays valid.
    static const QList<CourseKind> kinds = [] {
        QList<CourseKind> list;
        for (const KindRow &row : kKinds)
            list.append(row.kind);
        // The fallback is not a row of kKinds and has to be added by hand, last; without it the
        // courses that courseKind() puts there would have no group in this list.
        list.append(kOtherKind);
        return list;
    }();
    return kinds;
}

} // namespace varnelo
