#pragma once
// Serves the built UI to browsers. A path that names no file gets the entry page so the
// UI's own routes (/schedule, /staff/…) load on refresh. Paths never leave the UI folder.

#include <filesystem>
#include <string>

#include "http/message.hpp"

namespace rotaly::http {

class StaticFiles {
  public:
    // An empty directory means no UI is served: every non-API path answers 404.
    explicit StaticFiles(const std::string& dir);
    void serve(const Request& req, Response& res) const;

  private:
    std::filesystem::path root_;
};

// The desktop program's release channel at /releases/: the files directly inside one
// folder (the manifest latest.json, the signed builds and their signatures), nothing below
// or outside it, no entry page, no session. Every answer is revalidated (no-cache), so a
// newly published manifest is seen at once.
class ReleaseFiles {
  public:
    static constexpr const char* prefix = "/releases/";
    // An empty directory means no channel: every /releases/ path answers 404.
    explicit ReleaseFiles(const std::string& dir);
    void serve(const Request& req, Response& res) const;

  private:
    std::filesystem::path root_;
};

}  // namespace rotaly::http
