/*
 * Turns the column specification of an import into one line of text and back, and supplies its
 * defaults and the display texts of column kinds and types. Reset fills a specification from the
 * current terminology and application settings; ReadImportColumnSpec starts from those defaults
 * and overwrites what the text names, so an item that is absent keeps its default.
 * WriteImportColumnSpec strips the characters that delimit the form, because the form has no
 * escaping. The numbers of kinds and types are what is stored, while the display texts change with
 * the terminology.
 */
#include "ImportColumns.h"

#include "CmnAppSettings.h"
#include "Terminology.h"

#include <QStringList>

namespace {

// Species word, male word, female word, male letter, female letter: the extra sex words of a species.
const char* const kSpeciesSexWords[] = {
    "DOG,DOG,BITCH,D,B",
    "COW,BULL,COW,B,C",
    "RABBIT,BUCK,DOE,B,D",
    "HORSE,STALLION,MARE,S,M",
    "SHEEP,RAM,EWE,R,E",
    "PIG,BOAR,SOW,B,S",
};

// Bounds the padding in ReadImportColumnSpec, so that a single item with a huge column number
// cannot grow the list without limit.
constexpr int kMaxColumnNumber = 255;

// Extends both lists with the words of the row whose first word is the current animal; without
// such a row they stay as they are. For COW the male list gains BULL and B, the female list COW
// and C. For HORSE, when M is already a male word, STALLION and MARE are added but neither S nor
// M: the letters go in as a pair or not at all.
void AddSpeciesSexWords(QStringList& male, QStringList& female)
{
    // Compared exactly, so the first word of each table row has to be in upper case.
    const QString animal = TermWord(TermAnimal, TermWordUpper);
    for (const char* row : kSpeciesSexWords) {
        const QStringList parts = QString::fromLatin1(row).split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (parts.value(0) != animal)
            continue;
        male.append(parts.value(1));
        female.append(parts.value(2));
        const QString maleLetter = parts.value(3), femaleLetter = parts.value(4);
        if (maleLetter.isEmpty() || femaleLetter.isEmpty())
            return;
        // A letter that already means a sex (the mare's M) would make the Sex column ambiguous.
        if (male.contains(maleLetter) || female.contains(maleLetter) || male.contains(femaleLetter)
            || female.contains(femaleLetter))
            return;
        male.append(maleLetter);
        female.append(femaleLetter);
        return;
    }
}

QString InputDatePattern()
{
    const CmnAppSettings* settings = CmnGetAppSettings();
    // Without application settings the pattern is that of a default-constructed settings object.
    return settings ? settings->inputDatePattern : CmnAppSettings().inputDatePattern;
}

// Works on its own copy of the value. A semicolon left inside would end the item early when the
// text is split again.
QString WithoutSeparators(QString value)
{
    return value.remove(QLatin1Char(':')).remove(QLatin1Char(';'));
}

// Parses "kind,type,label": "4,1,N/A" gives kind 4, type 1 and label N/A. Fewer than two commas,
// as in the empty text of a gap, give the default Ignore column.
ImportColumn ColumnFromText(const QString& text)
{
    const int first = text.indexOf(QLatin1Char(','));
    const int second = first < 0 ? -1 : text.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return ImportColumn();
    bool kindOk = false, typeOk = false;
    const int kind = text.left(first).trimmed().toInt(&kindOk);
    const int type = text.mid(first + 1, second - first - 1).trimmed().toInt(&typeOk);
    // Kind and type are each checked against their own range, not against each other: "5,1,X"
    // passes as a date of birth column of type Text. The bounds rely on both enumerations being
    // contiguous.
    if (!kindOk || !typeOk || kind < eImportColumnAnimalId || kind > eImportColumnIgnore || type < eImportColumnText
        || type > eImportColumnNumber)
        return ImportColumn();
    ImportColumn column;
    column.kind = kind;
    column.type = type;
    column.label = text.mid(second + 1);
    return column;
}

} // namespace

ImportColumnSpec::ImportColumnSpec()
{
    Reset();
}

// The words are copied as text, so a later change of terminology reaches an existing specification
// only through another call.
void ImportColumnSpec::Reset()
{
    caseSensitiveIds = false;
    nullId.clear();
    QStringList male{TermWord(TermMale, TermWordInitialOnly | TermWordUpper), TermWord(TermMale, TermWordUpper)};
    QStringList female{TermWord(TermFemale, TermWordInitialOnly | TermWordUpper),
                       TermWord(TermFemale, TermWordUpper)};
    // Has to follow the general words, since the species letters are checked against the initials
    // already in the lists.
    AddSpeciesSexWords(male, female);
    maleWords = male.join(QLatin1Char(','));
    femaleWords = female.join(QLatin1Char(','));
    columns.clear();
    dateFormat = InputDatePattern();
}

QString ImportColumnKindText(int kind)
{
    switch (kind) {
    case eImportColumnAnimalId: return TermWord(TermAnimal) + QStringLiteral(" ID");
    case eImportColumnSireId: return TermWord(TermSire) + QStringLiteral(" ID");
    case eImportColumnDamId: return TermWord(TermDam) + QStringLiteral(" ID");
    case eImportColumnSex: return TermWord(TermSex);
    case eImportColumnDateOfBirth: return TermWord(TermDateOfBirth);
    case eImportColumnName: return TermWord(TermName);
    case eImportColumnSireName: return TermWord(TermSire) + QLatin1Char(' ') + TermWord(TermName);
    case eImportColumnDamName: return TermWord(TermDam) + QLatin1Char(' ') + TermWord(TermName);
    case eImportColumnDateOfDeath: return TermWord(TermDateOfDeath);
    case eImportColumnAlive: return QStringLiteral("Alive?");
    case eImportColumnDead: return QStringLiteral("Dead?");
    case eImportColumnUserField: return QStringLiteral("User Field");
    case eImportColumnIgnore: return QStringLiteral("Ignore");
    default: return QString();
    }
}

QString ImportColumnTypeText(int type)
{
    switch (type) {
    case eImportColumnText: return QStringLiteral("Text");
    case eImportColumnDate: return QStringLiteral("Date");
    case eImportColumnInteger: return QStringLiteral("Integer");
    case eImportColumnNumber: return QStringLiteral("Number");
    default: return QString();
    }
}

QList<int> AllowedImportColumnTypes(int kind)
{
    switch (kind) {
    case eImportColumnAnimalId:
    case eImportColumnSireId:
    case eImportColumnDamId:
    case eImportColumnSex: return {eImportColumnText, eImportColumnInteger};
    case eImportColumnDateOfBirth:
    case eImportColumnDateOfDeath: return {eImportColumnDate};
    case eImportColumnName:
    case eImportColumnSireName:
    case eImportColumnDamName:
    case eImportColumnAlive:
    case eImportColumnDead: return {eImportColumnText};
    case eImportColumnUserField:
    case eImportColumnIgnore: return {eImportColumnText, eImportColumnDate, eImportColumnInteger, eImportColumnNumber};
    default: return {};
    }
}

QString WriteImportColumnSpec(const ImportColumnSpec& spec)
{
    QStringList items{QStringLiteral("0")};
    auto add = [&items](const QString& key, const QString& value) {
        items.append(key + QLatin1Char(':') + WithoutSeparators(value));
    };
    // Column numbers in the text start at 1, positions in the list at 0.
    for (int i = 0; i < spec.columns.size(); ++i) {
        const ImportColumn& column = spec.columns[i];
        add(QString::number(i + 1), QString::number(column.kind) + QLatin1Char(',') + QString::number(column.type)
                                        + QLatin1Char(',') + QString(column.label).remove(QLatin1Char(',')));
    }
    add(QStringLiteral("cs"), spec.caseSensitiveIds ? QStringLiteral("1") : QStringLiteral("0"));
    add(QStringLiteral("nullid"), spec.nullId);
    add(QStringLiteral("male"), spec.maleWords);
    add(QStringLiteral("female"), spec.femaleWords);
    add(QStringLiteral("dateformat"), spec.dateFormat);
    return items.join(QLatin1Char(';'));
}

bool ReadImportColumnSpec(ImportColumnSpec& spec, const QString& text)
{
    // Comes before the version check, so a refused text also leaves the defaults behind.
    spec.Reset();
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // An empty text splits into one empty part and is refused here too. The version is not
    // trimmed, so " 0" fails.
    if (parts.isEmpty() || parts.first() != QLatin1String("0"))
        return false;

    QStringList columnTexts;
    for (int i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // The first colon ends the key. An item with nothing after it, such as "nullid:", still
        // counts and replaces the default with an empty value.
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = part.left(colon).toLower();
        const QString value = part.mid(colon + 1).trimmed();
        if (key.isEmpty())
            continue;
        if (key == QLatin1String("cs")) {
            // Text that is not a number converts to 0 and so reads as false.
            spec.caseSensitiveIds = value.toInt() != 0;
        } else if (key == QLatin1String("nullid")) {
            spec.nullId = value;
        } else if (key == QLatin1String("male")) {
            spec.maleWords = value;
        } else if (key == QLatin1String("female")) {
            spec.femaleWords = value;
        } else if (key == QLatin1String("dateformat")) {
            spec.dateFormat = value;
        } else if (key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9')) {
            // A key such as "3x" converts to 0 and is skipped by the range check.
            const int number = key.toInt();
            if (number < 1 || number > kMaxColumnNumber)
                continue;
            // Items may come in any order; a repeated number overwrites the earlier text.
            // "0;3:1,1,ID" pads two empty texts, giving two Ignore columns before the identifier
            // column.
            while (columnTexts.size() < number)
                columnTexts.append(QString());
            columnTexts[number - 1] = value;
        }
    }
    for (const QString& columnText : columnTexts)
        spec.columns.append(ColumnFromText(columnText));
    return true;
}
