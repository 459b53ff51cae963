#pragma once

#include "text/FeedEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

// A pull scanner over a feed document: it never builds a tree and never checks well-formedness. It
// keeps a window of at most 1,000 characters of the file; readers ask it for the next tag and for the
// text up to a closing tag.
//
// Every byte of the file is one character of the ANSI code page (windows-1251, a bijection on bytes),
// so the window holds the bytes themselves and tag texts are byte strings; element texts are decoded
// into UTF-16 by the document's declared encoding when they are extracted. A UTF-16 document (with a
// byte-order mark, or starting "<?" in UTF-16) is turned into UTF-8 as it is read.
class FeedScanner {
  public:
    static constexpr std::size_t kWindowCapacity = 1000;
    static constexpr std::size_t kFillBytes = 999;
    static constexpr std::size_t kTopUpThreshold = 200;
    static constexpr std::size_t kMaxTagLength = 500;
    static constexpr std::size_t kChunkLength = 500;
    static constexpr std::size_t kMaxElementText = 8000; // chunks are appended while the text is at most this

    FeedScanner() = default;
    ~FeedScanner();
    FeedScanner(const FeedScanner&) = delete;
    FeedScanner& operator=(const FeedScanner&) = delete;

    bool open(const std::filesystem::path& path);
    void close();

    // Makes characters available at the position. With keepTail, a window with fewer than 200 unread
    // characters is topped up: the unread tail moves to the front and the rest is filled from the file.
    bool RefillWindow(bool keepTail);
    void SkipToTagStart();
    void SkipPastTagEnd();
    bool SkipComment();
    // Skips white space, comments and CDATA sections and returns the next tag's text. Without
    // stopAtSpace the text ends with ">" and the position moves past it; with stopAtSpace the text is the
    // tag name and the position stays on the space or ">" that ended it. A longer tag than maxLength
    // keeps its first maxLength characters and the rest is passed over.
    bool ReadNextTag(bool stopAtSpace, std::size_t maxLength, std::string& tagText);
    // At most 500 characters of element text; true when the closing tag was reached (the position is
    // then on it).
    bool ReadTextChunk(std::string_view closeTag, std::string& chunk);
    // The whole element text up to closeTag (cut to 8,500 characters), decoded by the encoding.
    bool ReadElementText(std::string_view closeTag, FeedEncoding encoding, std::u16string& text);

    // Character access for the readers that take attributes from the window directly, refilling it as
    // needed: the character at the position (false at the end of the file), a step past it, and the first
    // character at or after the position that is no XML white space.
    bool peekChar(char& c);
    void advance() { ++position_; }
    bool skipSpaces(char& c);

    // How the attribute values of a document are written.
    struct AttributeValueSyntax {
        bool singleQuotes = true;     // a value may stand in single quotes (else they belong to a bare value)
        bool bareEndsAtTagEnd = true; // a bare value ends at ">" as well as at white space
        bool spaceBeforeValue = true; // white space may stand between "=" and the value
        bool spacesAsSpace = true;    // white space in a value is a space, as XML normalises attribute values
    };
    // Reads the attribute value at the position, just after its "=": quoted (to the same quote) or bare,
    // up to white space; the position ends past it. Only the first maxBytes bytes are kept; a null value
    // passes the value over. False when the file ends inside the value.
    bool readAttributeValue(const AttributeValueSyntax& syntax, std::size_t maxBytes, std::string* value);

    // The window and position, for the readers that take attributes from the window directly.
    std::string_view window() const { return {window_, length_}; }
    std::size_t position() const { return position_; }
    void setPosition(std::size_t position) { position_ = position; }
    bool atEndOfFile() const;
    // The document starts with a Unicode byte-order mark or is UTF-16: its text is UTF-8 to the readers
    // whatever its declaration says.
    bool hasUnicodeSignature() const { return unicodeSignature_; }

  private:
    std::size_t readBytes(char* out, std::size_t count);
    std::size_t readLine(char* out, std::size_t count);
    void detectSignature();
    bool fillBuffer();
    std::size_t readUtf16AsUtf8(char* out, std::size_t capacity);
    std::size_t appendFromFile(std::size_t count);
    bool topUpFor(std::size_t needed);
    int readChunk(std::string_view closeTag, std::string& out, bool keep, std::size_t& chunkLength);

    std::FILE* file_ = nullptr;
    char window_[kWindowCapacity + 1] = {};
    std::size_t length_ = 0;
    std::size_t position_ = 0;

    // The file is read in large blocks; carriage return + line feed reaches the window as one line feed.
    static constexpr std::size_t kBufferSize = 1 << 16;
    char* buffer_ = nullptr;
    std::size_t bufferLength_ = 0;
    std::size_t bufferPosition_ = 0;
    bool fileEnded_ = false;

    enum class Utf16Order : std::uint8_t { None, LittleEndian, BigEndian };
    Utf16Order utf16_ = Utf16Order::None;
    bool unicodeSignature_ = false;
    std::string utf16Bytes_; // UTF-16 bytes read but not converted yet

    std::string elementBytes_; // the element text being gathered, kept to reuse its storage
};

// Decodes bytes of a document by its declared encoding (what conversion by the ANSI code page followed
// by ConvertDeclaredEncoding gives).
std::u16string DecodeDocumentText(std::string_view bytes, FeedEncoding encoding);
void ConvertDeclaredEncoding(std::u16string& text, FeedEncoding encoding);

} // namespace fv
