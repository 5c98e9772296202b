/*
 * Rebuilds the posterior table from the current base rates and the first symptomRowCount symptom
 * rows, keeping its pattern count as a double.
 */
#include "diagnosis/modLikely.h"

#include <span>

namespace orvex {

void modLikely::computePosteriorTable() {
    const modDisease& disease = disease_;
    std::span<const SymptomRow> rows(disease.symptomRows);
    posteriorTable = orvex::computePosteriorTable(
        disease.currentBaseRates(), rows.first(disease.symptomRowCount), disease.diseaseCount);
    tableSize = static_cast<double>(posteriorTable.size());
}

}  // namespace orvex
