#include "FeedScanner.h"

#include "bytes/LittleEndian.h"
#include "text/CharsetConverter.h"
#include "text/CodePages.h"
#include "text/XmlSpace.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fv {

namespace {

bool IsTagSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters at which element text copying must stop and look: a possible closing tag, or a tab or line
// feed that is dropped.
const char* FindByte(const char* begin, const char* end, char c) {
    const void* found = std::memchr(begin, c, static_cast<std::size_t>(end - begin));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// The first character at which element text copying must stop and look: a possible closing tag, or a
// tab or line feed that is dropped. Feed texts rarely hold tabs or line feeds between two "<", so three
// vectorised searches beat one loop over the characters.
const char* FindChunkSpecial(const char* begin, const char* end) {
    const char* stop = FindByte(begin, end, '<');
    stop = FindByte(begin, stop, '\n');
    return FindByte(begin, stop, '\t');
}

// A zero byte is no character of any document's encoding: it is dropped, so that what follows reads as
// if it were not there. The count of bytes that remain.
std::size_t DropZeroBytes(char* bytes, std::size_t count) {
    char* end = bytes + count;
    char* zero = static_cast<char*>(std::memchr(bytes, '\0', count));
    if (zero == nullptr)
        return count;
    return static_cast<std::size_t>(std::remove(zero, end, '\0') - bytes);
}

} // namespace

FeedScanner::~FeedScanner() {
    close();
}

bool FeedScanner::open(const std::filesystem::path& path) {
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
        return false;
    buffer_ = new char[kBufferSize];
    detectSignature();
    return true;
}

// A byte-order mark decides the encoding and is not part of the text; a UTF-16 document without one
// is known by its "<?" of two bytes each.
void FeedScanner::detectSignature() {
    unsigned char head[4] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file_);
    std::size_t markLength = 0;
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        markLength = 3;
        unicodeSignature_ = true;
    } else if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        markLength = 2;
        utf16_ = Utf16Order::LittleEndian;
    } else if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        markLength = 2;
        utf16_ = Utf16Order::BigEndian;
    } else if (got == 4 && std::memcmp(head, "<\0?\0", 4) == 0) {
        utf16_ = Utf16Order::LittleEndian;
    } else if (got == 4 && std::memcmp(head, "\0<\0?", 4) == 0) {
        utf16_ = Utf16Order::BigEndian;
    }
    const char* rest = reinterpret_cast<const char*>(head) + markLength;
    if (utf16_ != Utf16Order::None) {
        unicodeSignature_ = true;
        utf16Bytes_.assign(rest, got - markLength);
    } else {
        std::memcpy(buffer_, rest, got - markLength);
        bufferLength_ = DropZeroBytes(buffer_, got - markLength);
    }
}

// Reads UTF-16 from the file and writes it as UTF-8: at least one byte unless the file has ended. A
// code unit of zero is dropped; unpaired surrogates become U+FFFD.
std::size_t FeedScanner::readUtf16AsUtf8(char* out, std::size_t capacity) {
    // Each two bytes give one unit of at most three bytes of UTF-8 (a surrogate pair, four of six).
    const std::size_t readCapacity = capacity / 3 * 2;
    for (;;) {
        const std::size_t kept = utf16Bytes_.size();
        if (readCapacity <= kept)
            return 0;
        utf16Bytes_.resize(readCapacity);
        const std::size_t got = std::fread(utf16Bytes_.data() + kept, 1, readCapacity - kept, file_);
        utf16Bytes_.resize(kept + got);
        if (got == 0) {
            utf16Bytes_.clear(); // an odd byte or half a surrogate pair at the end is dropped
            return 0;
        }
        std::size_t whole = utf16Bytes_.size() & ~std::size_t{1};
        std::string littleEndian = utf16Bytes_.substr(0, whole);
        if (utf16_ == Utf16Order::BigEndian) {
            for (std::size_t i = 0; i < whole; i += 2)
                std::swap(littleEndian[i], littleEndian[i + 1]);
        }
        std::u16string units = Utf16FromBytes(littleEndian);
        // A first half of a surrogate pair waits for its second half.
        if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
            units.pop_back();
            whole -= 2;
        }
        utf16Bytes_.erase(0, whole);
        std::erase(units, u'\0');
        const std::string utf8 = utf8Encode(units);
        std::memcpy(out, utf8.data(), utf8.size());
        if (!utf8.empty())
            return utf8.size();
    }
}

void FeedScanner::close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    delete[] buffer_;
    buffer_ = nullptr;
    bufferLength_ = bufferPosition_ = 0;
    fileEnded_ = false;
    utf16_ = Utf16Order::None;
    unicodeSignature_ = false;
    utf16Bytes_.clear();
    length_ = position_ = 0;
    window_[0] = '\0';
}

// Keeps the unconsumed bytes and reads more behind them, without zero bytes; false when nothing new
// could be read.
bool FeedScanner::fillBuffer() {
    if (file_ == nullptr || fileEnded_)
        return false;
    std::size_t kept = bufferLength_ - bufferPosition_;
    std::memmove(buffer_, buffer_ + bufferPosition_, kept);
    bufferPosition_ = 0;
    bufferLength_ = kept;
    std::size_t got = 0;
    while (got == 0) {
        if (utf16_ != Utf16Order::None) {
            got = readUtf16AsUtf8(buffer_ + kept, kBufferSize - kept);
            if (got == 0)
                break;
        } else {
            const std::size_t read = std::fread(buffer_ + kept, 1, kBufferSize - kept, file_);
            if (read == 0)
                break;
            // A block of nothing but zero bytes is passed over to the next.
            got = DropZeroBytes(buffer_ + kept, read);
        }
    }
    bufferLength_ += got;
    if (got == 0)
        fileEnded_ = true;
    return got > 0;
}

bool FeedScanner::atEndOfFile() const {
    return bufferPosition_ == bufferLength_ && (fileEnded_ || file_ == nullptr);
}

// Reads up to count bytes as a text stream does: a carriage return directly followed by a line feed
// reaches the caller as the line feed alone.
std::size_t FeedScanner::readBytes(char* out, std::size_t count) {
    std::size_t produced = 0;
    while (produced < count) {
        if (bufferPosition_ == bufferLength_ && !fillBuffer())
            break;
        const char* start = buffer_ + bufferPosition_;
        std::size_t available = std::min(bufferLength_ - bufferPosition_, count - produced);
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', available));
        std::size_t run = cr != nullptr ? static_cast<std::size_t>(cr - start) : available;
        std::memcpy(out + produced, start, run);
        produced += run;
        bufferPosition_ += run;
        if (cr == nullptr)
            continue;
        // At a carriage return: look at the byte after it, reading on when it is not in the buffer yet.
        if (bufferPosition_ + 1 == bufferLength_)
            fillBuffer();
        if (bufferPosition_ + 1 < bufferLength_ && buffer_[bufferPosition_ + 1] == '\n') {
            ++bufferPosition_; // drop the carriage return; the line feed is copied next
            continue;
        }
        out[produced++] = '\r';
        ++bufferPosition_;
    }
    return produced;
}

// Reads one line as a line-oriented read does: up to count bytes, ending after a line feed.
std::size_t FeedScanner::readLine(char* out, std::size_t count) {
    std::size_t produced = 0;
    while (produced < count) {
        if (readBytes(out + produced, 1) == 0)
            break;
        if (out[produced++] == '\n')
            break;
    }
    return produced;
}

// Appends up to count bytes of the file to the window.
std::size_t FeedScanner::appendFromFile(std::size_t count) {
    count = std::min(count, kWindowCapacity - length_);
    const std::size_t got = readBytes(window_ + length_, count);
    length_ += got;
    window_[length_] = '\0';
    return got;
}

bool FeedScanner::peekChar(char& c) {
    if (position_ >= length_ && !RefillWindow(false))
        return false;
    c = window_[position_];
    return true;
}

bool FeedScanner::skipSpaces(char& c) {
    while (peekChar(c)) {
        if (!IsXmlSpace(c))
            return true;
        advance();
    }
    return false;
}

bool FeedScanner::readAttributeValue(const AttributeValueSyntax& syntax, std::size_t maxBytes,
                                     std::string* value) {
    char c = 0;
    if (!(syntax.spaceBeforeValue ? skipSpaces(c) : peekChar(c)))
        return false;
    const bool quoted = c == '"' || (syntax.singleQuotes && c == '\'');
    const char quote = c;
    if (quoted)
        advance();
    for (;;) {
        if (!peekChar(c))
            return false;
        if (quoted ? c == quote : (IsXmlSpace(c) || (syntax.bareEndsAtTagEnd && c == '>')))
            break;
        if (value != nullptr && value->size() < maxBytes)
            value->push_back(syntax.spacesAsSpace && IsXmlSpace(c) ? ' ' : c);
        advance();
    }
    if (quoted)
        advance();
    return true;
}

bool FeedScanner::RefillWindow(bool keepTail) {
    if (position_ >= length_) {
        length_ = position_ = 0;
        window_[0] = '\0';
        if (atEndOfFile())
            return false;
        return appendFromFile(kFillBytes) > 0;
    }
    std::size_t remaining = length_ - position_;
    if (keepTail && remaining < kTopUpThreshold) {
        if (atEndOfFile())
            return true;
        std::memmove(window_, window_ + position_, remaining);
        length_ = remaining;
        position_ = 0;
        appendFromFile(kWindowCapacity - remaining);
    }
    return true;
}

// Tops the window up until `needed` characters stand at the position, or the file has no more.
bool FeedScanner::topUpFor(std::size_t needed) {
    if (!RefillWindow(true))
        return false;
    while (length_ - position_ < needed && !atEndOfFile()) {
        std::size_t before = length_;
        if (!RefillWindow(true) || length_ == before)
            break;
    }
    return length_ - position_ >= needed;
}

void FeedScanner::SkipToTagStart() {
    for (;;) {
        if (position_ >= length_ && !RefillWindow(false))
            return;
        const void* lt = std::memchr(window_ + position_, '<', length_ - position_);
        if (lt != nullptr) {
            position_ = static_cast<std::size_t>(static_cast<const char*>(lt) - window_);
            return;
        }
        position_ = length_;
    }
}

void FeedScanner::SkipPastTagEnd() {
    for (;;) {
        if (position_ >= length_ && !RefillWindow(false))
            return;
        const void* gt = std::memchr(window_ + position_, '>', length_ - position_);
        if (gt != nullptr) {
            position_ = static_cast<std::size_t>(static_cast<const char*>(gt) - window_) + 1;
            return;
        }
        position_ = length_;
    }
}

bool FeedScanner::SkipComment() {
    static constexpr std::string_view kCommentEnd = "-->";
    std::size_t from = position_;
    for (;;) {
        std::string_view rest(window_ + from, length_ - from);
        std::size_t found = rest.find(kCommentEnd);
        if (found != std::string_view::npos) {
            position_ = from + found + kCommentEnd.size();
            return true;
        }
        // Not in the window: the window becomes the next line of the file, searched from its start. The
        // last two characters stay in front of the line, so that a "-->" cut by the window's end is found.
        const std::size_t keep = std::min(kCommentEnd.size() - 1, length_ - from);
        std::memmove(window_, window_ + length_ - keep, keep);
        position_ = from = 0;
        char* line = window_ + keep;
        const std::size_t got = readLine(line, kWindowCapacity - keep);
        if (got == 0) {
            length_ = 0;
            window_[0] = '\0';
            return false;
        }
        length_ = keep + got;
        window_[length_] = '\0';
    }
}

bool FeedScanner::ReadNextTag(bool stopAtSpace, std::size_t maxLength, std::string& tagText) {
    tagText.clear();
    for (;;) {
        for (;;) {
            if (position_ >= length_ && !RefillWindow(false))
                return false;
            if (!IsTagSpace(window_[position_]))
                break;
            ++position_;
        }
        if (window_[position_] != '<')
            return false;
        // A top-up only acts when fewer than 200 characters remain; most tags skip the call.
        if (length_ - position_ < kTopUpThreshold)
            topUpFor(4);
        std::string_view ahead(window_ + position_, length_ - position_);
        const bool markup = ahead.size() >= 2 && ahead[1] == '!'; // a comment or a CDATA section
        if (markup && ahead.starts_with("<!--")) {
            if (!SkipComment())
                return false;
            continue;
        }
        if (markup && ahead.size() >= 10 && ahead.starts_with("<![CDATA[")) {
            position_ += 8; // the "[" that ends the marker
            for (;;) {
                if (length_ - position_ < 4 && !RefillWindow(true))
                    return false;
                if (length_ - position_ < 3) {
                    if (atEndOfFile())
                        return false;
                    continue;
                }
                if (std::memcmp(window_ + position_, "]]>", 3) == 0)
                    break;
                ++position_;
            }
            position_ += 3;
            continue;
        }
        break;
    }

    for (;;) {
        if (position_ >= length_ && !RefillWindow(false))
            return false;
        // Copy the run up to the character that ends the tag, or to the end of the window.
        const char* begin = window_ + position_;
        const char* end = FindByte(begin, window_ + length_, '>');
        if (stopAtSpace)
            end = FindByte(begin, end, ' ');
        std::size_t run = static_cast<std::size_t>(end - begin);
        // Past maxLength the run is passed over, not stored: a tag of any length costs no more memory.
        const std::size_t copied = tagText.size();
        tagText.append(begin, std::min(run, maxLength - std::min(copied, maxLength)));
        std::replace_if(
            tagText.begin() + static_cast<std::ptrdiff_t>(copied), tagText.end(),
            [](char c) { return c == '\t' || c == '\n'; }, ' ');
        position_ += run;
        if (position_ < length_) {
            if (!stopAtSpace) {
                tagText.push_back('>');
                ++position_;
            } else {
                while (!tagText.empty() && tagText.back() == ' ')
                    tagText.pop_back();
            }
            return true;
        }
    }
}

// Reads at most one chunk of element text, appending it to out (when keep is set) and counting its
// characters in chunkLength. Returns 1 at the closing tag, 0 when the chunk is full or the window could
// not be refilled after a character, -1 when no character could be had at all.
int FeedScanner::readChunk(std::string_view closeTag, std::string& out, bool keep, std::size_t& chunkLength) {
    chunkLength = 0;
    if (!RefillWindow(false))
        return -1;
    const std::size_t closeLength = closeTag.size();
    for (;;) {
        if (length_ - position_ < closeLength && !RefillWindow(true))
            return 0;
        // Positions from which the whole closing tag can be compared without a top-up.
        std::size_t safeEnd = length_ >= closeLength ? length_ - closeLength + 1 : 0;
        if (position_ < safeEnd) {
            std::size_t q = position_;
            while (q < safeEnd) {
                std::size_t runEnd = q;
                std::size_t limit = std::min(safeEnd, q + (kChunkLength - chunkLength));
                runEnd = FindChunkSpecial(window_ + q, window_ + limit) - window_;
                if (keep)
                    out.append(window_ + q, runEnd - q);
                chunkLength += runEnd - q;
                q = runEnd;
                if (chunkLength == kChunkLength) {
                    position_ = q;
                    if (position_ >= length_)
                        RefillWindow(false);
                    return 0;
                }
                if (q == safeEnd)
                    break;
                char c = window_[q];
                if (c == '<' && std::memcmp(window_ + q, closeTag.data(), closeLength) == 0) {
                    position_ = q;
                    RefillWindow(true);
                    std::string tag;
                    if (!ReadNextTag(false, kMaxTagLength, tag))
                        return 0;
                    position_ -= tag.size(); // the caller's next tag read returns the closing tag
                    return 1;
                }
                ++q;
                if (c == '<') {
                    if (keep)
                        out.push_back(c);
                    if (++chunkLength == kChunkLength) {
                        position_ = q;
                        if (position_ >= length_)
                            RefillWindow(false);
                        return 0;
                    }
                }
            }
            position_ = q;
            if (position_ >= length_ && !RefillWindow(false))
                return 0;
            continue;
        }
        // Fewer characters than the closing tag are left in the whole file: none of them can close.
        char c = window_[position_];
        if (c != '\t' && c != '\n') {
            if (keep)
                out.push_back(c);
            ++chunkLength;
        }
        ++position_;
        if (!RefillWindow(false))
            return 0;
        if (chunkLength == kChunkLength)
            return 0;
    }
}

bool FeedScanner::ReadTextChunk(std::string_view closeTag, std::string& chunk) {
    chunk.clear();
    std::size_t chunkLength = 0;
    return readChunk(closeTag, chunk, true, chunkLength) == 1;
}

bool FeedScanner::ReadElementText(std::string_view closeTag, FeedEncoding encoding, std::u16string& text) {
    std::string& gathered = elementBytes_;
    gathered.clear();
    for (;;) {
        // Chunks are kept while the text holds at most 8,000 characters; later ones are read and dropped so
        // that the position still reaches the closing tag.
        bool keep = gathered.size() <= kMaxElementText;
        std::size_t chunkLength = 0;
        int result = readChunk(closeTag, gathered, keep, chunkLength);
        if (result != 1 && chunkLength == 0) {
            text = ansiDecode(gathered); // a failed read keeps what it has, unconverted
            return false;
        }
        if (result == 1)
            break;
    }
    text = DecodeDocumentText(gathered, encoding);
    return true;
}

std::u16string DecodeDocumentText(std::string_view bytes, FeedEncoding encoding) {
    switch (encoding.code()) {
    case FeedEncoding::Utf8:
        return utf8Decode(bytes);
    case FeedEncoding::Koi8r: {
        std::string mapped(bytes);
        MapKoi8rToWindows1251(mapped);
        return ansiDecode(mapped);
    }
    // The platform's ANSI code page is windows-1251; a document that declares a Latin code page is
    // decoded with its own table, since reading it as Cyrillic would garble every accented letter.
    case FeedEncoding::Iso8859_1:
        return latin1Decode(bytes);
    case FeedEncoding::Iso8859_2:
        return latin2Decode(bytes);
    case FeedEncoding::Other:
        return charsetDecode(bytes, encoding.converterName());
    case FeedEncoding::None:
    case FeedEncoding::Windows1251:
        break;
    }
    return ansiDecode(bytes);
}

void ConvertDeclaredEncoding(std::u16string& text, FeedEncoding encoding) {
    if (encoding == FeedEncoding::None || encoding == FeedEncoding::Windows1251)
        return;
    text = DecodeDocumentText(ansiEncode(text), encoding);
}

} // namespace fv
