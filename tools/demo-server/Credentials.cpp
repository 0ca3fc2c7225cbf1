/*
 * Derives a PBKDF2 hash from an offered password to compare with a stored one, and builds random
 * login tokens. Both password paths meet in verifyPassword, which decodes the salt and hash from
 * hex first; spendPasswordCheckTime sends it a fixed pair and drops the answer. Apart from those
 * constants nothing is kept between calls.
 */
#include "Credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace varnelo::demo {

namespace {
// An odd length or a non-hex character gives an empty vector, the same as empty input, so callers
// test only for empty. "7f" becomes 7 * 16 + 15 = 127.
std::vector<unsigned char> fromHex(std::string_view hex)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    if (hex.size() % 2)
        return {};
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}
} // namespace

bool verifyPassword(std::string_view password, std::string_view saltHex, std::string_view hashHex)
{
    const auto salt = fromHex(saltHex);
    const auto expected = fromHex(hashHex);
    if (salt.empty() || expected.empty())
        return false;
    // The stored hash sets the derived length, so both buffers match in the comparison.
    std::vector<unsigned char> derived(expected.size());
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()), kPasswordIterations,
                          EVP_sha256(), int(derived.size()), derived.data())
        != 1)
        return false;
    return CRYPTO_memcmp(derived.data(), expected.data(), expected.size()) == 0;
}

void spendPasswordCheckTime(std::string_view password)
{
    // These decode to 16 and 32 bytes; an empty one would return before the derivation.
    static const std::string salt(32, '0');
    static const std::string hash(64, '0');
    (void)verifyPassword(password, salt, hash);
}

std::string newLoginToken()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr unsigned kAlphabetSize = sizeof(alphabet) - 1; // 62
    std::string token = "|";
    while (token.size() < 41) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("no secure random source");
        for (unsigned char b : bytes) {
            // Reject the top values so that every letter is equally likely.
            if (b >= 248 || token.size() >= 41)
                continue;
            // Bytes 0 to 247 are four full rounds of 62.
            token += alphabet[b % kAlphabetSize];
        }
    }
    token += '|';
    return token;
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // The size test comes first because CRYPTO_memcmp reads the same count from both buffers.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace varnelo::demo
