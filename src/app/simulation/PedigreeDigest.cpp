/*
 * Folds the individuals, from record 1 upwards, into one running hash, in which each step starts
 * from the state the bytes before it left, so record order and field order both shape the result.
 */
#include "PedigreeDigest.h"

#include "Record.h"
#include "RecordSet.h"

#include <QByteArray>

namespace {

class CFnv1a
{
public:
    void Add(const char* bytes, int count)
    {
        for (int index = 0; index < count; ++index) {
            // The cast keeps bytes from 0x80 up, as in non-ASCII names, from sign-extending into
            // the upper hash bits where char is signed.
            hash ^= quint8(bytes[index]);
            hash *= 0x100000001b3ull;
        }
    }
    void Add(qint32 value)
    {
        const quint32 bits = quint32(value);
        // Shifts fix the byte order whatever the machine's own: 258 is added as 02 01 00 00.
        const char bytes[4] = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF),
                               char(bits >> 24)};
        Add(bytes, 4);
    }
    quint64 Value() const { return hash; }

private:
    quint64 hash = 0xcbf29ce484222325ull;
};

} // namespace

quint64 PedigreeDigest(const CRecordSet& recordSet)
{
    CFnv1a digest;
    for (qint32 number = 1; number <= recordSet.IndividualCount(); ++number) {
        const CRecordIndividual* individual = recordSet.IndividualRecord(number);
        const QByteArray name = recordSet.IndividualIdText(number).toUtf8();
        // The extra byte is the terminator that QByteArray keeps after its data; it separates the
        // name from the numbers.
        digest.Add(name.constData(), name.size() + 1);
        digest.Add(individual->SireNumber());
        digest.Add(individual->DamNumber());
        digest.Add(individual->Sex());
        digest.Add(individual->DateOfBirth().Year(eCmnCalendarGregorian));
        digest.Add(individual->DateOfDeath().Year(eCmnCalendarGregorian));
    }
    return digest.Value();
}
