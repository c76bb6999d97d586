// The demo broker's message service and web pages: notices, the user's private messages and the
// public ones with their details, the single sign-on of the report pages and the report pages
// themselves, the swap report (pages of XML rows), the live room's list and page, and the account
// picture. It can be told to answer with malformed replies.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct SimMessage {
    std::int64_t dataid = 0;
    int column = 99;
    int subcolumn = 99;
    std::string title, content, url;
    bool deleted = false;
    bool isPublic = false;
    bool isNotice = false;  // column 4, the notice window's list
    // A private message for one login only, or for every login but one ("": every login's).
    std::string onlyFor, notFor;
    std::int64_t updateMs = 0;
};

struct WebReply {
    int status = 200;
    std::string type = "application/json";
    std::string body;
};

class MessageService {
public:
    MessageService();
    // httpBase: http://host:port; tlsBase: https://localhost:port; user: the login of the
    // request's web session ("" when none). False when the path is not one of this service's.
    bool Handle(const std::string& method, const std::string& path, const std::string& query, const std::string& body,
                const std::string& httpBase, const std::string& tlsBase, const std::string& user, WebReply& out);

    void AddMessage(const SimMessage& m);
    // No messages and no notices at all.
    void RemoveAll();
    void SetMalformed(bool on) { malformed_ = on; }
    bool Malformed() const { return malformed_; }

    // A small BMP picture (24-bit) of w x h pixels.
    static std::string MakeBmp(int w, int h);

private:
    std::string ListJson(const std::vector<SimMessage>& list, bool withDeleted) const;
    std::string MessageJson(const SimMessage& m, bool withListFields, bool withDeleted) const;
    WebReply Detail(std::int64_t id) const;

    mutable std::mutex mutex_;
    std::vector<SimMessage> messages_;
    std::atomic<bool> malformed_{false};
};

}  // namespace sim
