#pragma once

#include "RecordTypes.h"

#include "DocumentSettings.h"
#include "RecordPresentation.h"

#include <QVector>

class CRecordSet;

// View contexts of CollectViewPropertyCodes.
enum EViewContext : int {
    ViewContextRelations = 1,
    ViewContextMainList = 2,
    ViewContextTooltip = 3,
    ViewContextDetails = 4,
    ViewContextAllDetails = 5
};

// The property codes a table shows for records of a kind in a view context, in three ordered lists: the
// identity columns, the stored properties and the computed per-record properties. The document's column masks
// (through ColumnSetMask) and its compute settings govern every table alike. Statistics records show, among the
// stored properties, the statistics of the individuals' columns: in the listings those the document chooses, in
// the details every one the records hold, property by property in the listing's order.
void CollectViewPropertyCodes(const CRecordSet& recordSet, const DocumentGeneralSettings& settings, ERecordType kind,
                              int context, QVector<quint32>& identity, QVector<quint32>& stored,
                              QVector<quint32>& computed);

// The views' side of record presentation: relationship names from the analyses and the columns of record
// tooltips from the view property codes of the current document settings.
class CViewPresentationServices : public CRecordPresentationServices
{
public:
    QString RelationshipName(qint64 packedValue, bool precise) const override;
    QVector<quint32> TooltipPropertyCodes(const CRecordSet& recordSet, ERecordType type) const override;

    void SetDocumentSettings(const DocumentGeneralSettings& general) { settings = general; }

private:
    DocumentGeneralSettings settings;
};

// Installs the process's view presentation services (once; later calls return the same) and returns them.
CViewPresentationServices& InstallViewPresentationServices();
