/*
 * Folds UTF-8 text into the comparison form by decoding each code point, dropping apostrophes and
 * combining marks, mapping Latin letters through the included tables, collapsing separators into
 * single spaces and lower-casing Greek and Cyrillic capitals. Any malformed byte sequence makes
 * the whole result nothing rather than a partial string.
 */
#include "geo/fold.hpp"

#include <array>

namespace rotaly::geo {

namespace {

#include "geo/fold_tables.inc"

// Decodes one code point at `i`, advancing it; nothing for a malformed sequence (overlong
// forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> decode(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte gives the sequence length; a lone continuation byte gives 0, and lead bytes
    // above 0xF4 could only encode values past U+10FFFF.
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || b0 > 0xF4 || i + len > s.size()) return std::nullopt;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least[len] is the smallest value that needs len bytes, so overlong forms such as C0 80 for
    // U+0000 are refused.
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += len;
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_apostrophe(char32_t cp) {
    return cp == U'\'' || cp == U'`' || cp == 0x2018 || cp == 0x2019 || cp == 0x02BB ||
           cp == 0x02BC || cp == 0x02BF || cp == 0x02BE;
}

bool is_combining_mark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF);
}

// Not a letter of any script: ASCII and Latin-1 punctuation, the general punctuation block,
// spaces. Letters of other scripts are kept (Greek and Cyrillic in lower case).
bool is_separator(char32_t cp) {
    // Upper-case ASCII has already been lowered by the caller, so in ASCII only lower-case letters
    // and digits are kept.
    if (cp < 0x80) return !((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9'));
    return (cp >= 0x80 && cp <= 0xBF) || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000 ||
           (cp >= 0x3001 && cp <= 0x3003) || (cp >= 0xFF01 && cp <= 0xFF0F);
}

char32_t lower_other_scripts(char32_t cp) {
    // U+03A2 has no letter and is left as it is; the other ranges map capitals to their lower-case
    // forms, for example U+0410 to U+0430 and U+0400 to U+0450.
    if (cp >= 0x0391 && cp <= 0x03A9 && cp != 0x03A2) return cp + 0x20;  // Greek
    if (cp >= 0x0410 && cp <= 0x042F) return cp + 0x20;                  // Cyrillic
    if (cp >= 0x0400 && cp <= 0x040F) return cp + 0x50;
    return cp;
}

}  // namespace

std::optional<std::string> fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    auto gap = [&] {
        // The pending space is written only before a following character and never at the start,
        // so runs of separators become one space and none is left at either end: "  A--b " folds
        // to "a b".
        if (pending_space && !out.empty()) out += ' ';
        pending_space = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = decode(text, i);
        if (!decoded) return std::nullopt;
        char32_t cp = *decoded;
        if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
        // Apostrophes vanish without leaving a space, so "O'Brien" folds to "obrien".
        if (is_apostrophe(cp) || is_combining_mark(cp)) continue;
        const char* mapped = nullptr;
        // A nullptr entry means the code point is not mapped by the table, an empty string makes
        // it a separator, and any other string replaces it.
        if (cp >= 0xC0 && cp <= 0x24F)
            mapped = latin_c0_24f[cp - 0xC0];
        else if (cp >= 0x1E00 && cp <= 0x1EFF)
            mapped = latin_1e00_1eff[cp - 0x1E00];
        if (mapped != nullptr) {
            if (*mapped == '\0') {
                pending_space = true;
            } else {
                gap();
                out += mapped;
            }
            continue;
        }
        if (is_separator(cp)) {
            pending_space = true;
            continue;
        }
        gap();
        encode(lower_other_scripts(cp), out);
    }
    return out;
}

std::size_t character_count(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace rotaly::geo
