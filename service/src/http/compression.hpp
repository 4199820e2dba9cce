#pragma once
// Brotli and gzip for answers whose client asks for them (Accept-Encoding), as whole bodies
// or piece by piece for streamed answers.

#include <memory>
#include <string>
#include <string_view>

namespace rotaly::http {

enum class Encoding { none, brotli, gzip };

// Brotli when the client accepts "br", else gzip when it accepts "gzip", else none; only
// for text-like content types (text/*, JSON, JavaScript, SVG, XML).
Encoding choose_encoding(std::string_view accept_encoding, std::string_view content_type);
// The Content-Encoding token: "br" or "gzip".
const char* encoding_name(Encoding e);

class Compressor {
  public:
    virtual ~Compressor() = default;
    // Appends the compressed form of `in` to `out`; `last` ends the stream.
    virtual void add(std::string_view in, bool last, std::string& out) = 0;
};

// Throws std::runtime_error when the library cannot start an encoder.
std::unique_ptr<Compressor> make_compressor(Encoding e);
std::string compress(Encoding e, std::string_view body);

}  // namespace rotaly::http
