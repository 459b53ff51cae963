/*
 * Generates a synthetic RSS 2.0 feed and streams it to disk in blocks of about 1 MiB, so memory
 * use stays flat however many items are asked for. One word picker is shared by the whole
 * document: each title, date and sentence draws from it in turn, so adding or removing a single
 * draw changes all the text after it.
 */
#include "RssDocumentWriter.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A minimum counted in bytes as written, escapes included; the last sentence may run past it.
constexpr std::size_t kDescriptionLength = 530;

// A fixed linear congruential sequence, so every run writes the same document.
class WordPicker {
  public:
    std::string_view next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a sequence repeat with short periods, so the pick uses the upper
        // 31.
        return kWords[(state_ >> 33) % kWords.size()];
    }
    // Gives 0 to limit - 1; limit must not be 0.
    unsigned number(unsigned limit) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state_ >> 33) % limit);
    }

  private:
    static constexpr std::array<std::string_view, 24> kWords = {
        "market",  "council", "weather", "report", "season", "river",    "energy", "station",
        "museum",  "budget",  "harbour", "school", "garden", "festival", "bridge", "library",
        "railway", "summit",  "forest",  "vote",   "island", "concert",  "clinic", "village"};
    std::uint64_t state_ = 20060102150405ULL;
};

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendSentence(std::string& out, WordPicker& words, bool escaped) {
    const std::string_view lt = escaped ? "&lt;" : "<";
    const std::string_view gt = escaped ? "&gt;" : ">";
    const std::string_view quote = escaped ? "&quot;" : "\"";
    out += lt, out += "p", out += gt;
    out += "The ", out += words.next(), out += " &amp; ", out += words.next();
    out += " &#8220;", out += words.next(), out += "&#8221; ";
    out += lt, out += "b", out += gt, out += words.next(), out += lt, out += "/b", out += gt;
    // XML does not predefine nbsp, so outside CDATA its ampersand is escaped and the parser hands
    // on &nbsp; as HTML. Numeric references need no such care.
    out += " it&#x2019;s ", out += words.next(), out += escaped ? "&amp;nbsp;" : "&nbsp;";
    out += lt, out += "a href=", out += quote, out += "https://news.example.org/topic/", out += words.next();
    out += quote, out += gt, out += words.next(), out += " ", out += words.next();
    out += lt, out += "/a", out += gt, out += " in ", out += words.next(), out += ".";
    out += lt, out += "/p", out += gt;
}

void AppendItem(std::string& out, long index, WordPicker& words) {
    const std::string number = std::to_string(index);
    out += "<item>\n<title>Item ";
    out += number, out += ": ", out += words.next(), out += " &amp; ", out += words.next();
    out += " news from the ", out += words.next(), out += "</title>\n";
    out += "<link>https://news.example.org/2006/articles/item-", out += number, out += ".html</link>\n";

    char date[40];
    // Day, month and weekday are chosen independently, so the weekday need not match the date;
    // days stop at 28 to exist in every month. Item 10 gets "Wed" (10 % 7 = 3) and "Nov" (10 % 12
    // = 10).
    std::snprintf(date, sizeof date, "%s, %02u %s 2006 %02u:%02u:%02u GMT", kDays[index % 7].data(),
                  1 + words.number(28), kMonths[index % 12].data(), words.number(24), words.number(60),
                  words.number(60));
    out += "<pubDate>", out += date, out += "</pubDate>\n";

    const bool cdata = index % 10 == 0;
    out += cdata ? "<description><![CDATA[" : "<description>";
    const std::size_t start = out.size();
    // Markup is escaped only outside CDATA. Escaped sentences are longer, so fewer of them fill
    // the length.
    while (out.size() - start < kDescriptionLength)
        AppendSentence(out, words, !cdata);
    out += cdata ? "]]></description>\n" : "</description>\n";
    out += "</item>\n";
}

} // namespace

std::uintmax_t WriteRssDocument(const std::filesystem::path& path, long itemCount) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::string block = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<rss version=\"2.0\">\n<channel>\n<title>Benchmark news</title>\n"
                        "<link>https://news.example.org/</link>\n<description>Generated items</description>\n"
                        "<ttl>60</ttl>\n";
    WordPicker words;
    bool written = true;
    for (long index = 1; index <= itemCount && written; ++index) {
        AppendItem(block, index, words);
        // Checked after a whole item, so a block can exceed 1 MiB by part of one.
        if (block.size() >= (1u << 20)) {
            written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
            block.clear();
        }
    }
    // Goes out with the items still unflushed; with itemCount 0 the result is a channel without
    // items.
    block += "</channel>\n</rss>\n";
    written = written && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // fclose comes first so the file is closed even after a failed write, and its result counts
    // because buffered bytes may fail only here.
    written = std::fclose(file) == 0 && written;
    if (!written)
        return 0;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}
