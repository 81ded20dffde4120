// Salted password hashes: PBKDF2-HMAC-SHA256, stored as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#pragma once

#include <string>
#include <string_view>

namespace standin {

std::string hashPassword(std::string_view password);
// Constant-time comparison; false for a stored value of any other form.
bool verifyPassword(std::string_view password, std::string_view stored);

}  // namespace standin
