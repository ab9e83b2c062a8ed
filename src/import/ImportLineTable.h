#pragma once

#include <QString>

class CImportBuild;
class CmnTextLineReader;
class QIODevice;
struct CmnTextEncoding;

// The first phases of an import: the column checks, which settle where each value is found and prepare the
// record set for the identifier kind, the names and the user fields; then the scan, which reads, splits and
// converts every data line of the file once into the stored lines.

// The first failed check's message, or an empty text once the record set is prepared.
QString CheckImportColumns(CImportBuild& build);
// "Scanning file...": every line of the reader, opened on the device in the encoding; an empty text, "Cancelled"
// or an error. A file in UTF-8 or a single-byte Latin codec is cut into blocks of whole lines that several
// threads convert side by side (fewer when threads cannot be started); the lines, their keys, numbers and
// warnings are those of a scan line by line, which every other file gets.
QString ScanImportFile(CImportBuild& build, const CmnTextEncoding& encoding, CmnTextLineReader& reader,
                       QIODevice& device);
// For tests: the bytes of a block of the parallel scan (0: the usual size).
void SetImportScanBlockBytesForTest(qint64 bytes);
