#include "text/CharsetConverter.h"

#include "bytes/LittleEndian.h"
#include "text/CodePages.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace fv {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// One conversion descriptor from a named set to UTF-16LE, closed with the object.
class Converter {
  public:
    explicit Converter(std::string_view charsetName)
        : descriptor_(iconv_open("UTF-16LE", std::string(charsetName).c_str())) {}
    ~Converter() {
        if (valid())
            iconv_close(descriptor_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
    // Back to the initial shift state, as for a new text.
    void reset() {
        if (valid())
            iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    }

    void decode(std::string_view bytes, std::u16string& out) {
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::array<char, 4096> buffer;
        while (inLeft > 0) {
            char* produced = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(descriptor_, &in, &inLeft, &produced, &outLeft);
            const int error = errno;
            appendUnits(buffer.data(), produced, out);
            if (result != static_cast<std::size_t>(-1) || error == E2BIG)
                continue;
            out.push_back(kReplacement);
            if (error != EILSEQ)
                break; // a sequence cut off at the end, or a failure of the converter itself
            ++in;
            --inLeft;
            iconv(descriptor_, nullptr, nullptr, nullptr, nullptr); // a stateful set starts afresh
        }
    }

  private:
    static void appendUnits(const char* begin, const char* end, std::u16string& out) {
        AppendUtf16FromLittleEndian(out, begin, static_cast<std::size_t>(end - begin) / 2);
    }

    iconv_t descriptor_;
};

// The converter of the last set asked for on this thread: a document calls for every element text in
// the same set, and opening a converter costs far more than most texts.
Converter& ConverterFor(std::string_view charsetName) {
    thread_local std::string name;
    thread_local std::unique_ptr<Converter> converter;
    if (converter == nullptr || name != charsetName) {
        converter = std::make_unique<Converter>(charsetName);
        name = charsetName;
    } else {
        converter->reset();
    }
    return *converter;
}

} // namespace

std::u16string charsetDecode(std::string_view bytes, std::string_view charsetName) {
    Converter& converter = ConverterFor(charsetName);
    if (!converter.valid())
        return latin1Decode(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    converter.decode(bytes, out);
    return out;
}

bool IsAsciiCompatibleCharset(std::string_view charsetName) {
    // The characters that markup, declarations, entities and addresses are made of.
    static constexpr std::string_view kProbe =
        "<?xml version=\"1.0\" encoding='x'?>\t\n\r<!-- --><![CDATA[]]></a:b>&amp;#;%+,@_|"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    Converter converter(charsetName);
    if (!converter.valid())
        return false;
    std::u16string decoded;
    converter.decode(kProbe, decoded);
    return decoded == std::u16string(kProbe.begin(), kProbe.end());
}

} // namespace fv
