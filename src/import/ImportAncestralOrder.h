#pragma once

#include <QString>

class CImportBuild;

// The last phases of an import. "Renumbering...": breaks self-parenting cycles with the user's consent, puts
// the individuals parents-first with the founders first and renumbers them; an empty text, "Self parenting
// error" when the user keeps a cycle, "Cancelled" or an error.
QString PutImportInAncestralOrder(CImportBuild& build);
// Then completes the record set with its derived records; the import's result.
QString BuildImportDerivedRecords(CImportBuild& build);
