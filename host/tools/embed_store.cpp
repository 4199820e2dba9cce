// Build-time generator of the UI store: turns every file under a directory into one entry
// of a static table (key "/relative/path", bytes Brotli-compressed at quality 11) in a C++
// source file. The file is rewritten only when the inputs changed, so an unchanged UI
// neither recompresses (slow at quality 11) nor relinks the host.
//
// Usage: embed_store <input-dir> <output.cpp> <symbol>
//        embed_store --stats <input-dir>     (sizes only, for the benchmarks)
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct InputFile {
    std::string key;
    std::string bytes;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::uint64_t fingerprint(const std::vector<InputFile>& files) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    auto mix = [&hash](std::string_view data) {
        for (unsigned char byte : data) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
        hash ^= 0xff;  // separates fields so ("ab","c") differs from ("a","bc")
        hash *= 1099511628211ull;
    };
    for (const InputFile& file : files) {
        mix(file.key);
        mix(file.bytes);
    }
    return hash;
}

bool compress(const std::string& input, std::string& output) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0) size = input.size() + 1024;
    output.resize(size);
    const int ok =
        BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              input.size(), reinterpret_cast<const std::uint8_t*>(input.data()),
                              &size, reinterpret_cast<std::uint8_t*>(output.data()));
    output.resize(size);
    return ok == BROTLI_TRUE;
}

void writeLiteral(std::ostream& out, const std::string& bytes) {
    static const char* const kOctal = "01234567";
    std::size_t column = 0;
    out << "\"";
    for (unsigned char byte : bytes) {
        if (column >= 100) {
            out << "\"\n    \"";
            column = 0;
        }
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\' && byte != '?') {
            out << static_cast<char>(byte);
            column += 1;
        } else {
            // Always three octal digits: a following digit can never be read as part of it.
            out << '\\' << kOctal[(byte >> 6) & 7] << kOctal[(byte >> 3) & 7] << kOctal[byte & 7];
            column += 4;
        }
    }
    out << "\"";
}

std::string escapeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int statsOnly(const fs::path& inputDir) {
    std::size_t raw = 0, packed = 0, count = 0;
    for (const auto& item : fs::recursive_directory_iterator(inputDir)) {
        if (!item.is_regular_file()) continue;
        const std::string bytes = readAll(item.path());
        std::string out;
        if (!compress(bytes, out)) return 1;
        raw += bytes.size();
        packed += out.size();
        ++count;
    }
    std::cout << count << " files, " << raw << " bytes raw, " << packed << " bytes compressed\n";
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--stats") return statsOnly(argv[2]);
    if (argc != 4) {
        std::cerr << "usage: embed_store <input-dir> <output.cpp> <symbol>\n";
        return 2;
    }
    const fs::path inputDir = argv[1];
    const fs::path outputPath = argv[2];
    const std::string symbol = argv[3];

    std::error_code error;
    if (!fs::is_directory(inputDir, error)) {
        std::cerr << "embed_store: " << inputDir.string()
                  << " is not a directory (build the UI first: npm run build in ui/)\n";
        return 1;
    }

    std::vector<InputFile> files;
    for (const auto& item : fs::recursive_directory_iterator(inputDir)) {
        if (!item.is_regular_file()) continue;
        std::string key = "/" + fs::relative(item.path(), inputDir).generic_string();
        files.push_back({std::move(key), readAll(item.path())});
    }
    std::sort(files.begin(), files.end(),
              [](const InputFile& a, const InputFile& b) { return a.key < b.key; });

    char header[64];
    std::snprintf(header, sizeof header, "// fingerprint: %016llx %s",
                  static_cast<unsigned long long>(fingerprint(files)), symbol.c_str());
    {
        std::ifstream existing(outputPath);
        std::string first, second;
        if (std::getline(existing, first) && std::getline(existing, second) && second == header) {
            return 0;
        }
    }

    std::ostringstream out;
    out << "// Generated by embed_store from the UI build output; do not edit.\n"
        << header << "\n#include \"store/store.hpp\"\n\nnamespace {\n\n";
    std::vector<std::size_t> rawSizes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string packed;
        if (!compress(files[i].bytes, packed)) {
            std::cerr << "embed_store: could not compress " << files[i].key << "\n";
            return 1;
        }
        rawSizes.push_back(files[i].bytes.size());
        files[i].bytes.swap(packed);
        out << "// " << files[i].key << "\n";
        out << "const unsigned char kData" << i << "[] =\n    ";
        writeLiteral(out, files[i].bytes);
        out << ";\n";
    }
    out << "\n";
    if (!files.empty()) {
        out << "const rotaly::store::StoreEntry kEntries[] = {\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            out << "    {\"" << escapeKey(files[i].key) << "\", kData" << i << ", "
                << files[i].bytes.size() << "u, " << rawSizes[i] << "u},\n";
        }
        out << "};\n";
    }
    out << "\n}  // namespace\n\n"
        << "extern const rotaly::store::StoreTable " << symbol << ";\n"
        << "const rotaly::store::StoreTable " << symbol << "{"
        << (files.empty() ? "nullptr" : "kEntries") << ", " << files.size() << "u};\n";

    const fs::path temporary = outputPath.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file) {
            std::cerr << "embed_store: cannot write " << temporary.string() << "\n";
            return 1;
        }
    }
    fs::rename(temporary, outputPath, error);
    if (error) {
        std::cerr << "embed_store: cannot replace " << outputPath.string() << ": "
                  << error.message() << "\n";
        return 1;
    }
    return 0;
}
