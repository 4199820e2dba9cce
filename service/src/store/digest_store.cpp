#include "store/digest_store.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace rotaly::store {

namespace {

// Table and column names come from the schema catalogue, never from a request; they are
// quoted as identifiers because SQL cannot bind them.
std::string identifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> columns_of(Connection& db, const std::string& table) {
    std::vector<std::string> out;
    auto st = db.prepare(Sql{"SELECT name FROM pragma_table_info(?1) ORDER BY cid",
                             "SELECT column_name FROM information_schema.columns WHERE "
                             "table_schema = current_schema() AND table_name = ?1 ORDER BY "
                             "ordinal_position"});
    st.bind_all(table);
    while (st.step()) out.push_back(st.text(0));
    return out;
}

std::string hex_hash(const std::vector<std::string>& rows) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    for (const auto& r : rows) {
        // Each row's length first, so two rows never read as one.
        auto n = std::to_string(r.size()) + ":";
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(n.data()),
                                  n.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(r.data()),
                                  r.size());
    }
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&state, out, sizeof out);
    char text[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(text, sizeof text, out, sizeof out);
    return text;
}

// Every row of `table` whose `key` column equals the organisation id, each as the SQL
// literals of its columns (quote() keeps NULL, numbers and text apart), sorted.
std::string digest_of(Connection& db, const std::string& table, const std::string& key,
                      const std::string& org_id) {
    // The same row text on both engines' terms: SQLite's quote(), PostgreSQL's quote_nullable().
    std::string sqlite_row, postgres_row;
    for (const auto& c : columns_of(db, table)) {
        if (!sqlite_row.empty()) {
            sqlite_row += " || ',' || ";
            postgres_row += " || ',' || ";
        }
        sqlite_row += "quote(" + identifier(c) + ")";
        postgres_row += "quote_nullable(" + identifier(c) + ")";
    }
    const std::string rest = " FROM " + identifier(table) + " WHERE " + identifier(key) + " = ?1";
    const std::string sqlite_sql = "SELECT " + sqlite_row + rest;
    const std::string postgres_sql = "SELECT " + postgres_row + rest;
    auto st = db.prepare(Sql{sqlite_sql, postgres_sql});
    st.bind_all(org_id);
    std::vector<std::string> rows;
    while (st.step()) rows.push_back(st.text(0));
    std::sort(rows.begin(), rows.end());
    return std::to_string(rows.size()) + ":" + hex_hash(rows);
}

}  // namespace

OrgDigest org_digest(Connection& db, const std::string& org_id) {
    std::vector<std::string> tables;
    {
        auto st =
            db.prepare(Sql{"SELECT m.name FROM sqlite_schema m JOIN pragma_table_info(m.name) c "
                           "WHERE m.type = 'table' AND c.name = 'org_id' ORDER BY m.name",
                           "SELECT table_name FROM information_schema.columns WHERE "
                           "table_schema = current_schema() AND column_name = 'org_id' "
                           "ORDER BY table_name"});
        while (st.step()) tables.push_back(st.text(0));
    }
    OrgDigest out;
    out["organisations"] = digest_of(db, "organisations", "id", org_id);
    for (const auto& t : tables) out[t] = digest_of(db, t, "org_id", org_id);
    return out;
}

}  // namespace rotaly::store
