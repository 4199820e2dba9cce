/*
 * Encodes rows in the Protocol Buffers wire format. Each row becomes one message of tagged fields,
 * preceded by its length as a varint, and the messages are concatenated with no header.
 */
#include "support/places_file_writer.hpp"

#include <cmath>

namespace rotaly::testing {

namespace {

void varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

void svarint(std::string& out, std::int64_t v) {
    // Zigzag mapping keeps small negative numbers short: -1 becomes 1, 1 becomes 2 and -3 becomes
    // 5.
    varint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void key(std::string& out, int tag, int wire) {
    // The field number is shifted left three bits with the wire type below it; for example, tag 10
    // with type 0 gives 80.
    varint(out, static_cast<std::uint64_t>(tag << 3 | wire));
}

void text(std::string& out, int tag, const std::string& s) {
    key(out, tag, 2);
    varint(out, s.size());
    out += s;
}

}  // namespace

std::string places_file_bytes(const std::vector<PlaceRow>& rows) {
    std::string file;
    std::int64_t last_lat = 0;
    std::int64_t last_lon = 0;
    for (const auto& r : rows) {
        std::string m;
        key(m, 1, 0);
        svarint(m, r.id);
        text(m, 2, r.name);
        text(m, 3, r.country);
        text(m, 7, "PPL");
        text(m, 8, r.admin_code);
        // A zero population writes no field 9 at all.
        if (r.population != 0) {
            key(m, 9, 0);
            varint(m, r.population);
        }
        // Degrees are scaled to integers in units of 1e-5, and each row stores its change from the
        // previous row, starting from 0. For example, London after Paris stores a latitude of
        // 5150853 - 4885341 = 265512.
        auto lat = static_cast<std::int64_t>(std::llround(r.latitude * 1e5));
        auto lon = static_cast<std::int64_t>(std::llround(r.longitude * 1e5));
        key(m, 10, 0);
        svarint(m, lon - last_lon);
        key(m, 11, 0);
        svarint(m, lat - last_lat);
        last_lat = lat;
        last_lon = lon;
        varint(file, m.size());
        file += m;
    }
    return file;
}

const std::vector<PlaceRow>& sample_places() {
    // A function-local static, built once on the first call and returned by reference.
    static const std::vector<PlaceRow> rows = {
        {4250542, "Springfield", "US", "IL", 116250, 39.80172, -89.64371},
        {2988507, "Paris", "FR", "11", 2138551, 48.85341, 2.3488},
        {2643743, "London", "GB", "ENG", 8961989, 51.50853, -0.12574},
    };
    return rows;
}

}  // namespace rotaly::testing
