/*
 * Picks a response compression and runs it. choose_encoding looks at Accept-Encoding and the
 * content type, then make_compressor builds a stateful encoder for that choice. The caller feeds
 * the body to add() in pieces and passes last=true on the final piece. Each non-final piece is
 * flushed, so the output so far can be sent at once. compress is the one-shot form, and each
 * encoder owns its library state and cannot be copied.
 */
#include "http/compression.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <stdexcept>

namespace rotaly::http {

namespace {

// Splits on commas, cuts each item at ';' and trims spaces, so "gzip;q=1.0, br" matches "br" but
// "brx" does not; tabs are not trimmed.
bool accepts(std::string_view header, std::string_view token) {
    // Tokens are compared whole: "br" must not match inside another name. "q=0" refusals are
    // not honoured, as browsers never send them for these two.
    std::size_t i = 0;
    while (i < header.size()) {
        auto end = header.find(',', i);
        if (end == std::string_view::npos) end = header.size();
        auto item = header.substr(i, end - i);
        auto semi = item.find(';');
        item = item.substr(0, semi);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item == token) return true;
        i = end + 1;
    }
    return false;
}

bool compressible(std::string_view type) {
    auto semi = type.find(';');
    // Parameters are dropped first, so "application/json; charset=utf-8" counts as JSON; the
    // comparison is case-sensitive.
    auto base = type.substr(0, semi);
    if (base.substr(0, 5) == "text/") return base != "text/event-stream";
    return base == "application/json" || base == "application/javascript" ||
           base == "image/svg+xml" || base == "application/xml" ||
           base == "application/manifest+json" || base == "application/xhtml+xml";
}

class BrotliCompressor final : public Compressor {
  public:
    BrotliCompressor() : state_(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr)) {
        if (!state_) throw std::runtime_error("brotli encoder unavailable");
        // Quality 5 compresses JSON nearly as well as the default 11 at a small part of its
        // cost; 11 took longer than the database query for large lists.
        BrotliEncoderSetParameter(state_, BROTLI_PARAM_QUALITY, 5);
    }
    ~BrotliCompressor() override { BrotliEncoderDestroyInstance(state_); }
    BrotliCompressor(const BrotliCompressor&) = delete;
    BrotliCompressor& operator=(const BrotliCompressor&) = delete;

    void add(std::string_view in, bool last, std::string& out) override {
        // FLUSH makes everything given so far decodable without ending the stream; FINISH writes
        // the closing block.
        auto op = last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_FLUSH;
        std::size_t avail_in = in.size();
        auto next_in = reinterpret_cast<const uint8_t*>(in.data());
        for (;;) {
            // Zero output space with null pointers lets the encoder keep output in its own buffer,
            // which TakeOutput then hands over.
            std::size_t avail_out = 0;
            if (!BrotliEncoderCompressStream(state_, op, &avail_in, &next_in, &avail_out, nullptr,
                                             nullptr))
                throw std::runtime_error("brotli compression failed");
            std::size_t n = 0;
            const uint8_t* data = BrotliEncoderTakeOutput(state_, &n);
            out.append(reinterpret_cast<const char*>(data), n);
            // Stop only when all input is consumed and nothing is pending; on the last piece the
            // stream must also be finished.
            if (avail_in == 0 && !BrotliEncoderHasMoreOutput(state_) &&
                (!last || BrotliEncoderIsFinished(state_)))
                break;
        }
    }

  private:
    BrotliEncoderState* state_;
};

class GzipCompressor final : public Compressor {
  public:
    GzipCompressor() {
        // 31: a gzip wrapper around deflate with the largest window.
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("gzip encoder unavailable");
    }
    ~GzipCompressor() override { deflateEnd(&z_); }
    GzipCompressor(const GzipCompressor&) = delete;
    GzipCompressor& operator=(const GzipCompressor&) = delete;

    void add(std::string_view in, bool last, std::string& out) override {
        // zlib's next_in is not const-qualified; deflate only reads through it.
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        char buf[16384];
        for (;;) {
            z_.next_out = reinterpret_cast<Bytef*>(buf);
            z_.avail_out = sizeof(buf);
            int rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("gzip compression failed");
            out.append(buf, sizeof(buf) - z_.avail_out);
            // A non-final piece loops until deflate leaves buffer space unused, meaning all
            // flushed output is out; e.g. 40000 bytes of output take three 16384-byte passes. The
            // last piece loops until Z_STREAM_END.
            if (last ? rc == Z_STREAM_END : z_.avail_out != 0) break;
        }
    }

  private:
    z_stream z_{};
};

}  // namespace

Encoding choose_encoding(std::string_view accept_encoding, std::string_view content_type) {
    // Brotli is preferred over gzip when both are accepted.
    if (accept_encoding.empty() || !compressible(content_type)) return Encoding::none;
    if (accepts(accept_encoding, "br")) return Encoding::brotli;
    if (accepts(accept_encoding, "gzip")) return Encoding::gzip;
    return Encoding::none;
}

const char* encoding_name(Encoding e) {
    // Encoding::none maps to an empty string.
    return e == Encoding::brotli ? "br" : e == Encoding::gzip ? "gzip" : "";
}

std::unique_ptr<Compressor> make_compressor(Encoding e) {
    if (e == Encoding::brotli) return std::make_unique<BrotliCompressor>();
    if (e == Encoding::gzip) return std::make_unique<GzipCompressor>();
    // Encoding::none has no compressor.
    return nullptr;
}

std::string compress(Encoding e, std::string_view body) {
    std::string out;
    // A single add with last=true compresses the whole body and ends the stream.
    make_compressor(e)->add(body, true, out);
    return out;
}

}  // namespace rotaly::http
