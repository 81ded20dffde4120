/*
 * Turns a password into a salted text for storage and checks a password against such a text.
 * Hashing draws a random salt and joins scheme, iteration count, salt and hash with '$'; checking
 * splits the text again, derives with the salt and count found there, and compares. Both go
 * through the same derivation, which throws when OpenSSL reports failure, so a check can throw as
 * well as answer false.
 */
#include "password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace standin {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Used for new hashes; a check takes the count from the stored text, so a change here leaves older
// hashes valid.
constexpr int kIterations = 20000;
constexpr size_t kSaltBytes = 16;
// A change here makes earlier stored hashes fail the length test in verifyPassword.
constexpr size_t kHashBytes = 32;

std::string toHex(const unsigned char *data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xf];
    }
    return out;
}

bool fromHex(std::string_view hex, std::vector<unsigned char> &out) {
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops at the first bad digit without an error: "4g" gives 4 with ptr one
        // short, hence the second test.
        if (ec != std::errc() || ptr != hex.data() + i + 2)
            return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char> &salt, int iterations) {
    std::vector<unsigned char> hash(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(hash.size()),
                          hash.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return hash;
}

}  // namespace

std::string hashPassword(std::string_view password) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    const auto hash = derive(password, salt, kIterations);
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + toHex(salt.data(), salt.size()) + "$" +
           toHex(hash.data(), hash.size());
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = stored.find('$', start);
        parts.push_back(stored.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // A text without '$' gives one part and an extra '$' gives five; both are refused here.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    int iterations = 0;
    const auto [ptr, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // The upper bound limits how long one check can run.
    if (ec != std::errc() || ptr != parts[1].data() + parts[1].size() || iterations < 1 || iterations > 10'000'000)
        return false;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    if (!fromHex(parts[2], salt) || !fromHex(parts[3], expected) || expected.size() != kHashBytes)
        return false;
    const auto actual = derive(password, salt, iterations);
    // Both buffers hold kHashBytes here: derive sizes its result so, and expected was tested
    // above.
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

}  // namespace standin
