// The statuses of a patient. The outcomes end an episode and become the trial's Result.
#pragma once

#include <string_view>

namespace orvex::outcome {

inline constexpr std::string_view dead = "Dead";
inline constexpr std::string_view saved = "Saved";
inline constexpr std::string_view correctTreatment = "Correct Treatment";
inline constexpr std::string_view wrongTreatment = "Wrong Treatment";
inline constexpr std::string_view diagnosedRight = "Diagnosed Right";
inline constexpr std::string_view diagnosedWrong = "Diagnosed Wrong";
inline constexpr std::string_view timeEnd = "Time End";
inline constexpr std::string_view abortedByOptions = "Aborted by Options";

// Before and during an episode.
inline constexpr std::string_view untreated = "Untreated";
inline constexpr std::string_view underSurveillance = "Under Surveillance";

// The outcomes that count the patient as saved (the health award, the trial's Saved field).
constexpr bool savesPatient(std::string_view status) {
    return status == saved || status == correctTreatment || status == diagnosedRight;
}

}  // namespace orvex::outcome
