#include "diagnosis/modLikely.h"

#include "shell/app.h"

namespace orvex {

void modLikely::computePosteriorTable() {
    const modDisease& disease = app_.disease;
    std::span<const SymptomRow> rows(disease.symptomRows);
    posteriorTable = orvex::computePosteriorTable(disease.currentBaseRates(),
                                                  rows.first(disease.symptomRowCount),
                                                  disease.diseaseCount);
    tableSize = static_cast<double>(posteriorTable.size());
}

}  // namespace orvex
