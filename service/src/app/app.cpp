/*
 * Sets up the state one service process shares. App's constructor checks the data directory, opens
 * the pool, migrates and marks interrupted agent runs as failed. It then loads two 32-byte key
 * files, for token signing and for sealing integration secrets, and starts the mail log, minute
 * tasks and place lookup. Key files are created with O_EXCL and mode 0600, and database errors
 * name the address with any password hidden. The destructor waits for agent runs before stopping
 * deliveries and the ticker.
 */
#include "app/app.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "domain/agents.hpp"
#include "geo/place_lookup.hpp"
#include "store/migrations.hpp"
#include "util/ids.hpp"

namespace rotaly {

namespace fs = std::filesystem;

// "data/rotaly.db" gives "data"; a bare "rotaly.db" gives ".".
std::string data_directory_of(const std::string& db_path) {
    fs::path p(db_path);
    auto dir = p.parent_path();
    return dir.empty() ? std::string(".") : dir.string();
}

// Opens for reading first. Only when the file is missing is it created, filled with random bytes
// and fsynced. If another process created it in between, EEXIST sends this process back to read
// that key.
std::string load_or_create_signing_key(const std::string& path) {
    constexpr std::size_t key_size = 32;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL: two processes starting at once never overwrite each other's key.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::string key(key_size, '\0');
            randombytes_buf(key.data(), key.size());
            bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                      ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) throw StartupError("cannot write the signing key " + path);
            return key;
        }
        if (errno != EEXIST)
            throw StartupError("cannot create the signing key " + path + ": " +
                               std::strerror(errno));
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        throw StartupError("cannot read the signing key " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
        // Someone loosened the mode; tighten it again rather than refusing to start.
        ::fchmod(fd, 0600);
    }
    std::string key(key_size, '\0');
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    // A file shorter than 32 bytes stops startup. A longer one is accepted, and only its first 32
    // bytes are used.
    if (n != static_cast<ssize_t>(key_size))
        throw StartupError("the signing key " + path +
                           " is damaged; remove it to make a new one (this signs everyone out)");
    return key;
}

std::string shown_address(const std::string& address) {
    if (store::engine_of(address) != store::Engine::postgres) return address;
    auto scheme_end = address.find("://") + 3;
    auto at = address.find('@', scheme_end);
    auto colon = address.find(':', scheme_end);
    if (at == std::string::npos || colon == std::string::npos || colon > at) return address;
    return address.substr(0, colon + 1) + "***" + address.substr(at);
}

// sodium_init comes first because the key loaders below call randombytes_buf when they create a
// key file.
App::App(Config config) : config_(std::move(config)) {
    if (sodium_init() < 0) throw StartupError("libsodium could not be initialised");
    instance_id_ = new_id();
    std::string key_path = config_.signing_key_path;
    const bool sqlite = store::engine_of(config_.db_path) == store::Engine::sqlite;
    if (sqlite) {
        std::string path = store::sqlite_path_of(config_.db_path);
        std::string dir = data_directory_of(path);
        std::error_code ec;
        fs::create_directories(dir, ec);
        // The writability check runs up front, so an unusable directory gives this message instead
        // of a later database error.
        if (::access(dir.c_str(), W_OK) != 0)
            throw StartupError("cannot write to the data directory " + dir + ": " +
                               std::strerror(errno));
        if (!fs::exists(path, ec)) {
            // The database holds password hashes and personal details: only its owner may
            // read it. SQLite gives the -wal and -shm files the same mode.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            // The file is left empty, created only so that it has mode 0600 before SQLite opens
            // it.
            if (fd >= 0) ::close(fd);
        }
        // With SQLite and no --signing-key, the key is signing.key in the data directory.
        if (key_path.empty()) key_path = (fs::path(dir) / "signing.key").string();
    } else if (key_path.empty()) {
        throw StartupError(
            "--signing-key FILE is needed with PostgreSQL: every instance of one database must "
            "sign with the same key");
    }
    try {
        store::ConnectionOptions options;
        options.statement_timeout_ms = config_.statement_timeout_ms;
        pool_ = std::make_unique<store::Pool>(config_.db_path, config_.db_connections, options);
        auto conn = pool_->acquire();
        store::migrate(*conn);
        // A run the previous process left under way can never finish now.
        agents::fail_interrupted(*conn);
        agents::allow_private_model_targets(config_.allow_private_targets);
    } catch (const store::SchemaTooNew& e) {
        throw StartupError(e.what());
    } catch (const store::DbError& e) {
        throw StartupError("cannot use the database " + shown_address(config_.db_path) + ": " +
                           e.what());
    }
    signing_key_ = load_or_create_signing_key(key_path);
    // The same kind of key file, for sealing secrets at rest: beside the database, or beside
    // the signing key with PostgreSQL (every instance needs the same one).
    std::string secrets_dir = sqlite ? data_directory_of(store::sqlite_path_of(config_.db_path))
                                     : data_directory_of(key_path);
    // The same loader is used, so integrations.key follows the same 32-byte size, mode and
    // creation rules as the signing key.
    secrets_ = std::make_unique<SecretBox>(
        load_or_create_signing_key((fs::path(secrets_dir) / "integrations.key").string()));
    mail_log_ = std::make_unique<MailLog>(config_.mail_log);
    register_minute_tasks(ticker_);
    places_ = std::make_unique<geo::PlaceLookup>(config_.places_file, "");
}

// Agent runs are waited for before deliveries and the ticker are stopped.
App::~App() {
    agents::wait_for_runs();
    deliverer_.stop();
    ticker_.stop();
}

}  // namespace rotaly
