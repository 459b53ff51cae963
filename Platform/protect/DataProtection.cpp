#include "DataProtection.h"

#include "DeviceRoot.h"
#include "bytes/LittleEndian.h"
#include "registry/Registry.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

// Credentials live as protected string values of this key, one value per credential name.
constexpr std::u16string_view kCredentialsKey = u"Platform\\Credentials";

constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;

bool SodiumReady() {
    // Initialised once per process; a magic static is thread-safe.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The user's key, wiped from memory when it goes.
struct SecretKey {
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    SecretKey() = default;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool ReadAll(int fd, unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

enum class KeyFile { Read, Missing, Unusable };

// Reads the key file; it must be a regular file of exactly the key's size.
KeyFile ReadKeyFile(const std::filesystem::path& path, SecretKey& key) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    struct stat status {};
    const bool read = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      status.st_size == static_cast<off_t>(key.bytes.size()) &&
                      ReadAll(fd, key.bytes.data(), key.bytes.size());
    close(fd);
    return read ? KeyFile::Read : KeyFile::Unusable;
}

// Makes a new key file. The key is written whole to a private temporary file first and then linked
// under the final name, which fails when another process made the key meanwhile: that key is then used.
bool CreateKeyFile(const std::filesystem::path& path, SecretKey& key) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    crypto_secretbox_keygen(key.bytes.data());
    const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
                         WriteAll(fd, key.bytes.data(), key.bytes.size()) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    bool linked = written && closed && link(temporary.c_str(), path.c_str()) == 0;
    const bool lostRace = written && closed && !linked && errno == EEXIST;
    unlink(temporary.c_str());
    // The key's name must outlive a power loss too, or the secrets protected with it would be lost.
    if (linked) {
        const int folder = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }
    if (lostRace)
        linked = ReadKeyFile(path, key) == KeyFile::Read;
    return linked;
}

bool LoadKey(bool createWhenMissing, SecretKey& key) {
    if (!SodiumReady())
        return false;
    const std::filesystem::path path = DeviceRoot() / "protect.key";
    switch (ReadKeyFile(path, key)) {
    case KeyFile::Read:
        return true;
    case KeyFile::Missing:
        return createWhenMissing && CreateKeyFile(path, key);
    case KeyFile::Unusable:
        // A damaged key file is kept: replacing it would lose every secret it still might open.
        break;
    }
    return false;
}

std::u16string AsciiToUtf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

bool ProtectText(std::u16string_view text, std::u16string& form) {
    form.clear();
    if (text.empty())
        return true;
    SecretKey key;
    if (!LoadKey(true, key))
        return false;
    std::string sealed(kNonceSize + kMacSize + text.size() * 2, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, kNonceSize);
    std::string plain = Utf16ToBytes(text);
    crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, key.bytes.data());
    sodium_memzero(plain.data(), plain.size());
    std::string base64(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(base64.data(), base64.size(), nonce, sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    base64.resize(base64.find('\0'));
    form = std::u16string(kProtectedFormPrefix) + AsciiToUtf16(base64);
    return true;
}

bool UnprotectText(std::u16string_view stored, std::u16string& text) {
    text.clear();
    if (!stored.starts_with(kProtectedFormPrefix)) {
        text = stored;
        return true;
    }
    std::string base64;
    for (char16_t unit : stored.substr(kProtectedFormPrefix.size())) {
        if (unit > 0x7F)
            return false;
        base64.push_back(static_cast<char>(unit));
    }
    if (!SodiumReady())
        return false;
    std::string sealed(base64.size(), '\0');
    std::size_t sealedSize = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(), base64.data(),
                          base64.size(), nullptr, &sealedSize, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        sealedSize < kNonceSize + kMacSize || (sealedSize - kNonceSize - kMacSize) % 2 != 0)
        return false;
    // Opening a form never makes a key: a new key could not open it anyway.
    SecretKey key;
    if (!LoadKey(false, key))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealedSize - kNonceSize - kMacSize, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + kNonceSize,
                                   sealedSize - kNonceSize, nonce, key.bytes.data()) != 0)
        return false;
    text = Utf16FromBytes(plain);
    sodium_memzero(plain.data(), plain.size());
    return true;
}

bool SaveCredential(std::u16string_view name, std::u16string_view secret) {
    if (name.empty())
        return false;
    if (secret.empty()) {
        std::u16string existing;
        return !GetString(RegistryRoot::LocalMachine, kCredentialsKey, name, existing) ||
               DeleteValue(RegistryRoot::LocalMachine, kCredentialsKey, name);
    }
    std::u16string form;
    return ProtectText(secret, form) && SetString(RegistryRoot::LocalMachine, kCredentialsKey, name, form);
}

bool LoadCredential(std::u16string_view name, std::u16string& secret) {
    secret.clear();
    std::u16string form;
    if (name.empty() || !GetString(RegistryRoot::LocalMachine, kCredentialsKey, name, form))
        return false;
    return UnprotectText(form, secret);
}

} // namespace fv
