// One HTTP or HTTPS request through libcurl. Peers are verified against the system's certificate
// store plus the CA file of the configuration; only http and https are fetched (also on
// redirects); connections and stalled transfers time out; URLs are logged with their query
// values masked and reply bodies never.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// headerLine: one extra request header ("Name: value"); a URL passed here is not a header and is
// not sent. Returns 0 when a reply arrived, whatever its HTTP status, with the raw body in *body
// and its size in *bodyLength; otherwise the libcurl error code, and neither output is touched.
// post: POST with postFields (NUL-terminated) as the body, else GET. keepCookies: the request
// sends no stored cookie, and when it ends the cookie file holds the cookies its replies set (it
// is written only when that changes it); without it, the request sends the file's cookies and
// writes nothing.
int HttpRequest(const char* headerLine, const char* url, const char* postFields, std::string* body, int* bodyLength,
                BOOL post, BOOL keepCookies);

// What one transfer asks for and what it got; the common road of HttpRequest and the
// asynchronous GET.
struct HttpCall {
    std::string url;
    std::string headerLine;
    const char* postFields = nullptr;
    bool post = false;
    bool keepCookies = false;
    bool useCookieFile = true;
    bool emptyProxyCredentials = false;  // answer a proxy's 407 with an empty user and password
};

struct HttpReply {
    long status = 0;
    long long contentLength = -1;  // -1: the reply had no Content-Length
    std::string body;
};

int HttpPerform(const HttpCall& call, HttpReply& reply);

// Time limits of every request: the connection must stand within connectMs, a transfer that
// moves nothing for stallMs is given up, and no request takes longer than totalMs in all.
// Defaults 60 s, 60 s and 10 minutes; 0 restores a default.
void SetHttpTimeouts(int connectMs, int stallMs, int totalMs = 0);

// At the program's end: requests under way give up at their next progress report and new ones
// fail at once (CURLE_ABORTED_BY_CALLBACK), so no worker outlives the TLS library's state.
void SetHttpAbort(bool abort);

// The cookie file: "cookie.txt" in the user's configuration folder.
std::string HttpCookieFile();
