#pragma once
// The API origin's endpoints: login, the sync events (SYNC, PLAYING, LOGOUT), last play and
// the document link, plus the few web pages the client opens in a browser.

#include <QString>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace varnelo::demo {

class AccountStore;

struct ApiRoutesConfig
{
    QString baseUrl;            // the API origin, as the client knows it
    QString documentFileOrigin; // where download links point
    std::string loginPathToken;
    std::string syncPathToken;
    std::string lastPlayPathToken;
    std::string printDocumentPathToken;
    std::string tabletDocumentPathToken;
    QString mediaDir;
};

// Interval keys of the login and sync replies.
constexpr int kSyncSecondsForStandby = 180;
constexpr int kSyncSecondsForVideo = 15;

class ApiRoutes
{
public:
    ApiRoutes(ApiRoutesConfig config, AccountStore &store);
    // Registers the handlers on server; this object must outlive it.
    void install(httplib::Server &server);

private:
    void endpoint(const httplib::Request &req, httplib::Response &res);
    void login(const httplib::Request &req, httplib::Response &res, const std::string &urlVersion);
    void syncEvent(const httplib::Request &req, httplib::Response &res, const std::string &urlVersion);
    void lastPlay(const httplib::Request &req, httplib::Response &res, const std::string &urlVersion);
    void documentLink(const httplib::Request &req, httplib::Response &res);

    ApiRoutesConfig m_config;
    AccountStore &m_store;
};

} // namespace varnelo::demo
