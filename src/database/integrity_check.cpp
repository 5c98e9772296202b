/*
 * Runs the backend's integrity job, either directly or on a thread whose result is collected once
 * and kept.
 */
#include "database/integrity_check.h"

namespace orvex::db {

std::optional<EngineError> checkIntegrity(Backend& backend) {
    auto job = backend.integrityJob();
    if (!job) return std::nullopt;
    return job();
}

IntegrityCheck::IntegrityCheck(Backend& backend) : started_(std::chrono::steady_clock::now()) {
    auto job = backend.integrityJob();
    if (!job) {
        // The outer optional says the verdict is known, the empty inner one that there is no
        // fault.
        verdict_.emplace();
        return;
    }
    running_ = std::async(std::launch::async, [job = std::move(job), this] {
        auto verdict = job();
        // Set before the future becomes ready, so a caller that has seen finished() reads a
        // settled value.
        duration_ = std::chrono::steady_clock::now() - started_;
        return verdict;
    });
}

IntegrityCheck::~IntegrityCheck() {
    if (running_.valid()) running_.wait();
}

bool IntegrityCheck::finished() const {
    return verdict_ || running_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const std::optional<EngineError>& IntegrityCheck::verdict() {
    if (!verdict_) verdict_.emplace(running_.get());
    return *verdict_;
}

}  // namespace orvex::db
