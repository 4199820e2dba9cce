#pragma once
// The two engines behind store::Connection; only db.cpp opens them.

#include <memory>
#include <string>

#include "store/db.hpp"

namespace rotaly::store {

std::unique_ptr<Connection> open_sqlite(const std::string& path, const ConnectionOptions& options);
std::unique_ptr<Connection> open_postgres(const std::string& url, const ConnectionOptions& options);

}  // namespace rotaly::store
