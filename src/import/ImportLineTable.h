#pragma once

#include <QString>

class CImportBuild;
class CmnTextLineReader;
class QIODevice;

// The first phases of an import: the column checks, which settle where each value is found and prepare the
// record set for the identifier kind, the names and the user fields; then the scan, which reads, splits and
// converts every data line of the file once into the stored lines.

// The first failed check's message, or an empty text once the record set is prepared.
QString CheckImportColumns(CImportBuild& build);
// "Scanning file...": every line of the reader; an empty text, "Cancelled" or an error.
QString ScanImportFile(CImportBuild& build, CmnTextLineReader& reader, QIODevice& device);
