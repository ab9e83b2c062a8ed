#pragma once

#include <QString>

class CImportBuild;

// The last phase of an import, "Renumbering...": breaks self-parenting cycles with the user's consent, puts
// the individuals parents-first with the founders first, renumbers them and completes the record set with
// its derived records. Returns the import's result: an empty text, "Self parenting error" when the user
// keeps a cycle, "Cancelled" or an error.
QString PutImportInAncestralOrder(CImportBuild& build);

