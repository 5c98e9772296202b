// SHA-256 digests in lower-case hex: the checksums of a copied table and of a scenario's content.
#pragma once

#include <string>
#include <string_view>

namespace orvex::db {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // The digest of everything added, as 64 hex digits; the digest is then complete.
    std::string hex();

private:
    void* context_;
};

std::string sha256Hex(std::string_view bytes);

}  // namespace orvex::db
