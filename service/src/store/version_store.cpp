#include "store/version_store.hpp"

namespace rotaly::store::org_versions {

std::int64_t current(Connection& db, const std::string& org_id) {
    auto st = db.prepare("SELECT version FROM org_versions WHERE org_id = ?1");
    st.bind_all(org_id);
    return st.step() ? st.integer(0) : 0;
}

}  // namespace rotaly::store::org_versions
