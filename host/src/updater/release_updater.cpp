/*
 * Implements the self-update on POSIX calls. newerRelease fetches and parses the manifest; check
 * stores its result in pending_, and downloadAndInstall installs that release or one fetched
 * afresh. pending_ is the only state shared between calls and is touched only under mutex_, while
 * network work runs unlocked. replaceFileAtomically writes the verified bytes beside the
 * executable and renames them over it.
 */
#include "updater/release_updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "updater/release_rules.hpp"

namespace rotaly::updater {
namespace {

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over so it can be closed explicitly with its error checked, and the
    // destructor does not close it again.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace

Result<void> replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path folder = target.parent_path();
    // The temporary file lives in the target's own folder, so the rename stays on one file system.
    // Example: "/opt/r/rotaly" gives "/opt/r/.rotaly.update-XXXXXX", whose Xs mkstemp replaces.
    std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    FileDescriptor file(mkstemp(pattern.data()));
    if (file.get() < 0)
        return fail(systemError("Cannot write the update beside " + target.string()));
    const std::filesystem::path temporary = pattern;
    const auto abandon = [&](const std::string& message) -> Result<void> {
        ::unlink(temporary.c_str());
        return fail(message);
    };

    std::size_t written = 0;
    // write may store fewer bytes than asked or be interrupted, so the loop resumes from written
    // and retries on EINTR.
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(systemError("Writing the update failed"));
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file with mode 0600, and the installed program has to be executable.
    if (::fchmod(file.get(), 0755) != 0)
        return abandon(systemError("Marking the update executable failed"));
    // Synced before the rename, so after a crash the target name never refers to unwritten data.
    if (::fsync(file.get()) != 0) return abandon(systemError("Syncing the update failed"));
    if (::close(file.release()) != 0) return abandon(systemError("Closing the update failed"));
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return abandon(systemError("Replacing " + target.string() + " failed"));
    }
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Syncing the folder makes the rename durable; a failure here is ignored because the new file
    // is already in place.
    if (directory.get() >= 0) ::fsync(directory.get());
    return {};
}

// current_ reads setup_ after setup was moved into it, which depends on setup_ being declared
// before current_; an unparseable running version becomes 0.0.0.
ReleaseUpdater::ReleaseUpdater(UpdaterSetup setup, HttpClient& http)
    : setup_(std::move(setup)),
      current_(parseVersion(setup_.currentVersion).value_or(Version{})),
      http_(http) {}

Result<std::optional<Release>> ReleaseUpdater::newerRelease() {
    auto body = http_.get(setup_.manifestUrl, kManifestLimit);
    if (!body) return fail("Could not fetch the release manifest: " + body.error());
    auto release = parseManifest(*body, setup_.target);
    if (!release) return std::move(release).takeError();
    if (!(release->version > current_)) return std::optional<Release>();
    return std::optional<Release>(std::move(release).value());
}

Result<nlohmann::ordered_json> ReleaseUpdater::check() {
    auto newer = newerRelease();
    if (!newer) return std::move(newer).takeError();
    std::lock_guard lock(mutex_);
    // Overwritten even when nothing is newer, so a later install fetches the manifest again.
    pending_ = *newer;
    if (!pending_) return nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["version"] = pending_->versionText;
    answer["notes"] = pending_->notes ? nlohmann::ordered_json(*pending_->notes)
                                      : nlohmann::ordered_json(nullptr);
    answer["pubDate"] = pending_->pubDate ? nlohmann::ordered_json(*pending_->pubDate)
                                          : nlohmann::ordered_json(nullptr);
    return answer;
}

Result<void> ReleaseUpdater::downloadAndInstall() {
    std::optional<Release> release;
    {
        std::lock_guard lock(mutex_);
        release = pending_;
    }
    if (!release) {
        auto newer = newerRelease();
        if (!newer) return std::move(newer).takeError();
        if (!*newer) return fail("No newer version of Rotaly Scheduling is available.");
        release = std::move(newer).value();
    }

    // Decoded before the download, so an unusable signature fails without fetching up to
    // kArtifactLimit bytes.
    if (auto signatureFile = decodeBase64(release->signature); !signatureFile)
        return fail("The update's signature is " + signatureFile.error());
    auto artifact = http_.get(release->url, kArtifactLimit);
    if (!artifact) return fail("Could not download the update: " + artifact.error());
    if (auto verified =
            verifyRelease(setup_.publicKey, *artifact, *release, current_, setup_.currentVersion);
        !verified) {
        return fail("The downloaded update was refused: " + verified.error());
    }
    if (auto installed = replaceFileAtomically(setup_.executable, *artifact); !installed)
        return installed;
    std::lock_guard lock(mutex_);
    // Cleared only after a successful install; a failed attempt keeps the pending release for the
    // next one.
    pending_.reset();
    return {};
}

}  // namespace rotaly::updater
