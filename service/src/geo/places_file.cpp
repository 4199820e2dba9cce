/*
 * Decodes the place file, a run of length-prefixed protocol buffer messages, with one Cursor over
 * the whole input and one bounded to each message. Cursor reads varints, zigzag varints and
 * length-prefixed bytes, and each read fails at its end instead of passing it. read_places fills a
 * PlaceRecord whose strings view into the input and hands it to visit. Coordinates are running
 * sums kept across messages, so records come out in file order.
 */
#include "geo/places_file.hpp"

namespace rotaly::geo {

namespace {

// A cursor over protocol buffer bytes; every read checks the end, so a cut or damaged file
// answers an error instead of reading past its end.
class Cursor {
  public:
    Cursor(std::string_view bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), pos_(begin), end_(end) {}

    bool done() const { return pos_ >= end_; }
    std::size_t pos() const { return pos_; }

    // Seven bits per byte, low bits first: 0xAC 0x02 gives 0x2C | 0x02 << 7 = 300. A tenth byte
    // that still has its high bit set fails.
    bool varint(std::uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= end_) return false;
            auto b = static_cast<unsigned char>(bytes_[pos_++]);
            out |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool svarint(std::int64_t& out) {
        std::uint64_t raw = 0;
        if (!varint(raw)) return false;
        // Zigzag: 0, -1, 1, -2... as 0, 1, 2, 3...
        out = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
        return true;
    }
    bool bytes(std::string_view& out) {
        std::uint64_t len = 0;
        // The length is compared to the bytes left rather than added to pos_, so a huge length
        // cannot wrap around.
        if (!varint(len) || len > end_ - pos_) return false;
        out = bytes_.substr(pos_, static_cast<std::size_t>(len));
        pos_ += static_cast<std::size_t>(len);
        return true;
    }
    // Moves past a field it does not read: wire type 0 is a varint, 1 eight bytes, 2
    // length-prefixed, 5 four bytes.
    bool skip(unsigned wire_type) {
        std::uint64_t ignored = 0;
        std::string_view ignored_bytes;
        switch (wire_type) {
            case 0:
                return varint(ignored);
            case 1:
                return advance(8);
            case 2:
                return bytes(ignored_bytes);
            case 5:
                return advance(4);
            default:
                return false;  // groups (3, 4) are not used by this file
        }
    }

  private:
    bool advance(std::size_t n) {
        if (n > end_ - pos_) return false;
        pos_ += n;
        return true;
    }
    std::string_view bytes_;
    std::size_t pos_;
    std::size_t end_;
};

}  // namespace

Result<std::size_t> read_places(std::string_view bytes,
                                const std::function<void(const PlaceRecord&)>& visit) {
    Cursor file(bytes, 0, bytes.size());
    std::int64_t last_lon = 0;
    std::int64_t last_lat = 0;
    std::size_t count = 0;
    while (!file.done()) {
        // at is the offset of the message's length prefix, named in the error.
        const std::size_t at = file.pos();
        auto damaged = [&] {
            return invalid("the place file is damaged at byte " + std::to_string(at));
        };
        std::string_view message;
        if (!file.bytes(message)) return damaged();
        // The inner cursor works in offsets of the whole input, so the views it returns point into
        // bytes.
        std::size_t begin = static_cast<std::size_t>(message.data() - bytes.data());
        Cursor m(bytes, begin, begin + message.size());
        PlaceRecord place;
        while (!m.done()) {
            std::uint64_t key = 0;
            if (!m.varint(key)) return damaged();
            // The key holds the field number above three bits of wire type: 0x12 is field 2, wire
            // type 2.
            const auto tag = key >> 3;
            const auto wire = static_cast<unsigned>(key & 7);
            bool ok = true;
            std::int64_t delta = 0;
            // A known field with an unexpected wire type is skipped like an unknown one.
            if (tag == 1 && wire == 0)
                ok = m.svarint(place.id);
            else if (tag == 2 && wire == 2)
                ok = m.bytes(place.name);
            else if (tag == 3 && wire == 2)
                ok = m.bytes(place.country);
            else if (tag == 4 && wire == 2)
                ok = m.bytes(place.alt_country);
            else if (tag == 5 && wire == 2)
                ok = m.bytes(place.municipality);
            else if (tag == 6 && wire == 2)
                ok = m.bytes(place.municipality_subdivision);
            else if (tag == 7 && wire == 2)
                ok = m.bytes(place.feature_code);
            else if (tag == 8 && wire == 2)
                ok = m.bytes(place.admin_code);
            else if (tag == 9 && wire == 0)
                ok = m.varint(place.population);
            else if (tag == 10 && wire == 0) {
                // Each value is a delta: a running longitude of 230000 followed by a delta of -500
                // becomes 229500.
                ok = m.svarint(delta);
                last_lon += delta;
                place.longitude_e5 = last_lon;
            } else if (tag == 11 && wire == 0) {
                ok = m.svarint(delta);
                last_lat += delta;
                place.latitude_e5 = last_lat;
            } else
                ok = m.skip(wire);
            if (!ok) return damaged();
        }
        // A message without a coordinate reads as 0 there (the running sums carry on).
        visit(place);
        ++count;
    }
    return count;
}

}  // namespace rotaly::geo
