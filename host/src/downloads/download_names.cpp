/*
 * The page's suggested name is cut down to one plain file name. A free path in the folder is then
 * found by probing the caller's exists check, adding " (n)" before the extension until the name is
 * unused.
 */
#include "downloads/download_names.hpp"

namespace rotaly::downloads {

std::string safeFileName(std::string_view suggested) {
    // Only the last path component counts: "../../.bashrc" must not climb out of Downloads.
    const std::size_t slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

    std::string name;
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        // Only control bytes 0x00–0x1F and DEL become underscores. Bytes from 0x80 up pass
        // through, so UTF-8 names keep their letters.
        name += (byte < 0x20 || byte == 0x7f) ? '_' : c;
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A name made only of dots and spaces, such as "..", is stripped to nothing and becomes
    // "download".
    if (name.empty()) name = "download";
    // Keep within the usual 255-byte limit of a file name, leaving room for " (n)".
    if (name.size() > 200) {
        // The extension survives only if it is 16 bytes or fewer, dot included. For example, a
        // 300-byte name ending ".pdf" becomes its first 196 bytes plus ".pdf".
        const std::size_t dot = name.rfind('.');
        const std::string extension =
            (dot != std::string::npos && name.size() - dot <= 16) ? name.substr(dot) : "";
        name = name.substr(0, 200 - extension.size()) + extension;
    }
    return name;
}

std::filesystem::path uniqueDestination(
    const std::filesystem::path& dir, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists) {
    const std::string name = safeFileName(suggested);
    std::filesystem::path candidate = dir / name;
    if (!exists(candidate)) return candidate;

    const std::size_t dot = name.rfind('.');
    // Examples: if "report.pdf" exists, "report (1).pdf" is tried next; "archive.tar.gz" gives
    // "archive.tar (1).gz".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : "";
    // There is no upper bound: the loop ends only when exists returns false.
    for (unsigned n = 1;; ++n) {
        candidate = dir / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace rotaly::downloads
