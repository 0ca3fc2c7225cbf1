#pragma once
// Password checks and login tokens. Passwords are kept only as salted PBKDF2 hashes and
// compared in constant time; tokens come from the system's secure random source.

#include <string>
#include <string_view>

namespace varnelo::demo {

constexpr int kPasswordIterations = 100000;

// PBKDF2-HMAC-SHA256 of password with the hex salt, compared with the hex hash.
bool verifyPassword(std::string_view password, std::string_view saltHex, std::string_view hashHex);
// The same amount of work for a user name that does not exist, so timing tells nothing.
void spendPasswordCheckTime(std::string_view password);
// A fresh token: "|" + 40 random letters and digits + "|".
std::string newLoginToken();
// Constant-time equality for secrets.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace varnelo::demo
