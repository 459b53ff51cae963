/*
 * Shows and changes single settings by name, driven by one table that says for each key how it is
 * read, checked and written. Both commands walk or search that table, so a new setting of a known
 * kind needs just one more row. Showing loads the record and prints the rows allowed to appear.
 * Changing finds the row, loads the settings (with the catalogue where channels are affected),
 * applies the value to a copy and hands copy and loaded state to the saving code. Switches bypass
 * the record and are read and written through their own functions.
 */
#include "SettingsCommands.h"

#include "CliSession.h"
#include "DeviceRoot.h"
#include "JsonLine.h"
#include "PlainText.h"
#include "net/OptionsSaving.h"
#include "registry/Registry.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/RefreshModeRule.h"
#include "text/CodePages.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <type_traits>

namespace fv::cli {
namespace {

// The kind decides which members of a SettingField are filled and which branch the functions below
// take; a pointer that belongs to another kind stays null and must not be used.
enum class FieldKind { Number, Text, Time, Switch };

// One setting as the command line names it: a field of setting.conf, or a switch the program keeps
// outside that record. Numbers are checked against their range, texts against their capacity (counting
// the terminating zero); switches take 0 or 1.
struct SettingField {
    std::string_view key;
    FieldKind kind;
    // Both bounds are inclusive and serve numbers and switches alike.
    long long min = 0;
    long long max = 0;
    long long (*getNumber)(const AppSettings&) = nullptr;
    void (*setNumber)(AppSettings&, long long) = nullptr;
    std::u16string AppSettings::*text = nullptr;
    std::size_t capacity = 0;
    SystemTime AppSettings::*time = nullptr;
    bool (*readSwitch)() = nullptr;
    bool (*writeSwitch)(bool) = nullptr;
    // False keeps the field out of both output forms of the settings command, while the set
    // command still accepts it.
    bool printed = true;
};

// The member is a template argument, so the lambdas capture nothing and convert to the plain
// function pointers of the table. Members of different integer types thus share one row type, with
// long long in between.
template <auto Member> SettingField NumberField(std::string_view key, long long min, long long max) {
    SettingField field{key, FieldKind::Number, min, max};
    field.getNumber = [](const AppSettings& settings) -> long long { return settings.*Member; };
    field.setNumber = [](AppSettings& settings, long long value) {
        using Stored = std::remove_reference_t<decltype(settings.*Member)>;
        // SetField has checked the value against min and max before this cast. The range in the
        // table must therefore fit the member's own type, or another number would be stored.
        settings.*Member = static_cast<Stored>(value);
    };
    return field;
}

template <auto Member> SettingField FlagField(std::string_view key) {
    return NumberField<Member>(key, 0, 1);
}

SettingField TextField(std::string_view key, std::u16string AppSettings::*member, std::size_t capacity,
                       bool printed = true) {
    SettingField field{key, FieldKind::Text};
    field.text = member;
    field.capacity = capacity;
    field.printed = printed;
    return field;
}

SettingField TimeField(std::string_view key, SystemTime AppSettings::*member) {
    SettingField field{key, FieldKind::Time};
    field.time = member;
    return field;
}

SettingField SwitchField(std::string_view key, bool (*read)(), bool (*write)(bool)) {
    SettingField field{key, FieldKind::Switch, 0, 1};
    field.readSwitch = read;
    field.writeSwitch = write;
    return field;
}

constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();

// The rows are built on the first call and live until the program ends, which is why FindField may
// return a pointer into them. Their order is also the order of the output.
const std::vector<SettingField>& Fields() {
    static const std::vector<SettingField> fields = {
        NumberField<&AppSettings::defaultRefreshMode>("default_mode", 1, 3),
        NumberField<&AppSettings::markReadDelay>("mark_read_delay", 0, 99),
        FlagField<&AppSettings::markReadEnabled>("mark_read_enabled"),
        FlagField<&AppSettings::markOnSwitch>("mark_on_switch"),
        FlagField<&AppSettings::loadImages>("load_images"),
        NumberField<&AppSettings::layoutMode>("layout_mode", 1, 2),
        NumberField<&AppSettings::textSize>("text_size", 0, 4),
        FlagField<&AppSettings::customSort>("custom_sort"),
        NumberField<&AppSettings::selectedChannel>("selected_channel", -1, kInt32Max),
        FlagField<&AppSettings::useProxy>("use_proxy"),
        TextField("proxy_server", &AppSettings::proxyServer, kProxyServerCapacity),
        NumberField<&AppSettings::proxyPort>("proxy_port", 1, 65535),
        TextField("proxy_user", &AppSettings::proxyUser, kProxyCredentialCapacity),
        TextField("proxy_password", &AppSettings::proxyPassword, kProxyCredentialCapacity, false),
        FlagField<&AppSettings::autoUpdate>("auto_update"),
        NumberField<&AppSettings::autoInterval>("auto_interval", 1, kInt32Max),
        FlagField<&AppSettings::activeSyncOnly>("activesync_only"),
        TimeField("last_refresh", &AppSettings::lastRefresh),
        TimeField("next_update", &AppSettings::nextUpdate),
        SwitchField("notify_new_items", NotifiesAboutNewItems, SetNotifiesAboutNewItems),
    };
    return fields;
}

// Keys match exactly, including case; null means that no row has the key.
const SettingField* FindField(std::string_view key) {
    for (const SettingField& field : Fields()) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

void AddToJson(JsonLine& line, const SettingField& field, const AppSettings& settings) {
    switch (field.kind) {
    case FieldKind::Number:
        line.add(field.key, field.getNumber(settings));
        break;
    case FieldKind::Text:
        line.add(field.key, settings.*field.text);
        break;
    case FieldKind::Time:
        // A time that has no text form becomes a JSON null, so the key is still present in the
        // object.
        if (const auto text = FormatMinuteTime(settings.*field.time))
            line.addUtf8(field.key, *text);
        else
            line.addNull(field.key);
        break;
    case FieldKind::Switch:
        line.add(field.key, field.readSwitch() ? 1LL : 0LL);
        break;
    }
}

std::string PlainValue(const SettingField& field, const AppSettings& settings) {
    switch (field.kind) {
    case FieldKind::Number:
        return std::to_string(field.getNumber(settings));
    case FieldKind::Text:
        return PlainText(settings.*field.text);
    case FieldKind::Time:
        // The same case as in the JSON form, written here as the bare word null.
        return FormatMinuteTime(settings.*field.time).value_or("null");
    case FieldKind::Switch:
        return field.readSwitch() ? "1" : "0";
    }
    return {};
}

// Sets the field from the command line's text; false when the text is no value of the field.
bool SetField(const SettingField& field, AppSettings& settings, std::string_view value) {
    switch (field.kind) {
    case FieldKind::Number: {
        // Here as in the other branches, the value is checked completely before the assignment, so
        // a refused text leaves the settings as they were.
        const auto number = ParseNumber(value, field.min, field.max);
        if (!number)
            return false;
        field.setNumber(settings, *number);
        return true;
    }
    case FieldKind::Text: {
        std::u16string text = utf8Decode(value);
        // The size must stay below the capacity to leave room for the terminating zero: a capacity
        // of 64 takes 63 units and refuses 64. UTF-16 units are counted, so a character outside
        // the basic plane uses two. A zero inside the text would end it early for a reader that
        // stops there.
        if (text.size() >= field.capacity || text.find(u'\0') != std::u16string::npos)
            return false;
        settings.*field.text = std::move(text);
        return true;
    }
    case FieldKind::Time: {
        const auto time = ParseMinuteTime(value);
        if (!time)
            return false;
        settings.*field.time = *time;
        return true;
    }
    case FieldKind::Switch:
        break; // not a field of the record
    }
    return false;
}

// Completes the "takes ..." message after a refused value. The bounds come from the same row that
// the check used, so for mark_read_delay it says "from 0 to 99".
std::string ValueHint(const SettingField& field) {
    switch (field.kind) {
    case FieldKind::Switch:
    case FieldKind::Number:
        return "a whole number from " + std::to_string(field.min) + " to " + std::to_string(field.max);
    case FieldKind::Text:
        return "a text of at most " + std::to_string(field.capacity - 1) + " characters";
    case FieldKind::Time:
        return "a time as YYYY-MM-DD HH:MM, or null";
    }
    return {};
}

} // namespace

// The only argument accepted is a single --json; anything else goes back to the caller as
// kWrongArguments before the settings are loaded.
int RunSettingsCommand(const std::vector<std::string>& args) {
    const bool json = args.size() == 1 && args[0] == "--json";
    if (!args.empty() && !json)
        return kWrongArguments;
    AppSettings settings;
    LoadDeviceSettings(settings, false);
    if (json) {
        JsonLine line;
        for (const SettingField& field : Fields()) {
            if (field.printed)
                AddToJson(line, field, settings);
        }
        std::cout << line.str() << '\n';
        return 0;
    }
    for (const SettingField& field : Fields()) {
        if (field.printed)
            std::cout << field.key << ' ' << PlainValue(field, settings) << '\n';
    }
    return 0;
}

// Reads args[0] and args[1] without checking the count, so the caller must pass two arguments.
int RunSetCommand(const std::vector<std::string>& args, const CollectedMessages& messages) {
    const SettingField* field = FindField(args[0]);
    if (field == nullptr)
        return Fail("unknown setting '" + args[0] + "'");
    // The sort order and automatic refresh reach into the channels, as the window's "By Name", "Custom"
    // and "Options" do; the other fields are setting.conf's alone.
    const bool sortOrder = field->key == "custom_sort";
    const bool autoUpdate = field->key == "auto_update";
    Device device;
    // The condition groups as (sortOrder || autoUpdate) ? ... : ..., so the catalogue is opened
    // just for these two keys. Further down it may be dereferenced only under the same two flags.
    if (sortOrder || autoUpdate ? !OpenDevice(device, messages, true) : !LoadDeviceSettings(device.settings, true))
        return 2;
    // A switch is finished here: it is written at once, and neither the settings record nor
    // SaveOptions is involved.
    if (field->kind == FieldKind::Switch) {
        const auto on = ParseNumber(args[1], field->min, field->max);
        if (!on)
            return Fail(std::string(field->key) + " takes " + ValueHint(*field));
        if (!field->writeSwitch(*on != 0))
            return Fail("cannot write " + RegistryFile().string());
        return 0;
    }
    // The change goes into a copy, so that device.settings still holds the loaded state for the
    // comparison with it in saving.
    AppSettings wanted = device.settings;
    if (!SetField(*field, wanted, args[1]))
        return Fail(std::string(field->key) + " takes " + ValueHint(*field));
    const AppSettings stored = device.settings;
    if (sortOrder) {
        // The selected channel follows its channel into the other order (the settings the catalogue holds).
        SwitchChannelOrder(*device.catalogue, wanted.customSort == 0);
        // The switch works on the settings in device.settings, so its result is picked up from
        // there. The loaded state is then put back, otherwise old and wanted settings would be
        // equal and the change could not be told.
        wanted = device.settings;
        device.settings = stored;
    }
    const OptionsResult result = SaveOptions(ChangeToSettings(wanted), device.settings);
    switch (result.outcome) {
    case OptionsOutcome::Saved:
        break;
    case OptionsOutcome::SettingsDamaged:
        return Fail(SettingsFilePath().string() + " is damaged (" + result.detail + "); nothing was changed");
    case OptionsOutcome::AutoUpdateImpossible:
        return Fail("automatic update cannot run with default_mode 3 (\"Clear all feeds\"): it would empty the "
                    "channels; nothing was changed");
    case OptionsOutcome::ContentNotMoved:
    case OptionsOutcome::TodayNotSaved:
    case OptionsOutcome::SettingsNotSaved:
        // For fields that are not texts this pointer is null and never matches, so they get the
        // general message below.
        if (field->text == &AppSettings::proxyPassword)
            return Fail("cannot store the proxy password protected (is the key file " +
                        (DeviceRoot() / "protect.key").string() + " damaged?); nothing was changed");
        return Fail("cannot write setting.conf");
    }
    // Automatic refreshes must not empty a channel: its own "Clear all feeds" yields to the default.
    if (autoUpdate && YieldClearAllToDefault(*device.catalogue) > 0 && !SaveChannels(*device.catalogue))
        return Fail(messages.describe("cannot write the channels"));
    return 0;
}

} // namespace fv::cli
