#include "store/database_copy.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

#include "store/actor.hpp"

namespace rotaly::store {

namespace {

struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::set<std::string> references;  // tables its foreign keys point to
    bool has_org_id = false;
};

// Names come from the source's own catalogue, never from input; quoted all the same.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The source's tables (SQLite catalogue), parents before the tables that refer to them.
std::vector<Table> tables_of(Connection& from) {
    std::vector<Table> found;
    auto st = from.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND "
        "name <> 'schema_migrations' ORDER BY rowid");
    while (st.step()) found.push_back({st.text(0), {}, {}, false});
    for (auto& t : found) {
        auto cols = from.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        cols.bind_all(t.name);
        while (cols.step()) {
            t.columns.push_back(cols.text(0));
            if (t.columns.back() == "org_id") t.has_org_id = true;
        }
        auto keys = from.prepare("SELECT \"table\" FROM pragma_foreign_key_list(?1)");
        keys.bind_all(t.name);
        while (keys.step())
            if (keys.text(0) != t.name) t.references.insert(keys.text(0));
    }
    std::vector<Table> ordered;
    std::set<std::string> placed;
    std::function<void(const Table&, int)> place = [&](const Table& t, int depth) {
        if (placed.count(t.name) || depth > static_cast<int>(found.size())) return;
        for (const auto& parent : t.references)
            for (const auto& candidate : found)
                if (candidate.name == parent) place(candidate, depth + 1);
        if (placed.insert(t.name).second) ordered.push_back(t);
    };
    for (const auto& t : found) place(t, 0);
    return ordered;
}

// Copies the rows of `table` that `where` selects (bound to `key` when not empty), many rows
// a statement: one round trip per row made a large organisation's copy take minutes.
void copy_rows(Connection& from, Connection& to, const Table& table, const std::string& where,
               const std::string& key) {
    const std::size_t width = table.columns.size();
    const std::size_t batch = std::max<std::size_t>(1, std::min<std::size_t>(500, 30000 / width));
    std::string cols;
    for (std::size_t i = 0; i < width; ++i) cols += (i ? ", " : "") + quoted(table.columns[i]);
    auto insert_text = [&](std::size_t rows) {
        std::string sql = "INSERT INTO " + quoted(table.name) + " (" + cols + ") VALUES ";
        for (std::size_t r = 0; r < rows; ++r) {
            sql += r ? ", (" : "(";
            for (std::size_t c = 0; c < width; ++c)
                sql += (c ? ", ?" : "?") + std::to_string(r * width + c + 1);
            sql += ")";
        }
        return sql;
    };
    const std::string full = insert_text(batch);
    std::vector<Value> values;
    values.reserve(batch * width);
    auto flush = [&] {
        if (values.empty()) return;
        std::size_t rows = values.size() / width;
        to.prepare(rows == batch ? full : insert_text(rows)).bind_values(values).run();
        values.clear();
    };
    auto read = from.prepare("SELECT " + cols + " FROM " + quoted(table.name) + " " + where +
                             " ORDER BY rowid");
    if (!key.empty()) read.bind_all(key);
    while (read.step()) {
        for (std::size_t c = 0; c < width; ++c) values.push_back(read.value(static_cast<int>(c)));
        if (values.size() == batch * width) flush();
    }
    flush();
}

std::int64_t count(Connection& db, const Table& table) {
    auto st = db.prepare("SELECT COUNT(*) FROM " + quoted(table.name));
    st.step();
    return st.integer(0);
}

// Tables whose rows may name another organisation's account (a staff session or invitation
// of an account made elsewhere): copied once every organisation's accounts are there.
bool names_other_accounts(const Table& t) {
    return t.name == "sessions" || t.name == "org_invites";
}

// Tables the target's triggers fill as the other rows arrive.
bool kept_by_triggers(const Table& t) {
    return t.name == "org_versions";
}

// Moved on by triggers as the rows are copied, yet copied as they stand (undo compares them):
// an organisation's marks are replaced once its rows are all there.
bool copied_last(const Table& t) {
    return t.name == "record_marks";
}

}  // namespace

CopyReport copy_database(Connection& from, Connection& to) {
    if (to.prepare("SELECT 1 FROM organisations LIMIT 1").step())
        throw std::runtime_error(
            "the PostgreSQL database already holds organisations; copy into "
            "an empty one");
    auto tables = tables_of(from);
    // The audit trail is copied as it stands; the copied rows are no new changes.
    QuietWrites quiet;

    CopyReport report;
    {
        Transaction tx(to);
        for (const auto& t : tables) {
            if (t.name == "organisations" || kept_by_triggers(t)) continue;
            // The built-in agent catalogue is seeded by a migration: the source's rows win.
            if (t.name == "agent_types") to.prepare("DELETE FROM agent_types").run();
            copy_rows(from, to, t, t.has_org_id ? "WHERE org_id IS NULL" : "", "");
        }
        tx.commit();
    }
    std::vector<std::string> orgs;
    {
        auto st = from.prepare("SELECT id FROM organisations ORDER BY created_at, id");
        while (st.step()) orgs.push_back(st.text(0));
    }
    for (const auto& org : orgs) {
        Transaction tx(to, org);
        for (const auto& t : tables) {
            if (t.name == "organisations")
                copy_rows(from, to, t, "WHERE id = ?1", org);
            else if (t.has_org_id && !kept_by_triggers(t) && !names_other_accounts(t) &&
                     !copied_last(t))
                copy_rows(from, to, t, "WHERE org_id = ?1", org);
        }
        tx.commit();
        ++report.organisations;
    }
    for (const auto& org : orgs) {
        Transaction tx(to, org);
        for (const auto& t : tables)
            if (t.has_org_id && names_other_accounts(t))
                copy_rows(from, to, t, "WHERE org_id = ?1", org);
        for (const auto& t : tables)
            if (copied_last(t)) {
                to.prepare("DELETE FROM " + quoted(t.name) + " WHERE org_id = ?1")
                    .bind_all(org)
                    .run();
                copy_rows(from, to, t, "WHERE org_id = ?1", org);
            }
        tx.commit();
    }
    for (const auto& t : tables) {
        auto source = count(from, t);
        auto target = count(to, t);
        if (source != target)
            throw std::runtime_error("table " + t.name + " has " + std::to_string(source) +
                                     " rows in SQLite but " + std::to_string(target) +
                                     " after the copy");
        report.rows[t.name] = target;
    }
    return report;
}

}  // namespace rotaly::store
