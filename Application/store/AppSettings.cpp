/*
 * Turns the settings into the fixed 516-byte record of setting.conf and back, checks that record,
 * and keeps the proxy password apart from it in the credential storage. SettingsWriter and
 * SettingsReader walk the same fields in the same order with no tags or lengths between them, so a
 * change on one side needs the same change on the other and in the offsets of SettingsDamage.
 * Loading judges the bytes before it touches the caller's settings, and saving first judges the
 * file already there, so a damaged file is neither used nor replaced.
 */
#include "AppSettings.h"

#include "ChannelRecords.h"
#include "DeviceRoot.h"
#include "StorageLocation.h"
#include "WholeFileRead.h"
#include "WholeFileWrite.h"
#include "bytes/LittleEndian.h"
#include "protect/DataProtection.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace fv {
namespace {

// Name of the proxy password in the credential storage.
constexpr std::u16string_view kProxyPasswordCredential = u"feedVolta proxy password";

// Appends the fields of setting.conf one after the other.
class SettingsWriter {
  public:
    void bytes(const std::uint8_t* data, std::size_t count) {
        out_.append(reinterpret_cast<const char*>(data), count);
    }
    template <std::size_t N> void bytes(const std::array<std::uint8_t, N>& data) { bytes(data.data(), N); }
    void byte(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void word(std::uint16_t value) { AppendLittleEndian16(out_, value); }
    void int32(std::int32_t value) { AppendLittleEndian32(out_, static_cast<std::uint32_t>(value)); }
    // Writes exactly capacity words whatever the text's length, padding with zeros, because the
    // fields after it are found by position alone. The proxy server with capacity 50 takes 100
    // bytes even when it is empty.
    void text(std::u16string_view value, std::size_t capacity) {
        const std::u16string capped = CapText(value, capacity);
        for (std::size_t i = 0; i < capacity; ++i)
            word(i < capped.size() ? static_cast<std::uint16_t>(capped[i]) : 0);
    }
    void time(const SystemTime& value) {
        for (std::uint16_t field : {value.year, value.month, value.dayOfWeek, value.day, value.hour,
                                    value.minute, value.second, value.milliseconds})
            word(field);
    }
    void rect(const PaneRect& value) {
        for (std::int32_t field : {value.x, value.y, value.width, value.height})
            int32(field);
    }
    // One layout comes to 112 bytes, which puts the proxy server at 4 + 2 * 112 + 24 = 252, the
    // offset SettingsDamage expects.
    void layout(const PaneLayout& value) {
        bytes(value.previewFirst);
        bytes(value.reserved0);
        for (const PaneRect& r : value.secondPane)
            rect(r);
        bytes(value.previewShown);
        bytes(value.reserved1);
        for (const PaneRect& r : value.tree)
            rect(r);
        bytes(value.reservedFlags0);
        bytes(value.reserved2);
        for (const PaneRect& r : value.list)
            rect(r);
        bytes(value.reservedFlags1);
        bytes(value.reserved3);
    }
    const std::string& result() const { return out_; }

  private:
    std::string out_;
};

// Reads the fields of setting.conf in the order SettingsWriter wrote them.
class SettingsReader {
  public:
    // Holds a reference, so the array must outlive the reader.
    explicit SettingsReader(const std::array<std::uint8_t, kSettingsSize>& data) : data_(data) {}

    template <std::size_t N> void bytes(std::array<std::uint8_t, N>& out) {
        // The reads do not test for the end of the data: they rely on the fields of
        // DeserializeSettings adding up to exactly kSettingsSize. A new field has to come out of
        // reserved bytes or enlarge the record.
        std::memcpy(out.data(), data_.data() + at_, N);
        at_ += N;
    }
    std::uint8_t byte() { return data_[at_++]; }
    std::uint16_t word() {
        const std::uint16_t value = DecodeLittleEndian16(data_.data() + at_);
        at_ += 2;
        return value;
    }
    std::int32_t int32() {
        const std::uint32_t value = DecodeLittleEndian32(data_.data() + at_);
        at_ += 4;
        return static_cast<std::int32_t>(value);
    }
    std::u16string text(std::size_t capacity) {
        std::u16string value =
            DecodeUtf16LittleEndian(reinterpret_cast<const char*>(data_.data() + at_), capacity);
        at_ += 2 * capacity;
        // With a zero at index 5, five characters stay and the rest of the field is dropped.
        // Without a zero, find gives npos and the minimum cuts the text to capacity - 1
        // characters.
        value.resize(std::min(value.find(u'\0'), capacity - 1));
        return value;
    }
    SystemTime time() {
        SystemTime value;
        for (std::uint16_t* field : {&value.year, &value.month, &value.dayOfWeek, &value.day, &value.hour,
                                     &value.minute, &value.second, &value.milliseconds})
            *field = word();
        return value;
    }
    void rects(OrientationRects& out) {
        // A braced list evaluates its calls from left to right, so x, y, width and height come off
        // the data in the order rect wrote them. The arguments of an ordinary function call would
        // have no such order.
        for (PaneRect& r : out)
            r = {int32(), int32(), int32(), int32()};
    }
    PaneLayout layout() {
        PaneLayout value;
        bytes(value.previewFirst);
        bytes(value.reserved0);
        rects(value.secondPane);
        bytes(value.previewShown);
        bytes(value.reserved1);
        rects(value.tree);
        bytes(value.reservedFlags0);
        bytes(value.reserved2);
        rects(value.list);
        bytes(value.reservedFlags1);
        bytes(value.reserved3);
        return value;
    }

  private:
    const std::array<std::uint8_t, kSettingsSize>& data_;
    std::size_t at_ = 0;
};

// A value of setting.conf with the range the program keeps it in.
struct SettingRange {
    const char* name;
    // Wide enough for the 8-bit, 16-bit and 32-bit fields alike, so one signed comparison serves
    // them all.
    long long value;
    long long min;
    long long max;
};

// The largest year of a time that a file time can hold.
constexpr long long kLastYear = 30827;
// No screen is this many pixels across: a pane's place and size stay within it.
constexpr long long kPaneExtent = 65535;

void AddTimeRanges(std::vector<SettingRange>& ranges, const char* name, const SystemTime& time) {
    // A year of 0 leaves the other seven fields unchecked too, whatever they hold.
    if (time.year == 0) // never
        return;
    const SettingRange fields[] = {
        {name, time.year, 1, kLastYear},  {name, time.month, 0, 12},   {name, time.dayOfWeek, 0, 6},
        {name, time.day, 0, 31},          {name, time.hour, 0, 23},    {name, time.minute, 0, 59},
        {name, time.second, 0, 59},       {name, time.milliseconds, 0, 999},
    };
    ranges.insert(ranges.end(), std::begin(fields), std::end(fields));
}

void AddLayoutRanges(std::vector<SettingRange>& ranges, const char* name, const PaneLayout& layout) {
    for (int o : {kPortrait, kLandscape}) {
        ranges.push_back({name, layout.previewFirst[o], 0, 1});
        ranges.push_back({name, layout.previewShown[o], 0, 1});
        // Width and height get the same range as x and y, negative values included.
        for (const OrientationRects* rects : {&layout.secondPane, &layout.tree, &layout.list}) {
            const PaneRect& r = (*rects)[o];
            for (std::int32_t value : {r.x, r.y, r.width, r.height})
                ranges.push_back({name, value, -kPaneExtent, kPaneExtent});
        }
    }
}

// Pairs the values with their bounds in the order SettingsDamage tests them, so the first one out
// of range is the one it names. Narrowing a range turns existing files that fall outside it into
// damaged ones, which LoadSettings ignores and SaveSettings refuses to replace.
std::vector<SettingRange> RangesOf(const AppSettings& s) {
    constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();
    std::vector<SettingRange> ranges = {
        {"default_mode", s.defaultRefreshMode, 1, 3},
        {"mark_read_delay", s.markReadDelay, 0, 99},
        {"layout_mode", s.layoutMode, 1, 2},
        {"text_size", s.textSize, 0, 4},
        {"custom_sort", s.customSort, 0, 1},
        {"load_images", s.loadImages, 0, 1},
        {"mark_read_enabled", s.markReadEnabled, 0, 1},
        {"mark_on_switch", s.markOnSwitch, 0, 1},
        {"selected_channel", s.selectedChannel, -1, kInt32Max},
        {"use_proxy", s.useProxy, 0, 1},
        {"proxy_port", s.proxyPort, 1, 65535},
        {"auto_update", s.autoUpdate, 0, 1},
        {"auto_interval", s.autoInterval, 1, kInt32Max},
        {"activesync_only", s.activeSyncOnly, 0, 1},
    };
    AddLayoutRanges(ranges, "the layout of mode 1", s.treeLayout);
    AddLayoutRanges(ranges, "the layout of mode 2", s.listLayout);
    AddTimeRanges(ranges, "last_refresh", s.lastRefresh);
    AddTimeRanges(ranges, "next_update", s.nextUpdate);
    return ranges;
}

// Whether the text field of capacity characters at offset ends within it, as every text written does.
bool TextTerminated(std::string_view bytes, std::size_t offset, std::size_t capacity) {
    // Steps by whole characters, so the zero high byte of one character and the zero low byte of
    // the next are not taken for an end. The indexing relies on the caller having checked the
    // length of bytes.
    for (std::size_t i = 0; i < capacity; ++i) {
        if (bytes[offset + 2 * i] == 0 && bytes[offset + 2 * i + 1] == 0)
            return true;
    }
    return false;
}

} // namespace

std::filesystem::path SettingsFilePath() {
    // The path is put together in device form, with a backslash, and converted to a host path as a
    // whole.
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(kSettingsFileName));
}

// Does not check ranges: a value outside those of RangesOf is written as it stands and makes the
// file count as damaged at the next load, so the values must be in range before a save.
std::array<std::uint8_t, kSettingsSize> SerializeSettings(const AppSettings& settings) {
    SettingsWriter out;
    out.byte(settings.defaultRefreshMode);
    out.byte(static_cast<std::uint8_t>(settings.markReadDelay));
    out.bytes(settings.reserved2);
    out.layout(settings.treeLayout);
    out.layout(settings.listLayout);
    out.int32(settings.layoutMode);
    out.byte(settings.textSize);
    out.byte(settings.customSort);
    out.byte(settings.loadImages);
    out.byte(settings.markReadEnabled);
    out.byte(settings.markOnSwitch);
    out.bytes(settings.reserved237);
    out.int32(settings.selectedChannel);
    out.byte(settings.useProxy);
    out.bytes(settings.reserved245);
    out.int32(settings.proxyPort);
    out.text(settings.proxyServer, kProxyServerCapacity);
    out.text(settings.proxyUser, kProxyCredentialCapacity);
    out.text(settings.proxyPassword, kProxyCredentialCapacity);
    out.byte(settings.autoUpdate);
    out.bytes(settings.reserved473);
    out.int32(settings.autoInterval);
    out.time(settings.lastRefresh);
    out.time(settings.nextUpdate);
    out.byte(settings.activeSyncOnly);
    out.bytes(settings.reserved513);

    std::array<std::uint8_t, kSettingsSize> bytes{};
    // The array starts zeroed and the smaller size bounds the copy, so a field list that no longer
    // matches kSettingsSize cannot write past the record.
    std::memcpy(bytes.data(), out.result().data(), std::min(out.result().size(), bytes.size()));
    return bytes;
}

// Decodes any 516 bytes without judging them. LoadSettings and ReadSettingsFile call
// SettingsDamage first, which itself decodes through here to get at the values.
AppSettings DeserializeSettings(const std::array<std::uint8_t, kSettingsSize>& bytes) {
    SettingsReader in(bytes);
    AppSettings settings;
    settings.defaultRefreshMode = in.byte();
    // The byte is taken back as signed: 200 becomes -56, which the range of 0 to 99 then rejects.
    settings.markReadDelay = static_cast<std::int8_t>(in.byte());
    in.bytes(settings.reserved2);
    settings.treeLayout = in.layout();
    settings.listLayout = in.layout();
    settings.layoutMode = in.int32();
    settings.textSize = in.byte();
    settings.customSort = in.byte();
    settings.loadImages = in.byte();
    settings.markReadEnabled = in.byte();
    settings.markOnSwitch = in.byte();
    in.bytes(settings.reserved237);
    settings.selectedChannel = in.int32();
    settings.useProxy = in.byte();
    in.bytes(settings.reserved245);
    settings.proxyPort = in.int32();
    settings.proxyServer = in.text(kProxyServerCapacity);
    settings.proxyUser = in.text(kProxyCredentialCapacity);
    settings.proxyPassword = in.text(kProxyCredentialCapacity);
    settings.autoUpdate = in.byte();
    in.bytes(settings.reserved473);
    settings.autoInterval = in.int32();
    settings.lastRefresh = in.time();
    settings.nextUpdate = in.time();
    settings.activeSyncOnly = in.byte();
    in.bytes(settings.reserved513);
    return settings;
}

void SetDefaultSettings(AppSettings& settings, const DisplayMetrics& metrics) {
    // Resets everything first, so the fields not set below are zero or empty: no proxy, no
    // automatic refresh, both times unset. Zeros alone would not do as defaults, since
    // SettingsDamage rejects a refresh mode, a proxy port or an interval of 0.
    settings = AppSettings{};
    settings.defaultRefreshMode = 1;
    settings.markReadDelay = 5;
    settings.treeLayout = DefaultTreeLayout(metrics);
    settings.listLayout = DefaultListLayout(metrics);
    settings.layoutMode = 2;
    settings.textSize = 2;
    settings.customSort = 1;
    settings.loadImages = 1;
    settings.markReadEnabled = 1;
    settings.proxyPort = 80;
    // 1,440 minutes make one day.
    settings.autoInterval = 1440;
    settings.activeSyncOnly = 1;
}

std::string SettingsDamage(std::string_view bytes) {
    // Comes first because the checks after it index and copy a full record without testing the
    // length again.
    if (bytes.size() != kSettingsSize)
        return "it is " + std::to_string(bytes.size()) + " bytes long, not " + std::to_string(kSettingsSize);
    // Each text starts where the one before it ends, at two bytes a character: 252 + 2 * 50 = 352
    // and 352 + 2 * 30 = 412. The offsets are written out by hand, so they must follow any change
    // to the size of the fields before them.
    const struct {
        const char* name;
        std::size_t offset;
        std::size_t capacity;
    } texts[] = {{"proxy_server", 252, kProxyServerCapacity},
                 {"proxy_user", 352, kProxyCredentialCapacity},
                 {"proxy_password", 412, kProxyCredentialCapacity}};
    // Looks at the raw bytes, since decoding cuts a text that has no end and would hide the
    // damage.
    for (const auto& text : texts) {
        if (!TextTerminated(bytes, text.offset, text.capacity))
            return std::string(text.name) + " has no end";
    }
    std::array<std::uint8_t, kSettingsSize> record{};
    std::memcpy(record.data(), bytes.data(), kSettingsSize);
    // The ranges hold copies of the values, so they stay valid after the temporary settings are
    // gone. The first misfit ends the loop, with a text such as "proxy_port holds 0, outside 1 to
    // 65535".
    for (const SettingRange& range : RangesOf(DeserializeSettings(record))) {
        if (range.value < range.min || range.value > range.max)
            return std::string(range.name) + " holds " + std::to_string(range.value) + ", outside " +
                   std::to_string(range.min) + " to " + std::to_string(range.max);
    }
    return {};
}

std::string SettingsFileDamage() {
    std::string bytes;
    // Asks for one byte more than a record, so that a longer file does not pass for a whole one.
    switch (ReadWholeFile(SettingsFilePath(), kSettingsSize + 1, bytes)) {
    case WholeFileRead::Missing:
        // A missing file is not damage; otherwise SaveSettings could not create the first one.
        return {};
    case WholeFileRead::Unreadable:
        return "it cannot be read";
    case WholeFileRead::Read:
        return SettingsDamage(bytes);
    }
    return {};
}

std::string LoadSettings(AppSettings& settings) {
    std::string bytes;
    const WholeFileRead read = ReadWholeFile(SettingsFilePath(), kSettingsSize + 1, bytes);
    const std::string damage = read == WholeFileRead::Unreadable ? "it cannot be read"
                               : read == WholeFileRead::Read     ? SettingsDamage(bytes)
                                                                 : std::string();
    // An empty damage text also stands for a missing file, so the read result is tested as well.
    // When either test fails, settings keeps what the caller put there, which is why the defaults
    // have to be set before this call.
    if (read == WholeFileRead::Read && damage.empty()) {
        std::array<std::uint8_t, kSettingsSize> record{};
        std::memcpy(record.data(), bytes.data(), kSettingsSize);
        settings = DeserializeSettings(record);
    }
    // A password still in the field comes from a file written before the password moved to the
    // credential storage; it is used until the next save moves it there.
    std::u16string stored;
    // Done even when the file is missing or damaged, so defaults can come back with the stored
    // password in them. A stored password wins over one in the file's field.
    if (LoadCredential(kProxyPasswordCredential, stored))
        settings.proxyPassword = CapText(stored, kProxyCredentialCapacity);
    return damage;
}

AppSettings ReadSettingsFile() {
    std::string bytes;
    std::array<std::uint8_t, kSettingsSize> record{};
    // On any failure the record stays all zeros and is decoded like that, giving a refresh mode
    // and a proxy port of 0. Such settings are fit for showing but not for saving, as both values
    // are out of range.
    if (ReadWholeFile(SettingsFilePath(), kSettingsSize + 1, bytes) == WholeFileRead::Read &&
        SettingsDamage(bytes).empty())
        std::memcpy(record.data(), bytes.data(), kSettingsSize);
    AppSettings settings = DeserializeSettings(record);
    // A file that still carries a password in its field must not pass it on to these callers.
    settings.proxyPassword.clear();
    return settings;
}

bool SaveSettings(const AppSettings& settings) {
    // Tested before the credential storage is touched, so that a refusal over a damaged file
    // leaves the stored password alone too.
    if (!SettingsFileDamage().empty())
        return false;
    // The password is kept protected apart from the file, which anyone can read. A password that cannot
    // be protected (the key file is damaged) fails the save before anything is written. An empty password
    // leaves a stored one that cannot be opened: with its key mended it may open again.
    const std::u16string password = CapText(settings.proxyPassword, kProxyCredentialCapacity);
    std::u16string stored;
    const bool opened = LoadCredential(kProxyPasswordCredential, stored);
    // With "abc" stored, an empty password differs and is saved in its place. With nothing opened,
    // an empty password counts as unchanged and "abc" as new.
    const bool unchanged = opened ? stored == password : password.empty();
    // Has to come before the file is replaced: an older file may hold the sole copy of the
    // password, and the new record drops it.
    if (!unchanged && !SaveCredential(kProxyPasswordCredential, password))
        return false;
    // The field is cleared in a copy, so the caller's settings keep the password for use in
    // memory.
    AppSettings withoutPassword = settings;
    withoutPassword.proxyPassword.clear();
    const auto bytes = SerializeSettings(withoutPassword);
    // The installation makes its folder; a device root without one gets it here.
    EnsurePath(GetInstallDir());
    // A failure here comes after the password step, so the result can be false although the
    // credential storage already holds the new password.
    return ReplaceFileContents(SettingsFilePath(),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace fv
