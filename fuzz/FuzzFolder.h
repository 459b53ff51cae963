#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The channel folder a fuzz target works in: made once per process under the system's temporary folder
// and removed when the process ends normally. Each input is written into it as a file.
class FuzzFolder {
  public:
    static const std::filesystem::path& path() {
        static const FuzzFolder folder;
        return folder.path_;
    }

    // Replaces the named file of the folder with the input bytes and returns its path.
    static std::filesystem::path write(const char* name, const std::uint8_t* data, std::size_t size) {
        std::filesystem::path file = path() / name;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr)
            std::abort();
        if (size > 0 && std::fwrite(data, 1, size, out) != size)
            std::abort();
        std::fclose(out);
        return file;
    }

    // Removes a file an earlier input left behind, so that every input meets the same folder.
    static void remove(const char* name) {
        std::error_code ignored;
        std::filesystem::remove(path() / name, ignored);
    }

    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

  private:
    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fvfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::filesystem::path path_;
};
