#pragma once
// The client's versions, in one place: the package version the server is told (from the
// build), the user agent of the login and sync requests, and the window's title.

namespace varnelo::version {

// "1.7.0"; the project's version in the build.
inline constexpr const char *kPackage = VARNELO_VERSION;
inline constexpr const char *kUserAgent = "varnelo-Online/1.7";
inline constexpr const char *kTitle = "varnelo online v2.1";

namespace detail {
// Whether the text after the agent's "/" is the package version's "major.minor".
constexpr bool namesMajorMinor(const char *agent, const char *package)
{
    while (*agent && *agent != '/')
        ++agent;
    if (!*agent)
        return false;
    ++agent;
    int dots = 0;
    for (; *package && !(*package == '.' && ++dots == 2); ++package, ++agent)
        if (*agent != *package)
            return false;
    return *agent == '\0';
}
} // namespace detail

static_assert(detail::namesMajorMinor(kUserAgent, kPackage), "the user agent names another version than the package");

} // namespace varnelo::version
