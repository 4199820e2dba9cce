#include "http/static_files.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "http/api.hpp"

namespace rotaly::http {

namespace fs = std::filesystem;

namespace {

std::string content_type_of(const fs::path& p) {
    auto ext = p.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json" || ext == ".map") return "application/json";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".woff") return "font/woff";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".webmanifest") return "application/manifest+json";
    return "application/octet-stream";
}

bool read_file(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// A request path is safe when every segment is an ordinary name: no "..", no ".", no
// backslash and no NUL. The connection layer has already percent-decoded it.
bool safe_relative(const std::string& path, fs::path& out) {
    fs::path rel;
    std::size_t i = 0;
    while (i < path.size()) {
        auto j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string seg = path.substr(i, j - i);
        if (!seg.empty()) {
            if (seg == "." || seg == ".." || seg.find('\\') != std::string::npos ||
                seg.find('\0') != std::string::npos)
                return false;
            rel /= seg;
        }
        i = j + 1;
    }
    out = rel;
    return true;
}

fs::path canonical_root(const std::string& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    auto canonical = fs::weakly_canonical(fs::path(dir), ec);
    return ec ? fs::path(dir) : canonical;
}

// The file inside `root` that `rel` names, when it is a regular file whose real path stays
// inside the folder (symbolic links must not lead out of it).
bool inside(const fs::path& root, const fs::path& rel, fs::path& target) {
    std::error_code ec;
    target = root / rel;
    if (rel.empty() || !fs::is_regular_file(target, ec)) return false;
    auto real = fs::weakly_canonical(target, ec);
    auto root_text = root.string() + "/";
    return !ec && real.string().compare(0, root_text.size(), root_text) == 0;
}

}  // namespace

StaticFiles::StaticFiles(const std::string& dir) : root_(canonical_root(dir)) {}

void StaticFiles::serve(const Request& req, Response& res) const {
    if (root_.empty()) {
        write_error(res, 404, "There is no such address: " + req.path);
        return;
    }
    fs::path rel;
    if (!safe_relative(req.path, rel)) {
        write_error(res, 404, "There is no such address: " + req.path);
        return;
    }
    fs::path target;
    std::error_code ec;
    bool is_file = inside(root_, rel, target);
    bool looks_like_asset = rel.has_extension();
    if (!is_file) {
        if (looks_like_asset) {
            // A missing script or image is a 404, not the entry page.
            write_error(res, 404, "There is no such file: " + req.path);
            return;
        }
        // The staff clock page is a second entry with its own index page at /staff/. Only the
        // address with the slash: /staff and /staff/{id} are the desktop's staff screens.
        bool staff_page =
            req.path == "/staff/" && fs::is_regular_file(root_ / "staff" / "index.html", ec);
        target = staff_page ? root_ / "staff" / "index.html" : root_ / "index.html";
    }
    std::string body;
    if (!read_file(target, body)) {
        write_error(res, 404, "The UI is not built: " + target.string() + " is missing.");
        return;
    }
    // Built assets carry a content hash in their names and never change; the entry page must
    // always be fetched again.
    auto first = rel.begin();
    bool hashed_asset = is_file && first != rel.end() &&
                        (first->string() == "assets" ||
                         (first->string() == "staff" && std::next(first) != rel.end() &&
                          std::next(first)->string() == "assets"));
    if (hashed_asset)
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    else
        res.set_header("Cache-Control", "no-cache");
    res.set_content(body, content_type_of(target));
}

ReleaseFiles::ReleaseFiles(const std::string& dir) : root_(canonical_root(dir)) {}

void ReleaseFiles::serve(const Request& req, Response& res) const {
    std::string name = req.path.substr(std::string_view(prefix).size());
    fs::path rel, target;
    // One plain name directly inside the folder: no subfolders, no hidden files.
    bool found = !root_.empty() && !name.empty() && name.find('/') == std::string::npos &&
                 name.front() != '.' && safe_relative(name, rel) && inside(root_, rel, target);
    std::string body;
    if (!found || !read_file(target, body)) {
        write_error(res, 404, "There is no such release file: " + req.path);
        return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(body, content_type_of(target));
}

}  // namespace rotaly::http
