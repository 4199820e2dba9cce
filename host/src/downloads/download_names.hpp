// Where a download from the page is saved: the user's Downloads folder, under the name the
// page suggested reduced to a plain file name, never over an existing file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace rotaly::downloads {

// The suggested name as one safe file name: no folders, no control characters, no leading
// dots (hidden files), never empty.
std::string safeFileName(std::string_view suggested);

// dir/name, or dir/"stem (n).ext" with the smallest n ≥ 1 for which `exists` is false.
std::filesystem::path uniqueDestination(
    const std::filesystem::path& dir, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace rotaly::downloads
