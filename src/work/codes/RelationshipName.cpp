#include "RelationshipName.h"

#include "RecordPresentation.h"

namespace {

enum ESexForm { Male, Female, Unknown };

// Words of the closest generation (the smaller count 1) by the distance r and the sex.
QString LinealOrCollateralWord(int r, bool below, bool collateral, ESexForm sex)
{
    static const char* const kWords[4][3][3] = {
        // below, not collateral
        {{"Son", "Daughter", "Child"}, {"Grandson", "Granddaughter", "Grandchild"},
         {"G-Grandson", "G-Granddaughter", "G-Grandchild"}},
        // below, collateral
        {{"Nephew", "Niece", "Nephew/Niece"}, {"Grandnephew", "Grandniece", "Grandnephew/niece"},
         {"G-Grandnephew", "G-Grandniece", "G-Grandnephew/niece"}},
        // above, not collateral
        {{"Father", "Mother", "Parent"}, {"Grandfather", "Grandmother", "Grandparent"},
         {"G-Grandfather", "G-Grandmother", "G-Grandparent"}},
        // above, collateral
        {{"Uncle", "Aunt", "Uncle/Aunt"}, {"Great Uncle", "Great Aunt", "Great Uncle/Aunt"},
         {"G2 Uncle", "G2 Aunt", "G2 Uncle/Aunt"}},
    };
    static const char* const kFarWords[4][3] = {
        {"G%1-Grandson", "G%1-Granddaughter", "G%1-Grandchild"},
        {"G%1-Grandnephew", "G%1-Grandniece", "G%1-Grandnephew/niece"},
        {"G%1-Grandfather", "G%1-Grandmother", "G%1-Grandparent"},
        {"G%1 Uncle", "G%1 Aunt", "G%1 Uncle/Aunt"},
    };
    const int column = (below ? 0 : 2) + (collateral ? 1 : 0);
    if (r <= 3)
        return QString::fromLatin1(kWords[column][r - 1][sex]);
    // Only the uncle forms count one more: G2 Uncle is three generations away, G2-Grandfather four.
    const int number = column == 3 ? r - 1 : r - 2;
    return QString::fromLatin1(kFarWords[column][sex]).arg(number);
}

QString Ordinal(qint64 m, bool explicitForm)
{
    switch (m) {
    case 2: return explicitForm ? QStringLiteral("1st ") : QString();
    case 3: return QStringLiteral("2nd ");
    case 4: return QStringLiteral("3rd ");
    default: {
        // English ordinals: 21st, 22nd, 23rd, but 11th, 12th and 13th.
        const qint64 n = m - 1;
        const char* suffix = "th";
        if (n % 100 < 11 || n % 100 > 13) {
            switch (n % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
            }
        }
        return QStringLiteral("%1%2 ").arg(n).arg(QLatin1String(suffix));
    }
    }
}

QString Removed(qint64 r)
{
    switch (r) {
    case 1: return QStringLiteral(" Once Removed");
    case 2: return QStringLiteral(" Twice Removed");
    case 3: return QStringLiteral(" Thrice Removed");
    default: return QStringLiteral(" %1 Times Removed").arg(r);
    }
}

} // namespace

QString RelationshipName(const CRelationshipValue& relationship, bool explicitForm)
{
    // Counts are unsigned 27-bit fields; widen so that no difference overflows.
    const qint64 up = relationship.firstCount;
    const qint64 down = relationship.secondCount;
    const qint64 m = qMin(up, down);
    const qint64 r = qAbs(up - down);
    const bool below = up < down;
    const bool collateral = relationship.flags & 4;
    const ESexForm sex = (relationship.flags & 1) ? Male : ((relationship.flags & 2) ? Female : Unknown);

    QString prefix;
    if (relationship.kind == 1)
        prefix = QStringLiteral("Half ");
    else if (relationship.kind == 2 && explicitForm)
        prefix = QStringLiteral("Full ");

    // Zero counts come from no search: a value that names no relationship (an empty cell of a damaged file).
    if (m < 1)
        return QString();
    if (m != 1) {
        QString name = prefix + Ordinal(m, explicitForm) + QStringLiteral("Cousin");
        if (r > 0)
            name += Removed(r);
        return name;
    }
    if (r == 0) {
        static const char* const kSiblings[3] = {"Brother", "Sister", "Sibling"};
        return prefix + QString::fromLatin1(kSiblings[sex]);
    }
    const QString word = LinealOrCollateralWord(int(r), below, collateral, sex);
    return collateral ? prefix + word : word;
}

QString RelationshipName(qint64 packedValue, bool explicitForm)
{
    return RelationshipName(UnpackRelationshipValue(packedValue), explicitForm);
}

bool IsCloserRelationship(const CRelationshipValue& a, const CRelationshipValue& b)
{
    return CompareRelationshipValues(a, b);
}
