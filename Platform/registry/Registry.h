#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The device registry: keys of values under two roots, kept in registry.db at the device root and shared
// by every process of the device. Key paths are backslash-separated ("Software\Lumvaleworks\feedVolta"),
// without a leading or trailing backslash. Key paths and value names are compared without regard to
// ASCII case; a key keeps the spelling it was created with. Every call is one transaction of its own, so
// several processes may read and write at once.
enum class RegistryRoot : std::uint8_t {
    LocalMachine, // HKEY_LOCAL_MACHINE
    ClassesRoot,  // HKEY_CLASSES_ROOT
};

// registry.db at the device root.
std::filesystem::path RegistryFile();

// Why registry.db cannot serve as the registry ("file is not a database", "it is empty"), "" when it is
// whole or does not exist yet. Nothing is written into a registry.db that has lost its content: every
// operation on it fails, so that no default is stored over what it held.
std::string RegistryDamage();

// Opens the key, creating it and any missing parent keys; created tells whether the key itself was
// missing. False (created unchanged) when the path is malformed or the registry cannot be written.
bool OpenOrCreateKey(RegistryRoot root, std::u16string_view path, bool& created);

bool KeyExists(RegistryRoot root, std::u16string_view path);

// The names of the key's direct subkeys, as they were spelt when created, in byte order of their folded
// names; none for a missing key.
std::vector<std::u16string> SubkeyNames(RegistryRoot root, std::u16string_view path);

// Deletes the key with its values and all its subkeys. False when the key does not exist.
bool DeleteKey(RegistryRoot root, std::u16string_view path);

// Setting a value creates the key (and its parents) when missing and replaces a value of the same name,
// whatever its type. Getting fails when the key or the value is missing or the value has the other type.
bool SetString(RegistryRoot root, std::u16string_view path, std::u16string_view name,
               std::u16string_view value);
bool GetString(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::u16string& value);
bool SetDword(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::uint32_t value);
bool GetDword(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::uint32_t& value);

// False when the key or the value does not exist.
bool DeleteValue(RegistryRoot root, std::u16string_view path, std::u16string_view name);

} // namespace fv
