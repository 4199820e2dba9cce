#pragma once
// The signed-in office user as every rule sees it.

#include <set>
#include <string>
#include <string_view>

namespace rotaly {

struct Member {
    std::string id;
    std::string org_id;
    std::string role;  // "owner", "manager", "scheduler", "office_user"; "staff" for a mobile
                       // session, which no office route accepts
    std::string full_name;
    std::string email;
    std::string session_id;
    std::string staff_id;               // the staff record of a mobile session, else empty
    std::set<std::string> permissions;  // the owner holds every key of the catalogue

    bool is_staff_session() const { return !staff_id.empty(); }
    bool can(std::string_view key) const { return permissions.count(std::string(key)) > 0; }
};

}  // namespace rotaly
