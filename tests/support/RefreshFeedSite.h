/*
 * Builds small RSS, Atom and RDF documents as strings and serves them from a local HTTP server. A
 * test assigns documents, ETags and hooks to paths; one catch-all handler looks them up for each
 * request and updates the counters the test reads back. The handler runs on the server's threads
 * while the test calls the setters, so both sides take the same mutex. The server already runs
 * when the constructor returns, so documents can be added or replaced between requests.
 */
#pragma once

// Feed sites on 127.0.0.1 for the tests of the refresh and of the command line's refresh commands.

#include "LocalServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The explicit length keeps the zero bytes; without it the literal would end at its first one and
// add nothing.
inline const std::string kIconBytes = std::string("\0\0\1\0\1\0", 6) + "icon";

struct Item {
    std::string title;
    std::string description = "Text";
};

// Titles go in unescaped, and an item's title also ends its link, so they must be valid in XML and
// in a URL. Descriptions sit in CDATA and may hold markup, but not the sequence that closes it. A
// ttl of 0 or less leaves the element out.
inline std::string RssDocument(const std::string& title, const std::vector<Item>& items, int ttl = 0) {
    std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
                           "<title>" +
                           title + "</title><link>http://example.com/</link>";
    if (ttl > 0)
        document += "<ttl>" + std::to_string(ttl) + "</ttl>";
    for (const Item& item : items)
        document += "<item><title>" + item.title + "</title><link>http://example.com/" + item.title +
                    "</link><description><![CDATA[" + item.description + "]]></description></item>";
    return document + "</channel></rss>\n";
}

// The entry text serves as title, end of the link and id, so documents with the same entry text
// describe the same entry.
inline std::string AtomDocument(const std::string& title, const std::string& entry) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>" +
           title + "</title><entry><title>" + entry + "</title><link href=\"http://example.com/" + entry +
           "\"/><id>urn:" + entry + "</id><summary>Text</summary></entry></feed>\n";
}

// In this format the item stands beside the channel, not inside it as in RssDocument.
inline std::string RdfDocument(const std::string& title, const std::string& item) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
           "<channel rdf:about=\"http://example.com/\"><title>" +
           title + "</title><link>http://example.com/</link></channel><item rdf:about=\"http://example.com/" +
           item + "\"><title>" + item + "</title><link>http://example.com/" + item +
           "</link></item></rdf:RDF>\n";
}

inline constexpr const char* kHtmlPage = "<!DOCTYPE html>\n<html><head><title>Not here</title></head>"
                                         "<body><p>Moved.</p></body></html>\n";

// A web site on 127.0.0.1 serving documents by path, counting the requests of every path. Paths without
// a document get a 404 page.
class FeedSite {
  public:
    FeedSite() {
        server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Counted before the hook runs, so a test sees a request that its hook is still
                // holding back.
                ++requests_[request.path];
                hook = hooks_[request.path];
            }
            // Runs without the mutex, so a hook may block or call this object's own methods
            // without deadlock. The document is looked up only afterwards, so one that the hook
            // serves already answers this request.
            if (hook)
                hook();
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string validator = request.get_header_value("If-None-Match");
            // Counts the header's presence, whether or not it matches and even when the path ends
            // in a 404.
            if (!validator.empty())
                ++conditional_[request.path];
            const auto document = documents_.find(request.path);
            if (document == documents_.end()) {
                response.status = 404;
                response.set_content(kHtmlPage, "text/html");
                return;
            }
            const std::string& etag = etags_[request.path];
            if (!etag.empty()) {
                response.set_header("ETag", etag);
                // The comparison is of whole strings: with the ETag "b" set, a request naming "b"
                // gets 304 and no body, while one naming "a" gets the document and the new ETag.
                if (validator == etag) {
                    response.status = 304;
                    return;
                }
            }
            response.set_content(document->second.first, document->second.second);
        });
        server_.start();
    }

    void serve(const std::string& path, std::string body, std::string type = "application/xml") {
        std::lock_guard<std::mutex> lock(mutex_);
        // Replaces the document but leaves the path's ETag alone, so a client that names the old
        // ETag still gets 304 until setEtag changes it.
        documents_[path] = {std::move(body), std::move(type)};
    }
    // Answers path with the ETag etag, and with 304 to a request whose If-None-Match names it.
    void setEtag(const std::string& path, std::string etag) {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty etag switches the header and the 304 answers off again.
        etags_[path] = std::move(etag);
    }
    // The requests of path that came with an If-None-Match.
    int conditionalRequests(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return conditional_[path];
    }
    // Runs hook on the server's thread before the document of path is answered.
    void onRequest(const std::string& path, std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hooks_[path] = std::move(hook);
    }
    int requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Indexing creates a missing entry as 0, so a path never asked for reads as zero requests.
        return requests_[path];
    }
    std::u16string url(const std::string& path) const { return server_.url(path); }

  private:
    std::mutex mutex_;
    // The body comes first, its content type second.
    std::map<std::string, std::pair<std::string, std::string>> documents_;
    std::map<std::string, std::function<void()>> hooks_;
    std::map<std::string, int> requests_;
    std::map<std::string, std::string> etags_;
    std::map<std::string, int> conditional_;
    // Last, so that it is stopped first: a request still being answered reads the members above.
    LocalServer server_;
};

