#include "Registry.h"

#include "DeviceRoot.h"
#include "bytes/LittleEndian.h"
#include "sqlite/SqliteFile.h"
#include "text/CodePages.h"

#include <chrono>
#include <filesystem>
#include <sqlite3.h>

namespace fv {
namespace {

// Keys are stored under their path folded to lower case, which is what look-ups compare; a value's
// data is a UTF-16 blob or an integer as its type says.
constexpr const char* kRegistrySchema =
    "CREATE TABLE registry_keys("
    "  root INTEGER NOT NULL, folded TEXT NOT NULL, spelling TEXT NOT NULL,"
    "  PRIMARY KEY (root, folded)) WITHOUT ROWID;"
    "CREATE TABLE registry_values("
    "  root INTEGER NOT NULL, key_folded TEXT NOT NULL,"
    "  name_folded TEXT NOT NULL, name TEXT NOT NULL,"
    "  type INTEGER NOT NULL, data NOT NULL,"
    "  PRIMARY KEY (root, key_folded, name_folded)) WITHOUT ROWID;";

enum ValueType : std::int64_t { kStringValue = 1, kDwordValue = 4 };

std::string FoldCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded)
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit - u'A' + u'a');
    return utf8Encode(folded);
}

// A key path names one key below a root: no empty component, so no leading, trailing or doubled
// backslash.
bool IsValidKeyPath(std::u16string_view path) {
    if (path.empty() || path.front() == u'\\' || path.back() == u'\\')
        return false;
    return path.find(u"\\\\") == std::u16string_view::npos;
}

std::int64_t RootNumber(RegistryRoot root) {
    return static_cast<std::int64_t>(root);
}

// A file that another process has only just created is empty for a moment; one empty for longer than
// this lost its content.
constexpr auto kNewFileGrace = std::chrono::seconds(2);

// An empty registry.db that no process is creating: opening it would make it a new, empty registry.
bool LostItsContent(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size != 0)
        return false;
    const auto written = std::filesystem::last_write_time(path, error);
    return !error && std::filesystem::file_time_type::clock::now() - written > kNewFileGrace;
}

// Runs one registry operation in a transaction of its own and closes the file. A writing operation
// takes the write lock at once, so that it waits for another writer instead of failing half way.
template <typename Operation> bool RunTransaction(bool writing, Operation operation) {
    const std::filesystem::path path = RegistryFile();
    if (LostItsContent(path))
        return false;
    SqliteFile file;
    // A reading opens the file read only: it works on a full disk and never creates the file.
    if ((writing ? file.Open(path, kRegistrySchema) : file.OpenForReading(path)) != SQLITE_OK)
        return false;
    if (file.Execute(writing ? "BEGIN IMMEDIATE" : "BEGIN") != SQLITE_OK)
        return false;
    if (!operation(file) || file.Execute("COMMIT") != SQLITE_OK) {
        file.Execute("ROLLBACK");
        return false;
    }
    return true;
}

bool KeyStored(const SqliteFile& file, RegistryRoot root, const std::string& folded) {
    SqliteStatement select(file, "SELECT 1 FROM registry_keys WHERE root = ?1 AND folded = ?2");
    select.BindInt(1, RootNumber(root));
    select.BindText(2, folded);
    return select.Step() == SQLITE_ROW;
}

// Adds the key and each missing parent key; created tells whether the key itself was added.
bool CreateKeyPath(const SqliteFile& file, RegistryRoot root, std::u16string_view path, bool& created) {
    SqliteStatement insert(
        file, "INSERT OR IGNORE INTO registry_keys (root, folded, spelling) VALUES (?1, ?2, ?3)");
    if (insert.prepared() != SQLITE_OK)
        return false;
    for (std::size_t end = path.find(u'\\');; end = path.find(u'\\', end + 1)) {
        const std::u16string_view prefix = path.substr(0, end);
        insert.Reset();
        insert.BindInt(1, RootNumber(root));
        insert.BindText(2, FoldCase(prefix));
        insert.BindText(3, utf8Encode(prefix));
        if (insert.Step() != SQLITE_DONE)
            return false;
        if (end == std::u16string_view::npos) {
            created = sqlite3_changes(file.handle()) > 0;
            return true;
        }
    }
}

bool SetValue(RegistryRoot root, std::u16string_view path, std::u16string_view name, ValueType type,
              std::int64_t number, std::u16string_view text) {
    if (!IsValidKeyPath(path))
        return false;
    return RunTransaction(true, [&](const SqliteFile& file) {
        bool created = false;
        if (!CreateKeyPath(file, root, path, created))
            return false;
        SqliteStatement replace(file, "INSERT OR REPLACE INTO registry_values"
                                      " (root, key_folded, name_folded, name, type, data)"
                                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        replace.BindInt(1, RootNumber(root));
        replace.BindText(2, FoldCase(path));
        replace.BindText(3, FoldCase(name));
        replace.BindText(4, utf8Encode(name));
        replace.BindInt(5, type);
        if (type == kStringValue)
            replace.BindBlob(6, Utf16ToBytes(text));
        else
            replace.BindInt(6, number);
        return replace.Step() == SQLITE_DONE;
    });
}

// Reads a value of the given type into the statement's first column; false when it is missing or of
// the other type.
template <typename Read>
bool GetValue(RegistryRoot root, std::u16string_view path, std::u16string_view name, ValueType type,
              Read read) {
    if (!IsValidKeyPath(path))
        return false;
    return RunTransaction(false, [&](const SqliteFile& file) {
        SqliteStatement select(file,
                               "SELECT data FROM registry_values"
                               " WHERE root = ?1 AND key_folded = ?2 AND name_folded = ?3 AND type = ?4");
        select.BindInt(1, RootNumber(root));
        select.BindText(2, FoldCase(path));
        select.BindText(3, FoldCase(name));
        select.BindInt(4, type);
        if (select.Step() != SQLITE_ROW)
            return false;
        read(select);
        return true;
    });
}

} // namespace

std::filesystem::path RegistryFile() {
    return DeviceRoot() / "registry.db";
}

std::string RegistryDamage() {
    const std::filesystem::path path = RegistryFile();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return error ? "it cannot be reached" : "";
    if (LostItsContent(path))
        return "it is empty";
    SqliteFile file;
    int rc = file.Open(path, kRegistrySchema);
    if (rc != SQLITE_OK)
        return sqlite3_errstr(rc);
    SqliteStatement check(file, "PRAGMA quick_check");
    rc = check.prepared() == SQLITE_OK ? check.Step() : check.prepared();
    if (rc != SQLITE_ROW)
        return sqlite3_errstr(rc);
    if (check.ColumnBlob(0) != "ok")
        return "it is damaged inside";
    return {};
}

bool OpenOrCreateKey(RegistryRoot root, std::u16string_view path, bool& created) {
    if (!IsValidKeyPath(path))
        return false;
    // A key that exists is opened without writing anything.
    if (KeyExists(root, path)) {
        created = false;
        return true;
    }
    bool added = false;
    const bool opened =
        RunTransaction(true, [&](const SqliteFile& file) { return CreateKeyPath(file, root, path, added); });
    if (opened)
        created = added;
    return opened;
}

bool KeyExists(RegistryRoot root, std::u16string_view path) {
    if (!IsValidKeyPath(path))
        return false;
    return RunTransaction(false,
                          [&](const SqliteFile& file) { return KeyStored(file, root, FoldCase(path)); });
}

std::vector<std::u16string> SubkeyNames(RegistryRoot root, std::u16string_view path) {
    std::vector<std::u16string> names;
    if (!IsValidKeyPath(path))
        return names;
    RunTransaction(false, [&](const SqliteFile& file) {
        const std::string folded = FoldCase(path);
        SqliteStatement keys(file, "SELECT spelling FROM registry_keys WHERE root = ?1 AND folded >= ?2 AND folded < ?3"
                                   " ORDER BY folded");
        keys.BindInt(1, RootNumber(root));
        keys.BindText(2, folded + '\\');
        keys.BindText(3, folded + ']');
        int rc = SQLITE_OK;
        while ((rc = keys.Step()) == SQLITE_ROW) {
            const std::u16string spelling = utf8Decode(keys.ColumnBlob(0));
            const std::u16string_view rest = std::u16string_view(spelling).substr(path.size() + 1);
            // Only direct subkeys: deeper ones have a backslash left.
            if (rest.find(u'\\') == std::u16string_view::npos)
                names.emplace_back(rest);
        }
        return rc == SQLITE_DONE;
    });
    return names;
}

bool DeleteKey(RegistryRoot root, std::u16string_view path) {
    if (!IsValidKeyPath(path))
        return false;
    return RunTransaction(true, [&](const SqliteFile& file) {
        const std::string folded = FoldCase(path);
        if (!KeyStored(file, root, folded))
            return false;
        // The subkeys are the paths from "key\" up to, not including, "key]": ']' follows '\' in
        // byte order, and the paths compare byte by byte.
        const std::string firstSubkey = folded + '\\';
        const std::string pastSubkeys = folded + ']';
        SqliteStatement keys(file, "DELETE FROM registry_keys"
                                   " WHERE root = ?1 AND (folded = ?2 OR (folded >= ?3 AND folded < ?4))");
        SqliteStatement values(file, "DELETE FROM registry_values WHERE root = ?1"
                                     " AND (key_folded = ?2 OR (key_folded >= ?3 AND key_folded < ?4))");
        for (SqliteStatement* statement : {&keys, &values}) {
            statement->BindInt(1, RootNumber(root));
            statement->BindText(2, folded);
            statement->BindText(3, firstSubkey);
            statement->BindText(4, pastSubkeys);
            if (statement->Step() != SQLITE_DONE)
                return false;
        }
        return true;
    });
}

bool SetString(RegistryRoot root, std::u16string_view path, std::u16string_view name,
               std::u16string_view value) {
    return SetValue(root, path, name, kStringValue, 0, value);
}

bool GetString(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::u16string& value) {
    return GetValue(root, path, name, kStringValue,
                    [&](const SqliteStatement& select) { value = Utf16FromBytes(select.ColumnBlob(0)); });
}

bool SetDword(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::uint32_t value) {
    return SetValue(root, path, name, kDwordValue, value, {});
}

bool GetDword(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::uint32_t& value) {
    return GetValue(root, path, name, kDwordValue, [&](const SqliteStatement& select) {
        value = static_cast<std::uint32_t>(select.ColumnInt(0));
    });
}

bool DeleteValue(RegistryRoot root, std::u16string_view path, std::u16string_view name) {
    if (!IsValidKeyPath(path))
        return false;
    return RunTransaction(true, [&](const SqliteFile& file) {
        SqliteStatement remove(file, "DELETE FROM registry_values"
                                     " WHERE root = ?1 AND key_folded = ?2 AND name_folded = ?3");
        remove.BindInt(1, RootNumber(root));
        remove.BindText(2, FoldCase(path));
        remove.BindText(3, FoldCase(name));
        return remove.Step() == SQLITE_DONE && sqlite3_changes(file.handle()) > 0;
    });
}

} // namespace fv
