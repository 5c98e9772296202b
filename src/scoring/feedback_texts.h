// The comparison the feedback panel shows when an episode ends, as the texts of its labels. The
// panel writes its labels from one of these and the trial record stores the same one, so what
// the participant saw and what the record holds cannot differ.
#pragma once

#include <string>

namespace orvex {

// Each field is named after the dataTrial column that stores it.
struct FeedbackTexts {
    std::string guess;             // the committed diagnosis, or "None" without a commit
    std::string guessBelief;       // the belief in the guess; empty without a commit
    std::string diseaseBelief;     // the belief in the actual disease
    std::string pGuess;            // p(guess given the symptoms); empty without a commit
    std::string pDisease;          // p(actual disease given the symptoms)
    std::string lastTreatment;     // the episode's last prescription; empty without one
    std::string correctTreatment;  // the patient's best treatment, shown or not
    std::string pLastHeal, pCorrectHeal;
    // Written only while the risk factor applies; otherwise they keep what an earlier episode
    // left, as the panel's labels do.
    std::string pLastHarm, pCorrectHarm;
};

}  // namespace orvex
